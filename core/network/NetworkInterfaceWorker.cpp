#include "core/network/NetworkInterfaceWorker.h"

#include "foundation/RegistryKey.h"
#include "foundation/StringTokenizer.h"
#include "foundation/StringUtil.h"

namespace velostra::core {

namespace {

const wchar_t kInternetConnections[] =
    L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

NetworkServices WithSystemDefaults(NetworkServices services) {
    if (!services.tables) {
        services.tables = NetworkTables::System();
    }
    if (!services.neighbors) {
        services.neighbors = NeighborResolver::System();
    }
    if (!services.processes) {
        services.processes = ProcessRunner::System();
    }
    if (!services.networkList) {
        services.networkList = NetworkListManagerFactory::System();
    }
    return services;
}

// A table that may legitimately be absent (no adapters, no routes) is cached
// together with the fact that it was read, so "none" is not asked for again.
// The old copy goes before the new read: a failed read leaves no stale table.
template <typename Table, typename Read>
const Table* ReadCached(std::shared_ptr<const Table>& cache, bool& read, bool useCache, Read readTable) {
    if (!useCache || !read) {
        cache.reset();
        read = false;
        cache = readTable();
        read = true;
    }
    return cache.get();
}

bool FlagValue(const RegistryKey& key, const wchar_t* name, bool absent) {
    return key.HasValue(name) ? key.GetDwordValue(name) == 1 : absent;
}

}  // namespace

NetworkInterfaceWorker::NetworkInterfaceWorker() : NetworkInterfaceWorker(NetworkServices()) {}

NetworkInterfaceWorker::NetworkInterfaceWorker(NetworkServices services)
    : services_(WithSystemDefaults(std::move(services))) {
    // The row holds the index already; asking the system again per row (GUID to
    // LUID to index) walks its interfaces twice more for every adapter.
    const MIB_IF_TABLE2* table = GetMibInterfaces(true);
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& row = table->Table[i];
        systemInterfaces_.emplace_back(row.Alias, Guid(row.InterfaceGuid), static_cast<int>(row.InterfaceIndex));
    }
}

NetworkInterfaceWorker::~NetworkInterfaceWorker() = default;

const std::vector<RasEntry>& NetworkInterfaceWorker::GetSystemRasEntries() {
    if (!systemRasEntries_) {
        systemRasEntries_ = RasEntry::GetSystemRasEntries(services_.ras);
    }
    return *systemRasEntries_;
}

const MIB_IF_TABLE2* NetworkInterfaceWorker::GetMibInterfaces(bool useCache) {
    if (!useCache || !interfaceTable_) {
        interfaceTable_.reset();
        interfaceTable_ = services_.tables->ReadInterfaceTable();
    }
    return interfaceTable_.get();
}

const IP_ADAPTER_ADDRESSES* NetworkInterfaceWorker::GetSystemAddresses(bool useCache) {
    return ReadCached(adapterAddresses_, adapterAddressesRead_, useCache,
                      [this] { return services_.tables->ReadAdapterAddresses(); });
}

const MIB_IPFORWARD_TABLE2* NetworkInterfaceWorker::GetSystemRoutingTable(bool useCache) {
    return ReadCached(routingTable_, routingTableRead_, useCache,
                      [this] { return services_.tables->ReadRoutingTable(); });
}

std::wstring NetworkInterfaceWorker::GuidTextOfIndex(const std::wstring& decimalIndex) {
    wchar_t* end = nullptr;
    long index = std::wcstol(decimalIndex.c_str(), &end, 10);
    if (decimalIndex.empty() || end == nullptr || *end != L'\0') {
        return std::wstring();
    }
    const MIB_IF_TABLE2* table = GetMibInterfaces(true);
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        if (static_cast<long>(table->Table[i].InterfaceIndex) == index) {
            return Guid(table->Table[i].InterfaceGuid).ToString();
        }
    }
    return std::wstring();
}

Interface* NetworkInterfaceWorker::AddInterface(const std::wstring& id) {
    std::wstring key = id.size() <= 4 ? GuidTextOfIndex(id) : id;
    if (key.empty()) {
        return nullptr;
    }
    for (const InterfaceIdentity& identity : systemInterfaces_) {
        if (identity.GetId() != key) {
            continue;
        }
        auto candidate = std::make_unique<Interface>(this, identity);
        // The tables this worker read when it was made serve every adapter of
        // one configuration; a fresh table per adapter costs a system walk each.
        if (candidate->GetStatus(true) != InterfaceStatus_NotPresent) {
            interfaces_.push_back(std::move(candidate));
            return interfaces_.back().get();
        }
    }
    return nullptr;
}

void NetworkInterfaceWorker::OnGetSystemConfiguration() {
    if (RegistryKey::Exists(kNetBTParametersKeyPath)) {
        RegistryKey netbt(kNetBTParametersKeyPath, KEY_QUERY_VALUE);
        enableDns_ = FlagValue(netbt, L"EnableDns", false);
        enableLmHosts_ = FlagValue(netbt, L"EnableLMHosts", true);
        enableProxy_ = FlagValue(netbt, L"EnableProxy", false);
        scopeId_ = netbt.HasValue(L"ScopeId") ? netbt.GetStringValue(L"ScopeId") : std::wstring();
    }
    // The list is what the system holds now: reading again must neither add
    // the suffixes a second time nor keep ones the system no longer has.
    searchList_.clear();
    if (RegistryKey::Exists(kTcpipParametersKeyPath)) {
        RegistryKey tcpip(kTcpipParametersKeyPath, KEY_QUERY_VALUE);
        if (tcpip.HasValue(L"SearchList")) {
            for (StringTokenizer tokens(tcpip.GetStringValue(L"SearchList"), L','); tokens.HasMoreTokens();) {
                searchList_.push_back(tokens.NextToken());
            }
        }
    }
    if (RegistryKey::Exists(kInternetConnections)) {
        RegistryKey connections(kInternetConnections, KEY_QUERY_VALUE);
        winHttpSettings_ =
            connections.HasValue(L"WinHttpSettings") ? connections.GetBinaryValue(L"WinHttpSettings") : ByteBuffer();
    }
}

void NetworkInterfaceWorker::OnSetSystemConfiguration() {
    if (RegistryKey::Exists(kNetBTParametersKeyPath)) {
        RegistryKey netbt(kNetBTParametersKeyPath, KEY_SET_VALUE);
        netbt.SetDwordValue(L"EnableDns", enableDns_ ? 1 : 0);
        netbt.SetDwordValue(L"EnableLMHosts", enableLmHosts_ ? 1 : 0);
        netbt.SetDwordValue(L"EnableProxy", enableProxy_ ? 1 : 0);
        netbt.SetStringValue(L"ScopeId", scopeId_);
    }
    std::wstring joined;
    for (const std::wstring& suffix : searchList_) {
        joined = joined.empty() ? suffix : joined + L"," + suffix;
    }
    RegistryKey tcpip(kTcpipParametersKeyPath, KEY_SET_VALUE);
    tcpip.SetStringValue(L"SearchList", joined);
    if (!winHttpSettings_.IsEmpty() && RegistryKey::Exists(kInternetConnections)) {
        RegistryKey connections(kInternetConnections, KEY_SET_VALUE);
        connections.SetBinaryValue(L"WinHttpSettings", winHttpSettings_);
    }
}

}  // namespace velostra::core
