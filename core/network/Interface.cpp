/*
 * Keeps one network adapter's settings and moves them between the running system and a stored
 * configuration. LoadSystemConfiguration resets the object and fills it from the adapter,
 * interface and routing tables the owning NetworkInterfaceWorker provides, the network list
 * manager and the adapter's registry keys. SaveSystemConfiguration first checks every stored value
 * that will go onto a netsh command line. It then applies the values through netsh and direct
 * registry writes, handing the Wi-Fi and mobile-broadband parts to WiFiAdapter and MbnAdapter. The
 * IPv4, IPv6, Wi-Fi and MBN parts exist only while enabled, and owner_ supplies the services every
 * call uses.
 */
#include "core/network/Interface.h"

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "core/network/IPAddress.h"
#include "core/network/MbnAdapter.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/network/WiFiAdapter.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/RegistryKey.h"
#include "foundation/StringTokenizer.h"
#include "foundation/StringUtil.h"

namespace velostra::core {

namespace {

// Together with the manual-origin check in ReadAddresses, only addresses with this non-expiring
// lifetime are stored. Addresses from DHCP or with a limited lifetime are left out.
constexpr ULONG kInfiniteLifetime = 0xFFFFFFFF;
// Returned by ResolveMacAddress when no six-byte hardware address could be resolved.
const wchar_t kZeroMac[] = L"00:00:00:00:00:00";

// The internet bit wins over the local one. Example: flags carrying both give "INTERNET", and
// flags carrying neither give "SUBNET", the same as the IPSettings default.
std::wstring ConnectivityText(ULONG64 flags, ULONG64 internetBit, ULONG64 localBit) {
    if (flags & internetBit) {
        return L"INTERNET";
    }
    if (flags & localBit) {
        return L"LOCALNET";
    }
    return L"SUBNET";
}

// "NameServer" holds the servers separated by commas; an empty token is an
// entry too, as the system wrote it.
void AppendNameServers(const RegistryKey& key, IPSettings& settings) {
    if (!key.HasValue(L"NameServer")) {
        return;
    }
    const std::wstring servers = key.GetStringValue(L"NameServer");
    for (StringTokenizer tokens(servers, L','); tokens.HasMoreTokens();) {
        settings.dnsServers.emplace_back(tokens.NextToken());
    }
}

bool ListsEntry(const std::wstring& linkageKeyPath, const std::wstring& entry) {
    // An adapter bound to no protocol has no Linkage key entry at all; a
    // missing key or value therefore only means "not bound here".
    if (!RegistryKey::Exists(linkageKeyPath)) {
        return false;
    }
    RegistryKey key(linkageKeyPath, KEY_QUERY_VALUE);
    if (!key.HasValue(L"Bind")) {
        return false;
    }
    // Bind entries are device paths such as \Device\<id>; only an exact string match counts.
    std::vector<std::wstring> bound = key.GetMultiStringValue(L"Bind");
    return std::find(bound.begin(), bound.end(), entry) != bound.end();
}

// netsh takes each value between double quotes; a value that could end the
// quotes early (or escape the closing one) would change what the command does.
bool IsQuotable(const std::wstring& value) {
    for (wchar_t c : value) {
        if (c == L'"' || c < L' ') {
            return false;
        }
    }
    // Example: the value `abc\` would be sent as "abc\", where the backslash takes the closing
    // quote with it, so a trailing backslash is refused.
    return value.empty() || value.back() != L'\\';
}

void RequireQuotable(const wchar_t* where, const std::wstring& value) {
    if (!IsQuotable(value)) {
        throw InvalidFormatException(where, FormatPrintf(L"[%s] cannot be passed to netsh", value.c_str()));
    }
}

// The system's own parser decides what an address is; whatever it refuses
// is refused here as bad stored data, naming the adapter and the family.
template <typename Parse>
void RequireAddress(const std::wstring& name, const std::wstring& text, Parse parse, const wchar_t* family) {
    // Any Exception from the parser becomes an InvalidFormatException naming the adapter, the text
    // and the family.
    try {
        parse(text);
    } catch (const Exception&) {
        throw InvalidFormatException(L"Interface::SaveSystemConfiguration",
                                     FormatPrintf(L"%s [%s] is not an %s address", name.c_str(), text.c_str(), family));
    }
}

void RequireIpv4(const std::wstring& name, const std::wstring& text) {
    RequireAddress(name, text, &IPAddress::ConvertFromIpv4String, L"IPv4");
}

void RequireIpv6(const std::wstring& name, const std::wstring& text) {
    RequireAddress(name, text, &IPAddress::ConvertFromIpv6String, L"IPv6");
}

void RequirePrefixLength(const std::wstring& name, const std::wstring& text) {
    // Examples: "64" and "128" pass; "", "abc", "129" and "0128" (four characters) are refused.
    // The three-character limit also keeps std::stoi within range.
    bool digits = !text.empty() && text.size() <= 3 &&
                  std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    if (!digits || std::stoi(text) > 128) {
        throw InvalidFormatException(L"Interface::SaveSystemConfiguration",
                                     FormatPrintf(L"%s [%s] is not an IPv6 prefix length", name.c_str(), text.c_str()));
    }
}

const wchar_t kSaveSystemConfiguration[] = L"Interface::SaveSystemConfiguration";

// Old configurations kept addresses, gateways and servers with empty values
// as they were written. netsh cannot be given an empty value (a missing next
// hop even makes an on-link route), so such an entry is left out, with a log
// line of its own, and the rest of the adapter is applied.
std::vector<AddressEntry> WithoutEmpty(const std::wstring& adapter, const std::wstring& what,
                                       const std::vector<AddressEntry>& entries, bool withMask) {
    std::vector<AddressEntry> kept;
    int position = 0;
    for (const AddressEntry& entry : entries) {
        ++position;
        if (entry.ipAddress.empty()) {
            ErrorLog::Write(kSaveSystemConfiguration,
                            FormatPrintf(L"%s: %s %d has no address and is skipped.", adapter.c_str(), what.c_str(),
                                         position));
        } else if (withMask && entry.subnetMask.empty()) {
            ErrorLog::Write(kSaveSystemConfiguration,
                            FormatPrintf(L"%s: %s %d [%s] has no subnet mask and is skipped.", adapter.c_str(),
                                         what.c_str(), position, entry.ipAddress.c_str()));
        } else {
            kept.push_back(entry);
        }
    }
    return kept;
}

// What netsh gets of one family: the stored settings without empty entries.
// IPv4 addresses of a DHCP adapter are not applied, so they are not looked at.
std::unique_ptr<IPSettings> Applicable(const std::wstring& adapter, const wchar_t* family, const IPSettings* stored,
                                       bool addressesApplied) {
    if (stored == nullptr) {
        return nullptr;
    }
    // The stored settings are copied, so leaving out entries for netsh never changes what the
    // configuration holds.
    auto applied = std::make_unique<IPSettings>(*stored);
    // For a DHCP IPv4 family the address list is emptied without logging anything, because
    // ApplyIPv4 does not use it.
    applied->addresses = addressesApplied ? WithoutEmpty(adapter, FormatPrintf(L"%s address", family),
                                                         stored->addresses, true)
                                          : std::vector<AddressEntry>();
    applied->gateways = WithoutEmpty(adapter, FormatPrintf(L"%s gateway", family), stored->gateways, false);
    applied->dnsServers = WithoutEmpty(adapter, FormatPrintf(L"%s DNS server", family), stored->dnsServers, false);
    return applied;
}

std::wstring SystemFolder() {
    PWSTR path = nullptr;
    HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_System, 0, nullptr, &path);
    std::wstring folder = SUCCEEDED(hr) ? std::wstring(path) : std::wstring();
    ::CoTaskMemFree(path);
    if (FAILED(hr)) {
        throw RuntimeException(L"Interface::ExecuteSystemUtility", L"SHGetKnownFolderPath(FOLDERID_System)",
                               static_cast<std::uint32_t>(hr));
    }
    return folder;
}

std::wstring FromThreadCodePage(const std::string& bytes) {
    if (bytes.empty()) {
        return std::wstring();
    }
    // The first call measures the wide length and the second converts into a buffer of that size.
    int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return text;
}

void ReadWindowsVersion(DWORD& major, DWORD& minor) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExW(&info);
#pragma GCC diagnostic pop
    // Used only when the services give no readWindowsVersion hook.
    major = info.dwMajorVersion;
    minor = info.dwMinorVersion;
}

}  // namespace

