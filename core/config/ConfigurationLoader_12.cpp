/*
 * Version 1.2 reader: it changes only the schema used by Validate and the network-interface
 * section, which ReadNetworkInterfaceSection12 reads with the stored services. Every other section
 * comes from ConfigurationLoader_11.
 */
#include "core/config/ConfigurationLoader_12.h"

#include "core/config/ConfigElements.h"
#include "core/config/NetworkInterfaceSection.h"
#include "core/network/NetworkInterfaceWorker.h"

namespace velostra::core {

void ConfigurationLoader_12::Validate() { ValidateAgainst(L"Velostra12.xsd"); }

std::unique_ptr<NetworkInterfaceWorker> ConfigurationLoader_12::LoadNetworkInterface() {
    const DOMElement section = ConfigElements::FindSection(Document(), L"NetworkInterface");
    if (section.IsNull()) {
        return nullptr;
    }
    return ReadNetworkInterfaceSection12(section, Services());
}

}  // namespace velostra::core
