/*
 * Holds what the wait needs for one adapter: the constructor creates a manual-reset event, and
 * MarkReached sets it once. The static helpers turn the adapter's captured IPv4 and IPv6 settings
 * into wanted connectivity bits and compare those bits with the current ones.
 */
#include "engine/ConnectivityWaitEntry.h"

#include "core/network/IPSettings.h"
#include "core/network/Interface.h"
#include "foundation/Exception.h"

namespace velostra::ui {

namespace {

constexpr std::uint32_t kIpv4Subnet = 0x10;
constexpr std::uint32_t kIpv4LocalNetwork = 0x20;
constexpr std::uint32_t kIpv4Internet = 0x40;
constexpr std::uint32_t kIpv4Any = kIpv4Subnet | kIpv4LocalNetwork | kIpv4Internet;
constexpr std::uint32_t kIpv6Subnet = 0x100;
constexpr std::uint32_t kIpv6LocalNetwork = 0x200;
constexpr std::uint32_t kIpv6Internet = 0x400;
constexpr std::uint32_t kIpv6Any = kIpv6Subnet | kIpv6LocalNetwork | kIpv6Internet;

// A family with no settings adds no bits. "INTERNET" maps to the Internet bit and "LOCALNET" to
// the local-network bit; any other value, including an empty one, maps to the subnet bit.
std::uint32_t FamilyBits(const core::IPSettings* settings, std::uint32_t internet, std::uint32_t localNetwork,
                         std::uint32_t subnet) {
    if (settings == nullptr) {
        return 0;
    }
    if (settings->connectivity == L"INTERNET") {
        return internet;
    }
    if (settings->connectivity == L"LOCALNET") {
        return localNetwork;
    }
    return subnet;
}

}  // namespace

ConnectivityWaitEntry::ConnectivityWaitEntry(core::Interface* networkInterface, std::uint32_t wanted)
    : networkInterface(networkInterface), wanted(wanted), event(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!event) {
        throw RuntimeException(L"ConnectivityWaitEntry::ConnectivityWaitEntry", L"CreateEvent", ::GetLastError());
    }
}

void ConnectivityWaitEntry::MarkReached() {
    // exchange makes sure only the first caller sets the event, even when threads race.
    if (!reached.exchange(true)) {
        ::SetEvent(event.get());
    }
}

std::uint32_t ConnectivityWaitEntry::WantedConnectivity(const core::Interface& networkInterface) {
    return FamilyBits(networkInterface.GetIPv4(), kIpv4Internet, kIpv4LocalNetwork, kIpv4Subnet) |
           FamilyBits(networkInterface.GetIPv6(), kIpv6Internet, kIpv6LocalNetwork, kIpv6Subnet);
}

bool ConnectivityWaitEntry::IsReached(std::uint32_t wanted, std::uint32_t current) {
    // Only the Internet bits are compared: an adapter captured on a local
    // network counts as back once that family has no Internet access.
    std::uint32_t compared = 0;
    if (wanted & kIpv4Any) {
        compared |= kIpv4Internet;
    }
    if (wanted & kIpv6Any) {
        compared |= kIpv6Internet;
    }
    // Example: wanted kIpv4Internet|kIpv6Subnet compares both Internet bits; current
    // kIpv4Internet|kIpv6LocalNetwork differs only outside them, so it counts as reached. When
    // wanted is 0, it always counts as reached.
    return ((wanted ^ current) & compared) == 0;
}

}  // namespace velostra::ui