Interface::Interface(NetworkInterfaceWorker* owner, const InterfaceIdentity& identity)
    : owner_(owner), identity_(identity) {
    // Reset sets the defaults of a fresh adapter before any load or configuration read.
    Reset();
}

Interface::~Interface() = default;

void Interface::Reset() {
    // Disabled, with no families and no wireless parts, NetBIOS "ENABLE", and 0 for both
    // registration values. For 0, WriteTcpipKey leaves the registry as it is.
    enabled_ = 0;
    ipv4_.reset();
    ipv6_.reset();
    wifi_.reset();
    mbn_.reset();
    dnsDomain_.clear();
    tcpipNetbiosOption_ = L"ENABLE";
    winsServers_.clear();
    dynamicDnsEnabled_ = 0;
    registerAdapterName_ = 0;
}

// Enabling an existing family keeps its settings; only disabling throws them away. EnableIPv6
// below follows the same rule.
void Interface::EnableIPv4(bool enable) {
    if (!enable) {
        ipv4_.reset();
    } else if (!ipv4_) {
        ipv4_ = std::make_unique<IPSettings>();
    }
}

void Interface::EnableIPv6(bool enable) {
    if (!enable) {
        ipv6_.reset();
    } else if (!ipv6_) {
        ipv6_ = std::make_unique<IPSettings>();
    }
}

void Interface::EnableWiFi(bool enable) {
    if (!enable) {
        wifi_.reset();
    } else if (!wifi_) {
        // owner_ must be set here, because the wireless part is built over the worker's wlan and
        // radio services.
        const NetworkServices& services = owner_->GetServices();
        wifi_ = std::make_unique<WiFiAdapter>(identity_.GetGuid().GetValue(), identity_.GetName(), services.wlan,
                                              services.radio);
    }
}

