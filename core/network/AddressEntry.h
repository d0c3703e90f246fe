#pragma once
#include <string>

namespace velostra::core {

// One address of an adapter's settings: a unicast address with its mask (the
// dotted IPv4 mask, or the IPv6 prefix length as decimal text), or a gateway or
// server (mask empty; the metric counts for gateways).
struct AddressEntry {
    AddressEntry() = default;
    explicit AddressEntry(std::wstring address) : ipAddress(std::move(address)) {}
    AddressEntry(std::wstring address, std::wstring mask, int metricValue = 0)
        : ipAddress(std::move(address)), subnetMask(std::move(mask)), metric(metricValue) {}

    std::wstring ipAddress;
    std::wstring subnetMask;
    int metric = 0;
};

inline bool operator==(const AddressEntry& a, const AddressEntry& b) {
    return a.ipAddress == b.ipAddress && a.subnetMask == b.subnetMask && a.metric == b.metric;
}

}  // namespace velostra::core
