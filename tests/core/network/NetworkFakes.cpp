/*
 * Fakes for the network tables, neighbour resolution and tool runs that build their answers from
 * plain fields the test sets, and count or record each call. FakeNetworkTables turns its adapters
 * and routes into newly allocated, system-shaped tables on every read. Each adapter's index also
 * serves as its LUID value, so ConvertGuidToLuid, ConvertLuidToIndex and the table rows all agree.
 * FakeNeighborResolver and RecordingRunner keep every request for later checks and answer with the
 * fixed values set on them.
 */
#include "NetworkFakes.h"

#include <shlobj.h>

#include <deque>
#include <memory>

#include "core/network/IPAddress.h"

namespace velostra::test {

namespace {

// Tables with a count followed by rows, in one block like the system's.
template <typename Table, typename Row>
std::shared_ptr<const Table> MakeTable(const std::vector<Row>& rows) {
    // The table type already holds one row, so only rows beyond the first add space: three rows
    // need sizeof(Table) plus two sizeof(Row), and an empty list still gets the header with one
    // zeroed row slot.
    size_t size = sizeof(Table) + (rows.empty() ? 0 : (rows.size() - 1) * sizeof(Row));
    // The trailing () zero-fills the block, so any field a row does not set reads as zero.
    auto storage = std::shared_ptr<unsigned char>(new unsigned char[size](), std::default_delete<unsigned char[]>());
    auto table = reinterpret_cast<Table*>(storage.get());
    table->NumEntries = static_cast<ULONG>(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        table->Table[i] = rows[i];
    }
    // The aliasing pointer shares ownership of the byte block, so the table stays valid while any
    // copy of the returned pointer lives.
    return std::shared_ptr<const Table>(storage, table);
}

// The text is parsed by family, and any family other than AF_INET is taken as IPv6. Port, scope
// and flow fields stay zero.
SOCKADDR_INET SocketAddress(int family, const std::wstring& text) {
    SOCKADDR_INET address{};
    if (family == AF_INET) {
        address.Ipv4.sin_family = AF_INET;
        address.Ipv4.sin_addr.S_un.S_addr = core::IPAddress::ConvertFromIpv4String(text);
    } else {
        address.Ipv6.sin6_family = AF_INET6;
        address.Ipv6.sin6_addr = core::IPAddress::ConvertFromIpv6String(text);
    }
    return address;
}

struct AdapterList {
    // These are deques because emplace_back on a deque keeps references to earlier elements valid,
    // and the Next and lpSockaddr pointers set below point into these containers.
    std::deque<IP_ADAPTER_ADDRESSES> entries;
    std::deque<IP_ADAPTER_UNICAST_ADDRESS> unicast;
    std::deque<SOCKADDR_INET> addresses;
};

}  // namespace

std::shared_ptr<const MIB_IF_TABLE2> FakeNetworkTables::ReadInterfaceTable() {
    ++interfaceTableReads;
    std::vector<MIB_IF_ROW2> rows;
    for (const FakeAdapter& adapter : adapters) {
        MIB_IF_ROW2 row{};
        // The LUID gets the same number as the index, which ConvertLuidToIndex relies on.
        row.InterfaceLuid.Value = adapter.index;
        row.InterfaceIndex = adapter.index;
        row.InterfaceGuid = adapter.guid;
        // Alias has room for one more character than IF_MAX_STRING_SIZE and row{} zeroed it, so a
        // truncated alias still ends in a zero.
        wcsncpy(row.Alias, adapter.alias.c_str(), IF_MAX_STRING_SIZE);
        row.AdminStatus = adapter.admin;
        row.MediaConnectState = adapter.media;
        row.InterfaceAndOperStatusFlags.HardwareInterface = adapter.hardware;
        row.InterfaceAndOperStatusFlags.FilterInterface = adapter.filter;
        row.MediaType = adapter.medium;
        row.PhysicalMediumType = adapter.physical;
        row.PhysicalAddressLength = adapter.macLength;
        rows.push_back(row);
    }
    return MakeTable<MIB_IF_TABLE2>(rows);
}

std::shared_ptr<const IP_ADAPTER_ADDRESSES> FakeNetworkTables::ReadAdapterAddresses() {
    ++adapterListReads;
    auto list = std::make_shared<AdapterList>();
    IP_ADAPTER_ADDRESSES* previous = nullptr;
    for (const FakeAdapter& adapter : adapters) {
        // Unlisted adapters still appear in the interface table but not here, which is how tests
        // model an adapter without addresses.
        if (!adapter.listed) {
            continue;
        }
        IP_ADAPTER_ADDRESSES& entry = list->entries.emplace_back();
        entry = IP_ADAPTER_ADDRESSES{};
        entry.IfIndex = adapter.index;
        entry.Flags = (adapter.ipv4 ? IP_ADAPTER_IPV4_ENABLED : 0) | (adapter.ipv6 ? IP_ADAPTER_IPV6_ENABLED : 0);
        IP_ADAPTER_UNICAST_ADDRESS* previousUnicast = nullptr;
        for (const FakeUnicast& fake : adapter.unicast) {
            SOCKADDR_INET& address = list->addresses.emplace_back(SocketAddress(fake.family, fake.address));
            IP_ADAPTER_UNICAST_ADDRESS& unicast = list->unicast.emplace_back();
            unicast = IP_ADAPTER_UNICAST_ADDRESS{};
            unicast.Address.lpSockaddr = reinterpret_cast<SOCKADDR*>(&address);
            unicast.Address.iSockaddrLength = sizeof(SOCKADDR_INET);
            unicast.PrefixOrigin = fake.origin;
            unicast.ValidLifetime = fake.validLifetime;
            unicast.OnLinkPrefixLength = fake.prefixLength;
            (previousUnicast ? previousUnicast->Next : entry.FirstUnicastAddress) = &unicast;
            previousUnicast = &unicast;
        }
        if (previous != nullptr) {
            previous->Next = &entry;
        }
        previous = &entry;
    }
    // With no listed adapter the read gives null rather than an empty list.
    if (list->entries.empty()) {
        return nullptr;
    }
    // The pointer shares ownership of the whole AdapterList but points at its first entry, so the
    // linked entries, unicast records and socket addresses live as long as the caller holds it.
    return std::shared_ptr<const IP_ADAPTER_ADDRESSES>(list, &list->entries.front());
}

std::shared_ptr<const MIB_IPFORWARD_TABLE2> FakeNetworkTables::ReadRoutingTable() {
    ++routingTableReads;
    // Unlike the interface table, an empty route list reads as null.
    if (routes.empty()) {
        return nullptr;
    }
    std::vector<MIB_IPFORWARD_ROW2> rows;
    for (const FakeRoute& route : routes) {
        MIB_IPFORWARD_ROW2 row{};
        row.InterfaceIndex = route.index;
        row.InterfaceLuid.Value = route.index;
        // Only the family and length of the destination prefix are set; its address stays zero.
        row.DestinationPrefix.PrefixLength = route.prefixLength;
        row.DestinationPrefix.Prefix.si_family = static_cast<ADDRESS_FAMILY>(route.family);
        row.NextHop = SocketAddress(route.family, route.nextHop);
        row.Origin = route.origin;
        row.Metric = route.metric;
        row.Immortal = TRUE;
        rows.push_back(row);
    }
    return MakeTable<MIB_IPFORWARD_TABLE2>(rows);
}

DWORD FakeNetworkTables::ConvertGuidToLuid(const GUID& id, NET_LUID& luid) {
    ++conversions;
    for (const FakeAdapter& adapter : adapters) {
        if (IsEqualGUID(adapter.guid, id)) {
            luid.Value = adapter.index;
            return NO_ERROR;
        }
    }
    // An unknown GUID fails, and when GUIDs repeat the first matching adapter wins.
    return ERROR_FILE_NOT_FOUND;
}

DWORD FakeNetworkTables::ConvertLuidToIndex(const NET_LUID& luid, NET_IFINDEX& index) {
    ++conversions;
    // This inverts the mapping used by ConvertGuidToLuid and the table rows, and it never fails.
    index = static_cast<NET_IFINDEX>(luid.Value);
    return NO_ERROR;
}

DWORD FakeNeighborResolver::Resolve(MIB_IPNET_ROW2& row) {
    // The row is recorded as it was asked for, before the physical address is filled in.
    asked.push_back(row);
    row.PhysicalAddressLength = static_cast<ULONG>(mac.size());
    std::copy(mac.begin(), mac.end(), row.PhysicalAddress);
    // The row is filled even when result reports a failure.
    return result;
}

core::ProcessOutcome RecordingRunner::Run(const std::wstring& commandLine, DWORD timeoutMs) {
    commandLines.push_back(commandLine);
    timeouts.push_back(timeoutMs);
    core::ProcessOutcome outcome;
    // Without exitCodeFor every run exits with 0, and every run returns the same output.
    outcome.exitCode = exitCodeFor ? exitCodeFor(commandLine) : 0;
    outcome.output = output;
    return outcome;
}

std::vector<std::wstring> RecordingRunner::NetshArguments() const {
    const std::wstring prefix = L"\"" + SystemFolder() + L"\\netsh.exe\" ";
    std::vector<std::wstring> arguments;
    for (const std::wstring& line : commandLines) {
        // Lines that do not start with the quoted netsh path are kept with a marker, so a
        // comparison shows them instead of losing them.
        arguments.push_back(line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size())
                                                                        : L"<unexpected> " + line);
    }
    return arguments;
}

GUID MakeGuid(unsigned long first) {
    // A range of our own that no real adapter uses.
    GUID guid{first, 0x7e57, 0x4c0d, {0x9a, 0x11, 0x56, 0x45, 0x4c, 0x4f, 0x53, 0x54}};
    return guid;
}

std::wstring SystemFolder() {
    PWSTR path = nullptr;
    ::SHGetKnownFolderPath(FOLDERID_System, 0, nullptr, &path);
    // A failed lookup leaves path null and gives an empty folder; the buffer is freed once it has
    // been copied.
    std::wstring folder = path ? path : L"";
    ::CoTaskMemFree(path);
    return folder;
}

}  // namespace velostra::test