void Interface::EnableMbn(bool enable) {
    if (!enable) {
        mbn_.reset();
    } else if (!mbn_) {
        mbn_ = std::make_unique<MbnAdapter>(identity_.GetGuid().GetValue(), owner_->GetServices().mbn);
    }
}

MIB_IF_ROW2 Interface::GetMibInterface(bool useCache) {
    const MIB_IF_TABLE2* table = owner_->GetMibInterfaces(useCache);
    for (ULONG i = 0; table != nullptr && i < table->NumEntries; ++i) {
        if (static_cast<int>(table->Table[i].InterfaceIndex) == identity_.GetIndex()) {
            return table->Table[i];
        }
    }
    MIB_IF_ROW2 none{};
    // An index of -1 marks "no row". GetStatus and GetInterfaceType test for it instead of a null
    // pointer.
    none.InterfaceIndex = static_cast<NET_IFINDEX>(-1);
    return none;
}

const IP_ADAPTER_ADDRESSES* Interface::FindSystemAddresses() {
    for (const IP_ADAPTER_ADDRESSES* entry = owner_->GetSystemAddresses(true); entry != nullptr;
         entry = entry->Next) {
        if (static_cast<int>(entry->IfIndex) == identity_.GetIndex()) {
            return entry;
        }
    }
    return nullptr;
}

bool Interface::IsBound() const {
    // The adapter counts as bound when either the IPv4 or the IPv6 stack lists \Device\<id> in its
    // Bind value.
    std::wstring device = FormatPrintf(L"\\Device\\%s", GetId().c_str());
    return ListsEntry(kTcpipLinkageKeyPath, device) || ListsEntry(kTcpip6LinkageKeyPath, device);
}

InterfaceStatus Interface::GetStatus(bool useCache) {
    MIB_IF_ROW2 row = GetMibInterface(useCache);
    if (row.InterfaceIndex == static_cast<NET_IFINDEX>(-1)) {
        return InterfaceStatus_NotPresent;
    }
    bool bound = IsBound();
    // An adapter missing from the address list, or bound to neither stack, is reported NotPresent
    // even when its interface row exists.
    if (FindSystemAddresses() == nullptr || !bound) {
        return InterfaceStatus_NotPresent;
    }
    // The admin state is checked before the media state, so an adapter turned off by admin is
    // Disabled whatever its link shows.
    if (row.AdminStatus != NET_IF_ADMIN_STATUS_UP) {
        return InterfaceStatus_Disabled;
    }
    switch (row.MediaConnectState) {
    case MediaConnectStateConnected:
        return InterfaceStatus_Connected;
    case MediaConnectStateDisconnected:
        return InterfaceStatus_Disconnected;
    default:
        return InterfaceStatus_Unknown;
    }
}

InterfaceType Interface::GetInterfaceType() {
    constexpr NDIS_MEDIUM kMedium802_3 = NdisMedium802_3;
    MIB_IF_ROW2 row = GetMibInterface(true);
    if (row.InterfaceIndex == static_cast<NET_IFINDEX>(-1)) {
        return InterfaceType_Unknown;
    }
    // A filter interface, or one that is not hardware, counts as Ethernet only when it is not a
    // filter, uses 802.3 media and has a six-byte physical address; otherwise it is Other.
    bool filter = row.InterfaceAndOperStatusFlags.FilterInterface;
    if (filter || !row.InterfaceAndOperStatusFlags.HardwareInterface) {
        bool ethernetLike = !filter && row.MediaType == kMedium802_3 && row.PhysicalAddressLength == 6;
        return ethernetLike ? InterfaceType_Ethernet : InterfaceType_Other;
    }
    if (row.PhysicalMediumType == NdisPhysicalMediumNative802_11) {
        return InterfaceType_WiFi;
    }
    if (row.PhysicalMediumType == NdisPhysicalMediumWirelessWan) {
        return InterfaceType_MobileBroadband;
    }
    // A hardware adapter that is neither Wi-Fi nor wireless WAN is Ethernet only on 802.3 media.
    return row.MediaType != kMedium802_3 ? InterfaceType_Other : InterfaceType_Ethernet;
}

NetworkConnection Interface::GetNetworkConnection() const {
    NetworkConnection found;
    // The manager is kept in found together with the matching connection, so the returned
    // connection comes with the object it was enumerated from.
    if (FAILED(owner_->GetServices().networkList->Create(found.manager)) || !found.manager) {
        throw RuntimeException(L"Interface::GetNetworkConnection",
                               L"INetworkListManagerPtr::CreateInstance[CLSID_NetworkListManager]", ::GetLastError());
    }
    Microsoft::WRL::ComPtr<IEnumNetworkConnections> connections;
    if (FAILED(found.manager->GetNetworkConnections(&connections)) || !connections) {
        return NetworkConnection();
    }
    Microsoft::WRL::ComPtr<INetworkConnection> connection;
    ULONG fetched = 0;
    // ReleaseAndGetAddressOf drops the previous connection before each fetch, so an adapter GUID
    // that does not match leaves nothing held.
    while (connections->Next(1, connection.ReleaseAndGetAddressOf(), &fetched) == S_OK && fetched == 1) {
        GUID adapter{};
        if (SUCCEEDED(connection->GetAdapterId(&adapter)) && Guid(adapter) == identity_.GetGuid()) {
            found.connection = connection;
            return found;
        }
    }
    return NetworkConnection();
}

