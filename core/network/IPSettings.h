#pragma once
#include <string>
#include <vector>

#include "core/network/AddressEntry.h"

namespace velostra::core {

// The settings of one IP family of an adapter.
struct IPSettings {
    // "INTERNET", "LOCALNET" or "SUBNET": what the restore waits for.
    std::wstring connectivity = L"SUBNET";
    // 1: addresses from DHCP; 0: the static addresses below.
    int dhcp = 0;
    std::vector<AddressEntry> addresses;
    std::vector<AddressEntry> gateways;
    std::vector<AddressEntry> dnsServers;
};

}  // namespace velostra::core
