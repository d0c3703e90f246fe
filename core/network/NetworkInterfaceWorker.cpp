#include "core/network/NetworkInterfaceWorker.h"

#include "foundation/RegistryKey.h"
#include "foundation/StringTokenizer.h"
#include "foundation/StringUtil.h"

namespace velostra::core {

namespace {

const wchar_t kNetBTParameters[] = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\NetBT\\Parameters";
const wchar_t kTcpipParameters[] = L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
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
    return services;
}

bool FlagValue(const RegistryKey& key, const wchar_t* name, bool absent) {
    return key.HasValue(name) ? key.GetDwordValue(name) == 1 : absent;
}

}  // namespace

NetworkInterfaceWorker::NetworkInterfaceWorker() : NetworkInterfaceWorker(NetworkServices()) {}

NetworkInterfaceWorker::NetworkInterfaceWorker(NetworkServices services)
    : services_(WithSystemDefaults(std::move(services))) {
    const MIB_IF_TABLE2* table = GetMibInterfaces(true);
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& row = table->Table[i];
        NET_LUID luid{};
        NET_IFINDEX index = 0;
        int knownIndex = -1;
        if (services_.tables->ConvertGuidToLuid(row.InterfaceGuid, luid) == NO_ERROR &&
            services_.tables->ConvertLuidToIndex(luid, index) == NO_ERROR) {
            knownIndex = static_cast<int>(index);
        }
        systemInterfaces_.emplace_back(row.Alias, Guid(row.InterfaceGuid), knownIndex);
    }
    systemRasEntries_ = RasEntry::GetSystemRasEntries(services_.ras);
}

NetworkInterfaceWorker::~NetworkInterfaceWorker() = default;

const MIB_IF_TABLE2* NetworkInterfaceWorker::GetMibInterfaces(bool useCache) {
    if (!useCache || !interfaceTable_) {
        interfaceTable_.reset();
        interfaceTable_ = services_.tables->ReadInterfaceTable();
    }
    return interfaceTable_.get();
}

const IP_ADAPTER_ADDRESSES* NetworkInterfaceWorker::GetSystemAddresses(bool useCache) {
    if (!useCache || !adapterAddressesRead_) {
        adapterAddresses_.reset();
        adapterAddressesRead_ = false;
        adapterAddresses_ = services_.tables->ReadAdapterAddresses();
        adapterAddressesRead_ = true;
    }
    return adapterAddresses_.get();
}

const MIB_IPFORWARD_TABLE2* NetworkInterfaceWorker::GetSystemRoutingTable(bool useCache) {
    if (!useCache || !routingTableRead_) {
        routingTable_.reset();
        routingTableRead_ = false;
        routingTable_ = services_.tables->ReadRoutingTable();
        routingTableRead_ = true;
    }
    return routingTable_.get();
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
        if (candidate->GetStatus() != InterfaceStatus_NotPresent) {
            interfaces_.push_back(std::move(candidate));
            return interfaces_.back().get();
        }
    }
    return nullptr;
}

void NetworkInterfaceWorker::OnGetSystemConfiguration() {
    if (RegistryKey::Exists(kNetBTParameters)) {
        RegistryKey netbt(kNetBTParameters, KEY_QUERY_VALUE);
        enableDns_ = FlagValue(netbt, L"EnableDns", false);
        enableLmHosts_ = FlagValue(netbt, L"EnableLMHosts", true);
        enableProxy_ = FlagValue(netbt, L"EnableProxy", false);
        scopeId_ = netbt.HasValue(L"ScopeId") ? netbt.GetStringValue(L"ScopeId") : std::wstring();
    }
    // A system without the key has no search list; reading it again must not
    // add the suffixes a second time.
    if (RegistryKey::Exists(kTcpipParameters)) {
        RegistryKey tcpip(kTcpipParameters, KEY_QUERY_VALUE);
        if (tcpip.HasValue(L"SearchList")) {
            searchList_.clear();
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
    if (RegistryKey::Exists(kNetBTParameters)) {
        RegistryKey netbt(kNetBTParameters, KEY_SET_VALUE);
        netbt.SetDwordValue(L"EnableDns", enableDns_ ? 1 : 0);
        netbt.SetDwordValue(L"EnableLMHosts", enableLmHosts_ ? 1 : 0);
        netbt.SetDwordValue(L"EnableProxy", enableProxy_ ? 1 : 0);
        netbt.SetStringValue(L"ScopeId", scopeId_);
    }
    std::wstring joined;
    for (const std::wstring& suffix : searchList_) {
        joined = joined.empty() ? suffix : joined + L"," + suffix;
    }
    RegistryKey tcpip(kTcpipParameters, KEY_SET_VALUE);
    tcpip.SetStringValue(L"SearchList", joined);
    if (!winHttpSettings_.IsEmpty() && RegistryKey::Exists(kInternetConnections)) {
        RegistryKey connections(kInternetConnections, KEY_SET_VALUE);
        connections.SetBinaryValue(L"WinHttpSettings", winHttpSettings_);
    }
}

}  // namespace velostra::core