void Interface::LoadSystemConfiguration() {
    Reset();
    InterfaceStatus status = GetStatus();
    // The adapter is stored as enabled unless its status is NotPresent or Disabled; Unknown counts
    // as enabled.
    enabled_ = (status == InterfaceStatus_Connected || status == InterfaceStatus_Disconnected ||
                status == InterfaceStatus_Unknown)
                   ? 1
                   : 0;
    if (!enabled_) {
        return;
    }
    InterfaceType type = GetInterfaceType();
    if (type == InterfaceType_WiFi) {
        EnableWiFi(true);
        // A Wi-Fi adapter loads its wireless part and then carries on to read its IP settings.
        wifi_->LoadSystemConfiguration();
    } else if (type == InterfaceType_MobileBroadband) {
        EnableMbn(true);
        mbn_->LoadSystemConfiguration();
        // A mobile-broadband adapter stores only its MBN part: the return skips every IP, DNS and
        // NetBIOS read.
        return;
    }
    bool hasNetBT = RegistryKey::Exists(identity_.GetNetBTKeyPath());

    NLM_CONNECTIVITY connectivity = NLM_CONNECTIVITY_DISCONNECTED;
    // Without a matching network connection the flags stay DISCONNECTED, which ConnectivityText
    // turns into "SUBNET" for both families.
    if (NetworkConnection found = GetNetworkConnection(); found.connection) {
        found.connection->GetConnectivity(&connectivity);
    }
    // The order matters. ReadAddresses creates the families that the next two steps fill, and
    // ReadTcpipKeys removes DHCP gateways from the list that ReadGateways built.
    ReadAddresses(static_cast<ULONG64>(connectivity));
    ReadGateways();
    ReadTcpipKeys();
    if (hasNetBT) {
        ReadNetBTKey();
    }
}

void Interface::ReadAddresses(ULONG64 connectivity) {
    const IP_ADAPTER_ADDRESSES* entry = FindSystemAddresses();
    if (entry == nullptr) {
        return;
    }
    // An enabled family starts as DHCP. The first manual, non-expiring address of that family
    // switches it to static (dhcp 0).
    if (entry->Flags & IP_ADAPTER_IPV4_ENABLED) {
        EnableIPv4(true);
        ipv4_->connectivity =
            ConnectivityText(connectivity, NLM_CONNECTIVITY_IPV4_INTERNET, NLM_CONNECTIVITY_IPV4_LOCALNETWORK);
        ipv4_->dhcp = 1;
    }
    if (entry->Flags & IP_ADAPTER_IPV6_ENABLED) {
        EnableIPv6(true);
        ipv6_->connectivity =
            ConnectivityText(connectivity, NLM_CONNECTIVITY_IPV6_INTERNET, NLM_CONNECTIVITY_IPV6_LOCALNETWORK);
        ipv6_->dhcp = 1;
    }
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = entry->FirstUnicastAddress; unicast != nullptr;
         unicast = unicast->Next) {
        if (unicast->PrefixOrigin != IpPrefixOriginManual || unicast->ValidLifetime != kInfiniteLifetime ||
            unicast->Address.lpSockaddr == nullptr) {
            continue;
        }
        const SOCKADDR* address = unicast->Address.lpSockaddr;
        if (address->sa_family == AF_INET && ipv4_) {
            ULONG mask = 0;
            ::ConvertLengthToIpv4Mask(unicast->OnLinkPrefixLength, &mask);
            auto ipv4 = reinterpret_cast<const SOCKADDR_IN*>(address);
            ipv4_->addresses.emplace_back(IPAddress::ConvertToIpv4String(ipv4->sin_addr.S_un.S_addr),
                                          IPAddress::FormatDotted(mask));
            ipv4_->dhcp = 0;
        } else if (address->sa_family == AF_INET6 && ipv6_) {
            auto ipv6 = reinterpret_cast<const SOCKADDR_IN6*>(address);
            // IPv6 keeps the prefix length as decimal text. Example: a /64 address gets the mask
            // "64".
            ipv6_->addresses.emplace_back(IPAddress::ConvertToIpv6String(ipv6->sin6_addr),
                                          FormatPrintf(L"%d", static_cast<int>(unicast->OnLinkPrefixLength)));
            ipv6_->dhcp = 0;
        }
    }
}

