/*
 * Reads a version 1.2 NetworkInterface section into a NetworkInterfaceWorker and writes a worker
 * back out in the same shape. Reading goes through ReadInterfaces: each Interface element whose
 * adapter exists fills its wireless part, then its IPv6 family, then its IPv4 family. After the
 * adapters come the dial-up entries, the NetBIOS values, the search list and the optional WinHTTP
 * blob. Writing produces one Interface element per adapter and then those global settings. The
 * reader drops list entries that have no address, and also addresses that lack a mask.
 */
#include "core/config/NetworkInterfaceSection.h"

#include "core/config/ConfigElements.h"
#include "core/config/NetworkSectionReading.h"
#include "core/network/ConnectMode.h"
#include "core/network/Interface.h"
#include "core/network/MbnAdapter.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/network/RasEntry.h"
#include "core/network/WiFiAdapter.h"
#include "foundation/BString.h"

namespace velostra::core {

using namespace ConfigElements;
using namespace NetworkSectionReading;

namespace {

const wchar_t kReadWhere[] = L"ConfigurationLoader_12::LoadNetworkInterface";
// The file stores gateways without a mask. Each IPv4 gateway read here is given this mask, and
// each IPv6 gateway is given the prefix below.
const wchar_t kIpv4GatewayMask[] = L"255.255.255.255";
const wchar_t kIpv6GatewayPrefix[] = L"128";

// ---- connect modes -------------------------------------------------------
//
// "connect" is TRUE (connect) or FALSE (disconnect). A wireless part whose
// state could not be read at capture time is kept as "leave unchanged": that
// is written as an empty value, so a restore never disconnects a connection
// the capture knew nothing about. An absent attribute still means disconnect.

const wchar_t* ConnectText(int mode) {
    // Every mode other than connect or disconnect, LeaveUnchanged included, is written as the
    // empty value that ReadConnectMode turns back into LeaveUnchanged.
    switch (mode) {
    case ConnectMode_Connect:
        return L"TRUE";
    case ConnectMode_Disconnect:
        return L"FALSE";
    default:
        return L"";
    }
}

// Asks the DOM node itself whether the attribute exists, so ReadConnectMode can treat connect=""
// differently from having no connect attribute at all.
bool HasAttribute(const DOMElement& element, const wchar_t* name) {
    Microsoft::WRL::ComPtr<IXMLDOMAttribute> attribute;
    return element.GetInterface()->getAttributeNode(BString(name).Get(), attribute.GetAddressOf()) == S_OK &&
           attribute != nullptr;
}

int ReadConnectMode(const DOMElement& element) {
    // The true value is tested first, so connect="TRUE" gives Connect. Only a present but empty
    // value gives LeaveUnchanged. FALSE and an absent attribute both fall through to Disconnect.
    if (element.GetAttributeAsBoolean(L"connect")) {
        return ConnectMode_Connect;
    }
    if (HasAttribute(element, L"connect") && element.GetAttribute(L"connect").empty()) {
        return ConnectMode_LeaveUnchanged;
    }
    return ConnectMode_Disconnect;
}

// ---- reading -------------------------------------------------------------

// DHCP then Static: the later one decides the flag and the addresses.
void ReadAddresses(const DOMElement& family, IPSettings& settings) {
    // With neither a DHCP nor a Static child, dhcp keeps the value the settings already held and
    // no address is added.
    std::vector<DOMElement> candidates;
    const DOMElement dhcp = FindChild(family, L"DHCP");
    if (!dhcp.IsNull()) {
        settings.dhcp = 1;
        candidates = FindChildren(dhcp, L"IPAddress");
    }
    const DOMElement fixed = FindChild(family, L"Static");
    // Static is checked after DHCP. When both appear, dhcp ends at 0 and candidates is replaced by
    // the Static addresses, so the DHCP addresses are discarded.
    if (!fixed.IsNull()) {
        settings.dhcp = 0;
        candidates = FindChildren(fixed, L"IPAddress");
    }
    for (const DOMElement& candidate : candidates) {
        const std::wstring address = candidate.GetAttribute(L"ipAddress");
        const std::wstring mask = candidate.GetAttribute(L"subnetMask");
        // An entry needs both values. One missing either ipAddress or subnetMask is dropped rather
        // than stored half empty.
        if (!address.empty() && !mask.empty()) {
            settings.addresses.emplace_back(address, mask, 0);
        }
    }
}

// The suffix and registration values belong to the adapter; the family read
// last (IPv4) decides them when both carry them.
void ReadDns(const DOMElement& family, IPSettings& settings, Interface& adapter) {
    const DOMElement dns = FindChild(family, L"DNS");
    if (dns.IsNull()) {
        return;
    }
    // The domain goes to the adapter, not to the family. Whatever the IPv4 DNS element gives
    // therefore replaces what the IPv6 one set before it.
    adapter.SetDnsDomain(dns.GetAttribute(L"domain"));
    // DNSServer must be present once DNS is, even though the DNS element itself is optional.
    // Servers without an address are dropped (keepEmpty false).
    ReadServers(RequireChild(dns, L"DNSServer", kReadWhere), settings.dnsServers, false);
    ReadDynamicDns(dns, adapter);
}

void ReadWins(const DOMElement& family, Interface& adapter) {
    const DOMElement wins = FindChild(family, L"WINS");
    if (wins.IsNull()) {
        return;
    }
    // WINS settings belong to the adapter and are read only from the IPv4 family (see
    // ReadInterface).
    adapter.SetTcpipNetbiosOption(wins.GetAttribute(L"tcpipNetbiosOption"));
    ReadServers(RequireChild(wins, L"WINSServer", kReadWhere), adapter.GetWinsServers(), false);
}

void ReadFamily(const DOMElement& family, IPSettings& settings, Interface& adapter, const wchar_t* gatewayMask) {
    settings.connectivity = family.GetAttribute(L"Connectivity");
    ReadAddresses(family, settings);
    // DefaultGateway is demanded in every family element, even one that has no gateways;
    // WriteFamily always writes it.
    ReadGateways(RequireChild(family, L"DefaultGateway", kReadWhere), settings, gatewayMask, false, kReadWhere);
    ReadDns(family, settings, adapter);
}

void ReadWiFi(const DOMElement& element, Interface& adapter) {
    // EnableWiFi creates the wireless part only if it is missing, so GetWiFi has an object to
    // return for the dereference below.
    adapter.EnableWiFi(true);
    WiFiAdapter& wifi = *adapter.GetWiFi();
    wifi.SetSsid(element.GetAttribute(L"ssid"));
    wifi.SetConnect(ReadConnectMode(element));
    // powerOn defaults to on: an empty value counts as on; otherwise the attribute's boolean value
    // decides.
    wifi.SetPowerOn(element.GetAttribute(L"powerOn").empty() || element.GetAttributeAsBoolean(L"powerOn"));
}

void ReadMbn(const DOMElement& element, Interface& adapter) {
    adapter.EnableMbn(true);
    MbnAdapter& mbn = *adapter.GetMbn();
    // The profile XML is the element's text content. The profile name comes from an attribute.
    mbn.SetProfileXml(element.GetText());
    mbn.SetProfile(element.GetAttribute(L"profile"));
    mbn.SetConnect(ReadConnectMode(element));
}

void ReadInterface(const DOMElement& element, Interface& adapter) {
    // A disabled adapter keeps only its status and its children are ignored. This matches
    // WriteInterface, which writes nothing below a disabled Interface.
    adapter.SetEnabled(element.GetAttributeAsBoolean(L"status"));
    if (!adapter.GetEnabled()) {
        return;
    }
    const DOMElement wifi = FindChild(element, L"WiFi");
    if (!wifi.IsNull()) {
        ReadWiFi(wifi, adapter);
    }
    const DOMElement mbn = FindChild(element, L"Mbn");
    if (!mbn.IsNull()) {
        ReadMbn(mbn, adapter);
    }
    const DOMElement ipv6 = FindChild(element, L"IPv6");
    // A missing family element disables that family, dropping any settings the adapter held for
    // it.
    adapter.EnableIPv6(!ipv6.IsNull());
    if (!ipv6.IsNull()) {
        ReadFamily(ipv6, *adapter.GetIPv6(), adapter, kIpv6GatewayPrefix);
    }
    const DOMElement ipv4 = FindChild(element, L"IPv4");
    adapter.EnableIPv4(!ipv4.IsNull());
    if (!ipv4.IsNull()) {
        ReadFamily(ipv4, *adapter.GetIPv4(), adapter, kIpv4GatewayMask);
        // WINS is read after the IPv4 family, and only when an IPv4 element exists.
        ReadWins(ipv4, adapter);
    }
}

void ReadGlobalSettings(const DOMElement& section, NetworkInterfaceWorker& worker, const NetworkServices& services) {
    // The parts shared with the older readers come first. WinHTTP is optional; without it the
    // worker's WinHTTP settings are left as they were.
    ReadEntriesAndResolver(section, worker, services, kReadWhere);
    const DOMElement winHttp = FindChild(section, L"WinHTTP");
    if (!winHttp.IsNull()) {
        worker.SetWinHttpSettings(winHttp.GetAttributeAsBinary(L"settings"));
    }
}

// ---- writing -------------------------------------------------------------

void WriteServers(DOMDocument& document, DOMElement& container, const std::vector<AddressEntry>& servers) {
    for (const AddressEntry& server : servers) {
        AppendElement(document, container, L"Server").SetAttribute(L"ipAddress", server.ipAddress);
    }
}

void WriteAddresses(DOMDocument& document, DOMElement& container, const std::vector<AddressEntry>& addresses) {
    for (const AddressEntry& address : addresses) {
        DOMElement element = AppendElement(document, container, L"IPAddress");
        // Addresses are written without a metric; only gateways carry one.
        SetAttributes(element, {{L"ipAddress", address.ipAddress}, {L"subnetMask", address.subnetMask}});
    }
}

// IPv4 DHCP carries no addresses; IPv6 DHCP keeps the addresses it had.
void WriteFamily(DOMDocument& document, DOMElement& parent, const wchar_t* name, const IPSettings& settings,
                 const Interface& adapter, bool ipv4) {
    DOMElement family = AppendElement(document, parent, name);
    family.SetAttribute(L"Connectivity", settings.connectivity);
    if (settings.dhcp != 0) {
        DOMElement dhcp = AppendElement(document, family, L"DHCP");
        if (!ipv4) {
            WriteAddresses(document, dhcp, settings.addresses);
        }
    } else {
        DOMElement fixed = AppendElement(document, family, L"Static");
        WriteAddresses(document, fixed, settings.addresses);
    }
    // DefaultGateway, DNS and DNSServer are written even when empty, because ReadFamily and
    // ReadDns demand DefaultGateway and DNSServer when reading.
    DOMElement gateways = AppendElement(document, family, L"DefaultGateway");
    for (const AddressEntry& gateway : settings.gateways) {
        DOMElement element = AppendElement(document, gateways, L"Gateway");
        element.SetAttribute(L"ipAddress", gateway.ipAddress);
        element.SetAttributeAsInteger(L"metric", gateway.metric);
    }
    DOMElement dns = AppendElement(document, family, L"DNS");
    dns.SetAttribute(L"domain", adapter.GetDnsDomain());
    DOMElement dnsServers = AppendElement(document, dns, L"DNSServer");
    WriteServers(document, dnsServers, settings.dnsServers);
    // DynamicDNS is written only when both values are known (1 or 2). A 0 from Reset leaves the
    // element out, and the reader then leaves both values unchanged. Example: enabled 1 and
    // register 2 give enabled true and registAdapterDomainName false.
    if (adapter.GetDynamicDnsEnabled() != 0 && adapter.GetRegisterAdapterName() != 0) {
        DOMElement dynamicDns = AppendElement(document, dns, L"DynamicDNS");
        dynamicDns.SetAttributeAsBoolean(L"enabled", adapter.GetDynamicDnsEnabled() == 1);
        dynamicDns.SetAttributeAsBoolean(L"registAdapterDomainName", adapter.GetRegisterAdapterName() == 1);
    }
    // The WINS element is written only for IPv4, and it is written even when the adapter has no
    // WINS servers.
    if (ipv4) {
        DOMElement wins = AppendElement(document, family, L"WINS");
        wins.SetAttribute(L"tcpipNetbiosOption", adapter.GetTcpipNetbiosOption());
        DOMElement winsServers = AppendElement(document, wins, L"WINSServer");
        WriteServers(document, winsServers, adapter.GetWinsServers());
    }
}

void WriteInterface(DOMDocument& document, DOMElement& section, const Interface& adapter) {
    DOMElement element = AppendElement(document, section, L"Interface");
    SetAttributes(element, {{L"id", adapter.GetId()}, {L"name", adapter.GetName()}});
    element.SetAttributeAsBoolean(L"status", adapter.GetEnabled());
    if (!adapter.GetEnabled()) {
        return;
    }
    // The two wireless parts are checked in turn with else-if: an adapter holding both writes only
    // its WiFi element.
    if (const WiFiAdapter* wifi = adapter.GetWiFi()) {
        DOMElement wireless = AppendElement(document, element, L"WiFi");
        SetAttributes(wireless, {{L"ssid", wifi->GetSsid()}, {L"connect", ConnectText(wifi->GetConnect())}});
        wireless.SetAttributeAsBoolean(L"powerOn", wifi->GetPowerOn());
    } else if (const MbnAdapter* mbn = adapter.GetMbn()) {
        DOMElement broadband = AppendElement(document, element, L"Mbn");
        SetAttributes(broadband, {{L"profile", mbn->GetProfile()}, {L"connect", ConnectText(mbn->GetConnect())}});
        broadband.SetText(mbn->GetProfileXml());
    }
    if (const IPSettings* ipv4 = adapter.GetIPv4()) {
        WriteFamily(document, element, L"IPv4", *ipv4, adapter, true);
    }
    if (const IPSettings* ipv6 = adapter.GetIPv6()) {
        WriteFamily(document, element, L"IPv6", *ipv6, adapter, false);
    }
}

void WriteGlobalSettings(DOMDocument& document, DOMElement& section, const NetworkInterfaceWorker& worker) {
    // connect is written true when GetConnect() is 0. This is the inverse of the mapping
    // ReadEntriesAndResolver applies, so the value survives a round trip.
    for (const RasEntry& entry : worker.GetRasEntries()) {
        DOMElement element = AppendElement(document, section, L"RasEntry");
        SetAttributes(element, {{L"name", entry.GetName()}, {L"type", entry.GetType()}});
        element.SetAttributeAsBoolean(L"connect", entry.GetConnect() == 0);
        element.SetText(entry.GetPhoneBookText());
    }
    // NetBT and NameResolver with its DomainSuffix are always written. The reader requires
    // DomainSuffix whenever NameResolver is present.
    DOMElement netBt = AppendElement(document, section, L"NetBT");
    netBt.SetAttributeAsBoolean(L"enableDNS", worker.GetEnableDns());
    netBt.SetAttributeAsBoolean(L"enableLmHosts", worker.GetEnableLmHosts());
    netBt.SetAttributeAsBoolean(L"enableProxy", worker.GetEnableProxy());
    netBt.SetAttribute(L"scopeId", worker.GetScopeId());
    DOMElement resolver = AppendElement(document, section, L"NameResolver");
    DOMElement suffixes = AppendElement(document, resolver, L"DomainSuffix");
    for (const std::wstring& suffix : worker.GetSearchList()) {
        AppendElement(document, suffixes, L"Suffix").SetAttribute(L"value", suffix);
    }
    const ByteBuffer winHttp = worker.GetWinHttpSettings();
    // An empty WinHTTP buffer writes no element, and on reading the worker's value is then left
    // untouched.
    if (!winHttp.IsEmpty()) {
        AppendElement(document, section, L"WinHTTP").SetAttributeAsBinary(L"settings", winHttp);
    }
}

}  // namespace

std::unique_ptr<NetworkInterfaceWorker> ReadNetworkInterfaceSection12(const DOMElement& section,
                                                                      const NetworkServices& services) {
    // Adapters are read before the global settings. ReadInterfaces calls ReadInterface only for
    // adapters that AddInterface finds on this PC.
    auto worker = std::make_unique<NetworkInterfaceWorker>(services);
    ReadInterfaces(section, *worker, ReadInterface);
    ReadGlobalSettings(section, *worker, services);
    return worker;
}

DOMElement WriteNetworkInterfaceSection(DOMDocument& document, const NetworkInterfaceWorker& worker) {
    DOMElement section = document.CreateElement(L"NetworkInterface");
    // Interface elements follow the worker's adapter order, and the global settings are appended
    // after all of them.
    for (const std::unique_ptr<Interface>& adapter : worker.GetInterfaces()) {
        WriteInterface(document, section, *adapter);
    }
    WriteGlobalSettings(document, section, worker);
    return section;
}

}  // namespace velostra::core
