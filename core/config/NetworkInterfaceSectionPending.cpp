#include "core/config/NetworkInterfaceSection.h"

#include "core/network/NetworkInterfaceWorker.h"
#include "foundation/Exception.h"

namespace velostra::core {

// Until the network section has its reader and writer, a 1.2 file that holds
// one is refused rather than loaded without its network item, and a
// configuration with that item cannot be saved.

std::unique_ptr<NetworkInterfaceWorker> ReadNetworkInterfaceSection12(const DOMElement&,
                                                                      const NetworkServices&) {
    throw NotSupportedFormatException(L"ConfigurationLoader_12::LoadNetworkInterface", L"NetworkInterface");
}

DOMElement WriteNetworkInterfaceSection(DOMDocument&, const NetworkInterfaceWorker&) {
    throw NotSupportedFormatException(L"Configuration::Save", L"NetworkInterface");
}

}  // namespace velostra::core
