/*
 * Reads the IPv4-only network-interface sections of versions 1.0 and 1.1 into a
 * NetworkInterfaceWorker. Both entry points let ReadInterfaces walk the adapters and call a reader
 * for each one. The 1.0 reader also sets machine-wide values, so it reaches the worker through a
 * lambda. The 1.1 reader is passed directly, and ReadEntriesAndResolver reads the machine-wide
 * part afterwards. Gateways get one fixed mask, and empty gateway and server addresses are kept.
 */
#include "core/config/LegacyNetworkInterfaceSection.h"

#include "core/config/ConfigElements.h"
#include "core/config/NetworkSectionReading.h"
#include "core/network/Interface.h"
#include "core/network/NetworkInterfaceWorker.h"

namespace velostra::core {

using namespace ConfigElements;
using namespace NetworkSectionReading;

namespace {

// These names are handed to RequireChild and the shared readers to say which loader method was
// reading.
const wchar_t kWhere10[] = L"ConfigurationLoader_10::LoadNetworkInterface";
const wchar_t kWhere11[] = L"ConfigurationLoader_11::LoadNetworkInterface";
// The one mask that ReadGateways gets for every gateway in these versions.
const wchar_t kGatewayMask[] = L"255.255.255.255";

// DHCP empties the address list; Static (read after it) makes the record
// static with its addresses, taken as written.
void ReadAddresses(const DOMElement& element, IPSettings& ipv4) {
    // When both DHCP and Static are present, Static wins because it is read second. Its addresses
    // go into the list the DHCP step has just emptied.
    if (!FindChild(element, L"DHCP").IsNull()) {
        ipv4.dhcp = 1;
        ipv4.addresses.clear();
    }
    const DOMElement fixed = FindChild(element, L"Static");
    if (!fixed.IsNull()) {
        ipv4.dhcp = 0;
        for (const DOMElement& address : FindChildren(fixed, L"IPAddress")) {
            // Each address is appended. Without a DHCP element, it is added to whatever the record
            // already held.
            ipv4.addresses.emplace_back(address.GetAttribute(L"ipAddress"), address.GetAttribute(L"subnetMask"), 0);
        }
    }
}

// Old files kept every gateway and server as written, empty addresses too.
constexpr bool kKeepEmpty = true;

void ReadInterface10(const DOMElement& element, Interface& adapter, NetworkInterfaceWorker& worker) {
    // Version 1.0 stores no status, so every adapter is enabled with IPv4 on.
    adapter.SetEnabled(true);
    adapter.EnableIPv4(true);
    IPSettings& ipv4 = *adapter.GetIPv4();
    ReadAddresses(element, ipv4);
    const DOMElement fixed = FindChild(element, L"Static");
    if (!fixed.IsNull()) {
        // In 1.0, DefaultGateway is required only inside Static.
        ReadGateways(RequireChild(fixed, L"DefaultGateway", kWhere10), ipv4, kGatewayMask, kKeepEmpty, kWhere10);
    }
    const DOMElement dns = FindChild(element, L"DNS");
    if (!dns.IsNull()) {
        adapter.SetDnsDomain(dns.GetAttribute(L"domain"));
        const DOMElement servers = FindChild(dns, L"DNSServer");
        if (!servers.IsNull()) {
            ReadServers(servers, ipv4.dnsServers, kKeepEmpty);
        }
        // The machine-wide search list came with each adapter; the first one
        // that has suffixes supplies it.
        if (worker.GetSearchList().empty()) {
            // DomainSuffix becomes required only while the search list is still empty. Later
            // adapters are not checked for it.
            for (const DOMElement& suffix : FindChildren(RequireChild(dns, L"DomainSuffix", kWhere10), L"Suffix")) {
                worker.GetSearchList().push_back(suffix.GetAttribute(L"value"));
            }
        }
    }
    const DOMElement wins = FindChild(element, L"WINS");
    if (!wins.IsNull()) {
        adapter.SetTcpipNetbiosOption(wins.GetAttribute(L"tcpipNetbiosOption"));
        // These switches are worker-wide, so each adapter with a WINS element overwrites them and
        // the last one is kept.
        worker.SetEnableDns(wins.GetAttributeAsBoolean(L"winsResolution"));
        worker.SetEnableLmHosts(wins.GetAttributeAsBoolean(L"lmhostsLookUp"));
        ReadServers(wins, adapter.GetWinsServers(), kKeepEmpty);
    }
}

void ReadInterface11(const DOMElement& element, Interface& adapter) {
    // A disabled adapter returns before IPv4 is enabled, so none of its addresses, gateways or
    // servers are read.
    adapter.SetEnabled(element.GetAttributeAsBoolean(L"status"));
    if (!adapter.GetEnabled()) {
        return;
    }
    adapter.EnableIPv4(true);
    IPSettings& ipv4 = *adapter.GetIPv4();
    ReadAddresses(element, ipv4);
    // Unlike 1.0, every enabled adapter must have DefaultGateway, DHCP ones included.
    ReadGateways(RequireChild(element, L"DefaultGateway", kWhere11), ipv4, kGatewayMask, kKeepEmpty, kWhere11);
    const DOMElement dns = FindChild(element, L"DNS");
    if (!dns.IsNull()) {
        adapter.SetDnsDomain(dns.GetAttribute(L"domain"));
        // Once DNS is present, DNSServer is required. The dynamic-DNS settings are then read from
        // the same element.
        ReadServers(RequireChild(dns, L"DNSServer", kWhere11), ipv4.dnsServers, kKeepEmpty);
        ReadDynamicDns(dns, adapter);
    }
    const DOMElement wins = FindChild(element, L"WINS");
    if (!wins.IsNull()) {
        adapter.SetTcpipNetbiosOption(wins.GetAttribute(L"tcpipNetbiosOption"));
        // In 1.1 the WINS servers sit in a required WINSServer child, not directly in WINS.
        ReadServers(RequireChild(wins, L"WINSServer", kWhere11), adapter.GetWinsServers(), kKeepEmpty);
    }
}

}  // namespace

std::unique_ptr<NetworkInterfaceWorker> ReadNetworkInterfaceSection10(const DOMElement& section,
                                                                      const NetworkServices& services) {
    auto worker = std::make_unique<NetworkInterfaceWorker>(services);
    NetworkInterfaceWorker& target = *worker;
    // The lambda captures the worker by reference so the 1.0 reader can write the search list and
    // switches. The worker is alive for the whole call.
    ReadInterfaces(section, target, [&target](const DOMElement& element, Interface& adapter) {
        ReadInterface10(element, adapter, target);
    });
    return worker;
}

std::unique_ptr<NetworkInterfaceWorker> ReadNetworkInterfaceSection11(const DOMElement& section,
                                                                      const NetworkServices& services) {
    auto worker = std::make_unique<NetworkInterfaceWorker>(services);
    ReadInterfaces(section, *worker, ReadInterface11);
    // After the adapters, the section-level values are read with the services.
    ReadEntriesAndResolver(section, *worker, services, kWhere11);
    return worker;
}

}  // namespace velostra::core