void Interface::ReadGateways() {
    const MIB_IPFORWARD_TABLE2* routes = owner_->GetSystemRoutingTable(true);
    for (ULONG i = 0; routes != nullptr && i < routes->NumEntries; ++i) {
        const MIB_IPFORWARD_ROW2& route = routes->Table[i];
        // Only default routes (prefix length 0) on this adapter that were added manually are kept.
        // Routes from DHCP or router advertisements are skipped by the origin test.
        if (static_cast<int>(route.InterfaceIndex) != identity_.GetIndex() ||
            route.DestinationPrefix.PrefixLength != 0 || route.Origin != NlroManual) {
            continue;
        }
        int metric = static_cast<int>(route.Metric);
        if (route.NextHop.si_family == AF_INET && ipv4_) {
            // Gateways read from the system get an empty mask. Only the file readers give a family
            // mask.
            ipv4_->gateways.emplace_back(IPAddress::ConvertToIpv4String(route.NextHop.Ipv4.sin_addr.S_un.S_addr),
                                         L"", metric);
        } else if (route.NextHop.si_family == AF_INET6 && ipv6_) {
            ipv6_->gateways.emplace_back(IPAddress::ConvertToIpv6String(route.NextHop.Ipv6.sin6_addr), L"", metric);
        }
    }
}

void Interface::ReadTcpipKeys() {
    if (RegistryKey::Exists(identity_.GetTcpipKeyPath())) {
        RegistryKey key(identity_.GetTcpipKeyPath(), KEY_QUERY_VALUE);
        if (ipv4_) {
            if (!ipv4_->gateways.empty() && key.HasValue(L"DhcpDefaultGateway")) {
                // Default routes that DHCP handed out come back by themselves.
                for (const std::wstring& fromDhcp : key.GetMultiStringValue(L"DhcpDefaultGateway")) {
                    auto& gateways = ipv4_->gateways;
                    auto found = std::find_if(gateways.begin(), gateways.end(),
                                              [&](const AddressEntry& g) { return g.ipAddress == fromDhcp; });
                    if (found != gateways.end()) {
                        // Each address in DhcpDefaultGateway removes at most one matching entry:
                        // the first one found.
                        gateways.erase(found);
                    }
                }
            }
            AppendNameServers(key, *ipv4_);
        }
        dnsDomain_ = key.HasValue(L"Domain") ? key.GetStringValue(L"Domain") : std::wstring();
        // A Domain equal to DhcpDomain is cleared, so a domain handed out by DHCP is not stored as
        // a static one.
        if (key.HasValue(L"DhcpDomain") && key.GetStringValue(L"DhcpDomain") == dnsDomain_) {
            dnsDomain_.clear();
        }
        // A missing RegistrationEnabled value counts as enabled (1); only an explicit 0 gives 2.
        dynamicDnsEnabled_ = 1;
        if (key.HasValue(L"RegistrationEnabled") && key.GetDwordValue(L"RegistrationEnabled") == 0) {
            dynamicDnsEnabled_ = 2;
        }
        registerAdapterName_ = 0;
        if (key.HasValue(L"RegisterAdapterName")) {
            DWORD value = key.GetDwordValue(L"RegisterAdapterName");
            // Registry 0 maps to 2, registry 1 maps to 1, and any other value leaves 0, which
            // WriteTcpipKey does not write back.
            registerAdapterName_ = value == 0 ? 2 : value == 1 ? 1 : 0;
        }
    }
    if (ipv6_ && RegistryKey::Exists(identity_.GetTcpip6KeyPath())) {
        RegistryKey key(identity_.GetTcpip6KeyPath(), KEY_QUERY_VALUE);
        // IPv6 DNS servers come from the Tcpip6 key, and only when an IPv6 family exists.
        AppendNameServers(key, *ipv6_);
    }
}

void Interface::ReadNetBTKey() {
    RegistryKey key(identity_.GetNetBTKeyPath(), KEY_QUERY_VALUE);
    // A key without these values (a fresh adapter) keeps the defaults: NetBIOS
    // enabled and no WINS servers.
    if (key.HasValue(L"NetbiosOptions")) {
        // Registry 0 maps to "ENABLE_VIA_DHCP", 2 to "DISABLE", and any other value to "ENABLE".
        // WriteNetBTKey maps these texts back to numbers.
        switch (key.GetDwordValue(L"NetbiosOptions")) {
        case 0:
            tcpipNetbiosOption_ = L"ENABLE_VIA_DHCP";
            break;
        case 2:
            tcpipNetbiosOption_ = L"DISABLE";
            break;
        default:
            tcpipNetbiosOption_ = L"ENABLE";
            break;
        }
    }
    if (key.HasValue(L"NameServerList")) {
        for (const std::wstring& server : key.GetMultiStringValue(L"NameServerList")) {
            winsServers_.emplace_back(server);
        }
    }
}

