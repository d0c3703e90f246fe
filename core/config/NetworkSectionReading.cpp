/*
 * Shared reading steps that each version's NetworkInterface reader uses to fill a
 * NetworkInterfaceWorker from DOM elements. The list readers append to the vectors they are given
 * rather than replacing them. ReadDynamicDns and the NetBT step overwrite values only when their
 * element is present.
 */
#include "core/config/NetworkSectionReading.h"

#include "core/config/ConfigElements.h"
#include "core/network/Interface.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/network/RasEntry.h"

namespace velostra::core::NetworkSectionReading {

using namespace ConfigElements;

void ReadInterfaces(const DOMElement& section, NetworkInterfaceWorker& worker,
                    const std::function<void(const DOMElement&, Interface&)>& read) {
    for (const DOMElement& element : FindChildren(section, L"Interface")) {
        // AddInterface gives null for an id that matches no adapter here. Such an element is
        // skipped, and read is never called for it.
        Interface* adapter = worker.AddInterface(element.GetAttribute(L"id"));
        if (adapter != nullptr) {
            read(element, *adapter);
        }
    }
}

void ReadServers(const DOMElement& container, std::vector<AddressEntry>& servers, bool keepEmpty) {
    for (const DOMElement& server : FindChildren(container, L"Server")) {
        const std::wstring address = server.GetAttribute(L"ipAddress");
        // With keepEmpty true, a Server with an empty ipAddress becomes an empty AddressEntry;
        // with false it is dropped.
        if (keepEmpty || !address.empty()) {
            servers.emplace_back(address);
        }
    }
}

void ReadGateways(const DOMElement& container, IPSettings& settings, const wchar_t* mask, bool keepEmpty,
                  const wchar_t* where) {
    for (const DOMElement& gateway : FindChildren(container, L"Gateway")) {
        const std::wstring address = gateway.GetAttribute(L"ipAddress");
        if (keepEmpty || !address.empty()) {
            // Each gateway gets the mask the caller passes for its family. The metric comes from
            // the element and is read through ReadInteger with where, which identifies the reader.
            settings.gateways.emplace_back(address, mask, ReadInteger(gateway, L"metric", where));
        }
    }
}

void ReadDynamicDns(const DOMElement& dns, Interface& adapter) {
    const DOMElement dynamicDns = FindChild(dns, L"DynamicDNS");
    if (!dynamicDns.IsNull()) {
        // False is stored as 2, not 0. The value 0 is what Reset gives, and for 0 WriteTcpipKey
        // writes nothing to the registry.
        adapter.SetDynamicDnsEnabled(dynamicDns.GetAttributeAsBoolean(L"enabled") ? 1 : 2);
        adapter.SetRegisterAdapterName(dynamicDns.GetAttributeAsBoolean(L"registAdapterDomainName") ? 1 : 2);
    }
}

void ReadEntriesAndResolver(const DOMElement& section, NetworkInterfaceWorker& worker,
                            const NetworkServices& services, const wchar_t* where) {
    for (const DOMElement& element : FindChildren(section, L"RasEntry")) {
        RasEntry entry(element.GetAttribute(L"name"), element.GetAttribute(L"type"), services.ras);
        // connect TRUE is stored as 0 and anything else as 1. WriteGlobalSettings writes connect
        // as GetConnect() == 0, so a round trip keeps the value.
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
        // DomainSuffix is demanded only when NameResolver exists. Suffixes are appended in file
        // order, and empty values are kept.
        for (const DOMElement& suffix : FindChildren(RequireChild(resolver, L"DomainSuffix", where), L"Suffix")) {
            worker.GetSearchList().push_back(suffix.GetAttribute(L"value"));
        }
    }
}

}  // namespace velostra::core::NetworkSectionReading
