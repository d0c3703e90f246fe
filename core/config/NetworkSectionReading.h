#pragma once
// The network headers need the socket declarations before windows.h.
#include <winsock2.h>
#include <functional>
#include <vector>

#include "core/network/AddressEntry.h"
#include "core/network/IPSettings.h"
#include "core/network/NetworkServices.h"
#include "foundation/DOMElement.h"

namespace velostra::core {

class Interface;
class NetworkInterfaceWorker;

// Reading rules the NetworkInterface sections of every version share. Files
// before 1.2 kept list entries with empty addresses (keepEmpty); 1.2 drops
// them. where names the reader in the errors of a malformed file.
namespace NetworkSectionReading {

// read(element, adapter) for each Interface element whose adapter is on this
// PC (NetworkInterfaceWorker::AddInterface); the others are left out with all
// they hold, so the configuration still restores the adapters that remain.
void ReadInterfaces(const DOMElement& section, NetworkInterfaceWorker& worker,
                    const std::function<void(const DOMElement&, Interface&)>& read);
// The ipAddress of each Server child, appended to servers.
void ReadServers(const DOMElement& container, std::vector<AddressEntry>& servers, bool keepEmpty);
// Each Gateway child as (ipAddress, the family's mask, metric).
void ReadGateways(const DOMElement& container, IPSettings& settings, const wchar_t* mask, bool keepEmpty,
                  const wchar_t* where);
// The two registration values of DNS/DynamicDNS: 1 yes, 2 no; absent: unchanged.
void ReadDynamicDns(const DOMElement& dns, Interface& adapter);
// What follows the adapters since 1.1: dial-up entries, the NetBIOS values
// and the search list.
void ReadEntriesAndResolver(const DOMElement& section, NetworkInterfaceWorker& worker,
                            const NetworkServices& services, const wchar_t* where);

}  // namespace NetworkSectionReading
}  // namespace velostra::core