std::wstring Interface::ResolveMacAddress(int family, const std::wstring& address) {
    MIB_IPNET_ROW2 row{};
    if (family == AF_INET) {
        row.Address.Ipv4.sin_family = AF_INET;
        // A malformed address text throws from the converter before any system lookup is made.
        row.Address.Ipv4.sin_addr.S_un.S_addr = IPAddress::ConvertFromIpv4String(address);
    } else if (family == AF_INET6) {
        row.Address.Ipv6.sin6_family = AF_INET6;
        row.Address.Ipv6.sin6_addr = IPAddress::ConvertFromIpv6String(address);
    }
    const NetworkServices& services = owner_->GetServices();
    DWORD result = services.tables->ConvertGuidToLuid(identity_.GetGuid().GetValue(), row.InterfaceLuid);
    if (result != NO_ERROR) {
        throw RuntimeException(L"Interface::ResolveMacAddress",
                               FormatPrintf(L"ConvertInterfaceGuidToLuid(%s)", GetId().c_str()), result);
    }
    result = services.neighbors->Resolve(row);
    if (result == NO_ERROR && row.PhysicalAddressLength == 6) {
        const UCHAR* mac = row.PhysicalAddress;
        // The six bytes are written as lower-case hex joined by colons, for example
        // 00:1a:2b:3c:4d:5e.
        return FormatPrintf(L"%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    }
    // A failed resolution, or a hardware address of any other length, is logged and gives kZeroMac
    // instead of throwing.
    ErrorLog::WriteWithResult(L"Interface::ResolveMacAddress", L"ResolveIpNetEntry2", static_cast<long>(result));
    return kZeroMac;
}

DWORD Interface::ExecuteSystemUtility(const std::wstring& tool, const std::wstring& arguments, bool log) {
    const NetworkServices& services = owner_->GetServices();
    // The tool is run from the system folder by full, quoted path, so the command line reads
    // "<system folder>\netsh.exe" followed by the arguments.
    std::wstring commandLine =
        FormatPrintf(L"\"%s\\%s.exe\" %s", SystemFolder().c_str(), tool.c_str(), arguments.c_str());
    ProcessOutcome outcome = services.processes->Run(commandLine, services.toolTimeoutMs);
    // A nonzero exit code is returned in every case, but logged with the tool's output only when
    // log is set.
    if (outcome.exitCode != 0 && log) {
        ErrorLog::Write(L"Interface::ExecuteSystemUtility",
                        FormatPrintf(L"%s [ExitCode:%d]\n%s", commandLine.c_str(), static_cast<int>(outcome.exitCode),
                                     FromThreadCodePage(outcome.output).c_str()));
    }
    return outcome.exitCode;
}

void Interface::ExecuteNetShell(const std::wstring& command, const std::map<std::wstring, std::wstring>& arguments,
                                bool throwFlag) {
    std::wstring argumentText;
    // std::map orders the arguments by name. Example: {name, admin} is sent as admin="DISABLED"
    // name="...", whatever order the caller wrote.
    for (const auto& [name, value] : arguments) {
        RequireQuotable(L"Interface::ExecuteNetShell", value);
        argumentText += FormatPrintf(L" %s=\"%s\"", name.c_str(), value.c_str());
    }
    std::wstring netsh = FormatPrintf(L"interface %s %s", command.c_str(), argumentText.c_str());
    // A caller that throws on failure does not log as well, and a caller that does not throw gets
    // the failure logged.
    DWORD exitCode = ExecuteSystemUtility(L"netsh", netsh, !throwFlag);
    if (throwFlag && exitCode != 0) {
        throw RuntimeException(
            L"Interface::ExecuteNetShell",
            FormatPrintf(L"ExecuteSystemUtility('netsh', %s) [ExitCode:%d]", netsh.c_str(), static_cast<int>(exitCode)),
            ::GetLastError());
    }
}

void Interface::RunNetShell(const std::wstring& command, const std::map<std::wstring, std::wstring>& arguments) {
    // Failures here are logged and then ignored. A value that cannot be quoted still throws from
    // ExecuteNetShell.
    ExecuteNetShell(command, arguments, false);
}

// Everything a netsh command line carries from the stored configuration is
// checked before the first command runs: addresses must be addresses, so a
// configuration can neither change what a command does nor leave the adapter
// half applied.
void Interface::ValidateForNetShell(const IPSettings* ipv4, const IPSettings* ipv6) const {
    const std::wstring& name = GetName();
    if (ipv4) {
        for (const AddressEntry& a : ipv4->addresses) {
            RequireIpv4(name, a.ipAddress);
            RequireIpv4(name, a.subnetMask);
        }
        for (const AddressEntry& g : ipv4->gateways) {
            RequireIpv4(name, g.ipAddress);
        }
        for (const AddressEntry& d : ipv4->dnsServers) {
            RequireIpv4(name, d.ipAddress);
        }
    }
    if (ipv6) {
        for (const AddressEntry& a : ipv6->addresses) {
            RequireIpv6(name, a.ipAddress);
            // IPv6 masks must be prefix lengths from 0 to 128 instead.
            RequirePrefixLength(name, a.subnetMask);
        }
        for (const AddressEntry& g : ipv6->gateways) {
            RequireIpv6(name, g.ipAddress);
        }
        for (const AddressEntry& d : ipv6->dnsServers) {
            RequireIpv6(name, d.ipAddress);
        }
    }
}

void Interface::SaveSystemConfiguration() {
    const NetworkServices& services = owner_->GetServices();
    DWORD major = 0;
    DWORD minor = 0;
    // The services may provide their own version reader; otherwise the system is asked directly.
    if (services.readWindowsVersion) {
        services.readWindowsVersion(major, minor);
    } else {
        ReadWindowsVersion(major, minor);
    }
    // On a system reporting version 6.0, ApplyDnsServers uses netsh's positional dnsserver form.
    const bool windows60 = major == 6 && minor == 0;
    const std::wstring& name = GetName();

    InterfaceStatus status = GetStatus();
    if (status == InterfaceStatus_NotPresent) {
        // An adapter that is missing or not bound is refused before anything is changed.
        throw NotFoundException(kSaveSystemConfiguration, name);
    }
    // The name is checked here once, because ApplyDnsServers puts it into quotes by formatting,
    // outside ExecuteNetShell's own check.
    RequireQuotable(kSaveSystemConfiguration, name);
    if (!enabled_) {
        // A configuration that stores the adapter as disabled only turns it off, and does nothing
        // if it is off already.
        if (status != InterfaceStatus_Disabled) {
            RunNetShell(L"set interface", {{L"name", name}, {L"admin", L"DISABLED"}});
        }
        return;
    }
    // IPv4 addresses reach netsh only when the family is static; a DHCP family keeps its gateways
    // and DNS servers.
    const std::unique_ptr<IPSettings> ipv4 = Applicable(name, L"IPv4", ipv4_.get(), ipv4_ && ipv4_->dhcp == 0);
    const std::unique_ptr<IPSettings> ipv6 = Applicable(name, L"IPv6", ipv6_.get(), true);
    // Validation runs before the adapter is enabled, so bad stored data throws while the adapter
    // is still untouched.
    ValidateForNetShell(ipv4.get(), ipv6.get());
    if (status == InterfaceStatus_Disabled) {
        RunNetShell(L"set interface", {{L"name", name}, {L"admin", L"ENABLED"}});
    }
    InterfaceType type = GetInterfaceType();
    // A mobile-broadband adapter applies only its MBN part. Its IP settings, registry keys and
    // Wi-Fi part are skipped.
    if (type == InterfaceType_MobileBroadband) {
        if (mbn_) {
            mbn_->SaveSystemConfiguration();
        }
        return;
    }
    if (ipv4) {
        ApplyIPv4(*ipv4, windows60);
    }
    if (ipv6) {
        ApplyIPv6(*ipv6, windows60);
    }
    // The registry keys are written after the netsh commands, whichever families were applied.
    WriteTcpipKey();
    WriteNetBTKey();
    if (type == InterfaceType_WiFi && wifi_) {
        // The Wi-Fi part is applied last, and only when the system still reports the adapter as
        // Wi-Fi.
        wifi_->SaveSystemConfiguration();
    }
}

void Interface::ApplyIPv4(const IPSettings& ipv4, bool windows60) {
    const std::wstring& name = GetName();
    if (ipv4.dhcp != 0) {
        // DHCP mode clears the gateway, so only the gateways stored in the configuration are added
        // below.
        RunNetShell(L"ipv4 set address", {{L"name", name}, {L"source", L"dhcp"}, {L"gateway", L"none"}});
    } else {
        bool first = true;
        // The first static address replaces whatever was set (set address) and later ones are
        // added. A static family with no addresses runs no address command.
        for (const AddressEntry& address : ipv4.addresses) {
            if (first) {
                RunNetShell(L"ipv4 set address", {{L"name", name},
                                                  {L"source", L"static"},
                                                  {L"address", address.ipAddress},
                                                  {L"mask", address.subnetMask},
                                                  {L"gateway", L"none"}});
                first = false;
            } else {
                RunNetShell(L"ipv4 add address",
                            {{L"name", name}, {L"address", address.ipAddress}, {L"mask", address.subnetMask}});
            }
        }
    }
    for (const AddressEntry& gateway : ipv4.gateways) {
        // Each gateway becomes a published default route with its stored metric.
        RunNetShell(L"ipv4 add route", {{L"prefix", L"0.0.0.0/0"},
                                        {L"interface", name},
                                        {L"nexthop", gateway.ipAddress},
                                        {L"metric", FormatPrintf(L"%d", gateway.metric)},
                                        {L"publish", L"yes"}});
    }
    ApplyDnsServers(L"ipv4", ipv4.dnsServers, windows60);
}

void Interface::ApplyIPv6(const IPSettings& ipv6, bool windows60) {
    const std::wstring& name = GetName();
    // Every IPv6 unicast address the system currently lists for the adapter is deleted before the
    // stored ones are added.
    if (const IP_ADAPTER_ADDRESSES* entry = FindSystemAddresses()) {
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = entry->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const SOCKADDR* address = unicast->Address.lpSockaddr;
            if (address != nullptr && address->sa_family == AF_INET6) {
                auto ipv6 = reinterpret_cast<const SOCKADDR_IN6*>(address);
                RunNetShell(L"ipv6 delete address",
                            {{L"interface", name}, {L"address", IPAddress::ConvertToIpv6String(ipv6->sin6_addr)}});
            }
        }
    }
    for (const AddressEntry& address : ipv6.addresses) {
        // netsh gets address and prefix joined with a slash, for example "fd00::1/64".
        RunNetShell(L"ipv6 add address",
                    {{L"interface", name}, {L"address", address.ipAddress + L"/" + address.subnetMask}});
    }
    // netsh removes one default route per run; stop at the first run that finds none.
    for (int attempt = 0; attempt < 11; ++attempt) {
        try {
            // With throwFlag set, a nonzero exit throws without being logged. The first failed
            // delete therefore ends the loop, which makes at most 11 attempts.
            ExecuteNetShell(L"ipv6 delete route", {{L"prefix", L"::0/0"}, {L"interface", name}}, true);
        } catch (const RuntimeException&) {
            break;
        }
    }
    for (const AddressEntry& gateway : ipv6.gateways) {
        RunNetShell(L"ipv6 add route", {{L"prefix", L"::0/0"},
                                        {L"interface", name},
                                        {L"nexthop", gateway.ipAddress},
                                        {L"metric", FormatPrintf(L"%d", gateway.metric)}});
    }
    ApplyDnsServers(L"ipv6", ipv6.dnsServers, windows60);
}

void Interface::ApplyDnsServers(const wchar_t* family, const std::vector<AddressEntry>& servers, bool windows60) {
    const std::wstring& name = GetName();
    // With no stored servers the family goes back to DNS servers from DHCP.
    if (servers.empty()) {
        if (windows60) {
            // The positional form puts the quoted name inside the command itself, with no named
            // arguments.
            RunNetShell(FormatPrintf(L"%s set dnsserver \"%s\" dhcp", family, name.c_str()), {});
        } else {
            RunNetShell(FormatPrintf(L"%s set dnsservers", family),
                        {{L"name", name}, {L"source", L"dhcp"}, {L"validate", L"no"}});
        }
        return;
    }
    bool first = true;
    for (const AddressEntry& server : servers) {
        if (windows60) {
            // The first server replaces the list (set ... static) and later ones are added, in
            // stored order.
            RunNetShell(first ? FormatPrintf(L"%s set dnsserver \"%s\" static %s", family, name.c_str(),
                                             server.ipAddress.c_str())
                              : FormatPrintf(L"%s add dnsserver \"%s\" %s", family, name.c_str(),
                                             server.ipAddress.c_str()),
                        {});
        } else if (first) {
            RunNetShell(FormatPrintf(L"%s set dnsservers", family), {{L"name", name},
                                                                     {L"source", L"static"},
                                                                     {L"address", server.ipAddress},
                                                                     {L"validate", L"no"}});
        } else {
            RunNetShell(FormatPrintf(L"%s add dnsservers", family),
                        {{L"name", name}, {L"address", server.ipAddress}, {L"validate", L"no"}});
        }
        // first is cleared after each server in both branches, so only the first server uses the
        // set command.
        first = false;
    }
}

void Interface::WriteTcpipKey() {
    if (!RegistryKey::Exists(identity_.GetTcpipKeyPath())) {
        return;
    }
    RegistryKey key(identity_.GetTcpipKeyPath(), KEY_SET_VALUE);
    // Domain is always written; an empty stored domain clears the value.
    key.SetStringValue(L"Domain", dnsDomain_);
    // Value 0 (unknown) leaves RegistrationEnabled as the system has it; 1 writes 1 and 2 writes
    // 0.
    if (dynamicDnsEnabled_ == 1 || dynamicDnsEnabled_ == 2) {
        key.SetDwordValue(L"RegistrationEnabled", dynamicDnsEnabled_ == 1 ? 1 : 0);
    }
    if (registerAdapterName_ == 1 || registerAdapterName_ == 2) {
        key.SetDwordValue(L"RegisterAdapterName", registerAdapterName_ == 1 ? 1 : 0);
    }
}

void Interface::WriteNetBTKey() {
    if (!RegistryKey::Exists(identity_.GetNetBTKeyPath())) {
        return;
    }
    RegistryKey key(identity_.GetNetBTKeyPath(), KEY_SET_VALUE);
    // "DISABLE" writes 2 and "ENABLE" writes 1. Any other text, such as "ENABLE_VIA_DHCP", writes
    // 0 when IPv4 uses DHCP and 1 otherwise.
    DWORD options = 1;
    if (tcpipNetbiosOption_ == L"DISABLE") {
        options = 2;
    } else if (tcpipNetbiosOption_ != L"ENABLE") {
        options = (ipv4_ && ipv4_->dhcp != 0) ? 0 : 1;
    }
    key.SetDwordValue(L"NetbiosOptions", options);
    // An empty item would end the multi-string: every server after it would be lost.
    std::vector<std::wstring> servers;
    // WINS servers without an address are logged and left out, numbered from 1 in their stored
    // order.
    for (const AddressEntry& server : WithoutEmpty(GetName(), L"WINS server", winsServers_, false)) {
        servers.push_back(server.ipAddress);
    }
    // The list is written even when empty, which clears the WINS servers the adapter had.
    key.SetMultiStringValue(L"NameServerList", servers);
}

}  // namespace velostra::core
