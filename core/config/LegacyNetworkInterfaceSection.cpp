#include "core/config/LegacyNetworkInterfaceSection.h"

#include "core/config/ConfigElements.h"
#include "core/network/Interface.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/network/RasEntry.h"

namespace velostra::core {

using namespace ConfigElements;

namespace {

const wchar_t kWhere10[] = L"ConfigurationLoader_10::LoadNetworkInterface";
const wchar_t kWhere11[] = L"ConfigurationLoader_11::LoadNetworkInterface";
const wchar_t kGatewayMask[] = L"255.255.255.255";

// DHCP empties the address list; Static (read after it) makes the record
// static with its addresses, taken as written.
void ReadAddresses(const DOMElement& element, IPSettings& ipv4) {
    if (!FindChild(element, L"DHCP").IsNull()) {
        ipv4.dhcp = 1;
        ipv4.addresses.clear();
    }
    const DOMElement fixed = FindChild(element, L"Static");
    if (!fixed.IsNull()) {
        ipv4.dhcp = 0;
        for (const DOMElement& address : FindChildren(fixed, L"IPAddress")) {
            ipv4.addresses.emplace_back(address.GetAttribute(L"ipAddress"), address.GetAttribute(L"subnetMask"), 0);
        }
    }
}

void ReadGateways(const DOMElement& container, IPSettings& ipv4, const wchar_t* where) {
    for (const DOMElement& gateway : FindChildren(container, L"Gateway")) {
        ipv4.gateways.emplace_back(gateway.GetAttribute(L"ipAddress"), kGatewayMask,
                                   ReadInteger(gateway, L"metric", where));
    }
}

void ReadServers(const DOMElement& container, std::vector<AddressEntry>& servers) {
    for (const DOMElement& server : FindChildren(container, L"Server")) {
        servers.emplace_back(server.GetAttribute(L"ipAddress"));
    }
}

void ReadInterface10(const DOMElement& element, Interface& adapter, NetworkInterfaceWorker& worker) {
    adapter.SetEnabled(true);
    adapter.EnableIPv4(true);
    IPSettings& ipv4 = *adapter.GetIPv4();
    ReadAddresses(element, ipv4);
    const DOMElement fixed = FindChild(element, L"Static");
    if (!fixed.IsNull()) {
        ReadGateways(RequireChild(fixed, L"DefaultGateway", kWhere10), ipv4, kWhere10);
    }
    const DOMElement dns = FindChild(element, L"DNS");
    if (!dns.IsNull()) {
        adapter.SetDnsDomain(dns.GetAttribute(L"domain"));
        const DOMElement servers = FindChild(dns, L"DNSServer");
        if (!servers.IsNull()) {
            ReadServers(servers, ipv4.dnsServers);
        }
        // The machine-wide search list came with each adapter; the first one
        // that has suffixes supplies it.
        if (worker.GetSearchList().empty()) {
            for (const DOMElement& suffix : FindChildren(RequireChild(dns, L"DomainSuffix", kWhere10), L"Suffix")) {
                worker.GetSearchList().push_back(suffix.GetAttribute(L"value"));
            }
        }
    }
    const DOMElement wins = FindChild(element, L"WINS");
    if (!wins.IsNull()) {
        adapter.SetTcpipNetbiosOption(wins.GetAttribute(L"tcpipNetbiosOption"));
        worker.SetEnableDns(wins.GetAttributeAsBoolean(L"winsResolution"));
        worker.SetEnableLmHosts(wins.GetAttributeAsBoolean(L"lmhostsLookUp"));
        ReadServers(wins, adapter.GetWinsServers());
    }
}

void ReadInterface11(const DOMElement& element, Interface& adapter) {
    adapter.SetEnabled(element.GetAttributeAsBoolean(L"status"));
    if (!adapter.GetEnabled()) {
        return;
    }
    adapter.EnableIPv4(true);
    IPSettings& ipv4 = *adapter.GetIPv4();
    ReadAddresses(element, ipv4);
    ReadGateways(RequireChild(element, L"DefaultGateway", kWhere11), ipv4, kWhere11);
    const DOMElement dns = FindChild(element, L"DNS");
    if (!dns.IsNull()) {
        adapter.SetDnsDomain(dns.GetAttribute(L"domain"));
        ReadServers(RequireChild(dns, L"DNSServer", kWhere11), ipv4.dnsServers);
        const DOMElement dynamicDns = FindChild(dns, L"DynamicDNS");
        if (!dynamicDns.IsNull()) {
            adapter.SetDynamicDnsEnabled(dynamicDns.GetAttributeAsBoolean(L"enabled") ? 1 : 2);
            adapter.SetRegisterAdapterName(dynamicDns.GetAttributeAsBoolean(L"registAdapterDomainName") ? 1 : 2);
        }
    }
    const DOMElement wins = FindChild(element, L"WINS");
    if (!wins.IsNull()) {
        adapter.SetTcpipNetbiosOption(wins.GetAttribute(L"tcpipNetbiosOption"));
        ReadServers(RequireChild(wins, L"WINSServer", kWhere11), adapter.GetWinsServers());
    }
}

// Dial-up entries, NetBIOS values and the search list, stored after the
// adapters since 1.1.
void ReadGlobalSettings11(const DOMElement& section, NetworkInterfaceWorker& worker,
                          const NetworkServices& services) {
    for (const DOMElement& element : FindChildren(section, L"RasEntry")) {
        RasEntry entry(element.GetAttribute(L"name"), element.GetAttribute(L"type"), services.ras);
        entry.SetConnect(element.GetAttributeAsBoolean(L"connect") ? 0 : 1);
        entry.SetPhoneBookEntry(element.GetText());
        worker.GetRasEntries().push_back(entry);
    }
    const DOMElement netBt = FindChild(section, L"NetBT");
    if (!netBt.IsNull()) {
        worker.SetEnableDns(netBt.GetAttributeAsBoolean(L"enableDNS"));
        worker.SetEnableLmHosts(netBt.GetAttributeAsBoolean(L"enableLmHosts"));
        worker.SetEnableProxy(netBt.GetAttributeAsBoolean(L"enableProxy"));
        worker.SetScopeId(netBt.GetAttribute(L"scopeId"));
    }
    const DOMElement resolver = FindChild(section, L"NameResolver");
    if (!resolver.IsNull()) {
        for (const DOMElement& suffix : FindChildren(RequireChild(resolver, L"DomainSuffix", kWhere11), L"Suffix")) {
            worker.GetSearchList().push_back(suffix.GetAttribute(L"value"));
        }
    }
}

}  // namespace

std::unique_ptr<NetworkInterfaceWorker> ReadNetworkInterfaceSection10(const DOMElement& section,
                                                                      const NetworkServices& services) {
    auto worker = std::make_unique<NetworkInterfaceWorker>(services);
    for (const DOMElement& element : FindChildren(section, L"Interface")) {
        Interface* adapter = worker->AddInterface(element.GetAttribute(L"id"));
        if (adapter != nullptr) {
            ReadInterface10(element, *adapter, *worker);
        }
    }
    return worker;
}

std::unique_ptr<NetworkInterfaceWorker> ReadNetworkInterfaceSection11(const DOMElement& section,
                                                                      const NetworkServices& services) {
    auto worker = std::make_unique<NetworkInterfaceWorker>(services);
    for (const DOMElement& element : FindChildren(section, L"Interface")) {
        Interface* adapter = worker->AddInterface(element.GetAttribute(L"id"));
        if (adapter != nullptr) {
            ReadInterface11(element, *adapter);
        }
    }
    ReadGlobalSettings11(section, *worker, services);
    return worker;
}

}  // namespace velostra::core
