/*
 * Keeps agent.xml in the configuration root. It holds one Configuration entry per configuration
 * name, each a snapshot of the adapters, their Wi-Fi or mobile-broadband connection, their default
 * gateways with MAC addresses, and the RAS entries, plus a currentConfiguration attribute. The
 * parsed document is cached and parsed again when the file's write time differs from the one seen
 * at the last parse. UpdateAutoMapping builds an entry from a NetworkInterfaceWorker, replaces a
 * same-named one and saves. DeleteAutoMapping removes an entry and clears the current name when it
 * matches.
 */
#include "core/config/AutoMappingDocument.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <shlwapi.h>

#include "core/config/ConfigElements.h"
#include "core/network/IPAddress.h"
#include "core/network/Interface.h"
#include "core/network/MbnAdapter.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/network/RasEntry.h"
#include "core/network/WiFiAdapter.h"
#include "foundation/Exception.h"
#include "foundation/Guid.h"
#include "foundation/VelostraProfile.h"

namespace velostra::core {

namespace {

using ConfigElements::AppendElement;

// Kept in the configuration root, not in any one configuration's folder.
const wchar_t kFileName[] = L"agent.xml";
// Written when no agent.xml exists yet: an empty AutoMapping for entries to join.
const wchar_t kDefaultDocument[] = L"<VelostraAgent version='1.0'><AutoMapping/></VelostraAgent>";
const wchar_t kUpdateWhere[] = L"AutoMappingDocument::UpdateAutoMapping";
const wchar_t kDeleteWhere[] = L"AutoMappingDocument::DeleteAutoMapping";

// The first entry of that name. The name is compared as it is and never put
// into an XPath, so apostrophes and quotes in it change nothing.
DOMElement FindEntry(const DOMElement& autoMapping, const std::wstring& name) {
    for (const DOMElement& entry : autoMapping.SelectNodes(L"Configuration")) {
        if (entry.GetAttribute(L"name") == name) {
            return entry;
        }
    }
    return DOMElement();
}

// The Wi-Fi network or mobile-broadband profile the adapter is connected
// with right now; nothing when it is not connected or is neither.
void AppendWirelessConnection(DOMDocument& document, DOMElement& element, Interface& adapter,
                              const NetworkServices& services) {
    const InterfaceType type = adapter.GetInterfaceType();
    if (type == InterfaceType_WiFi) {
        WiFiAdapter wifi(Guid::Parse(adapter.GetId()), adapter.GetName(), services.wlan, services.radio);
        wifi.LoadSystemConfiguration();
        if (!wifi.GetSsid().empty()) {
            AppendElement(document, element, L"WiFi").SetAttribute(L"ssid", wifi.GetSsid());
        }
    } else if (type == InterfaceType_MobileBroadband) {
        MbnAdapter mbn(Guid::Parse(adapter.GetId()), services.mbn);
        mbn.LoadSystemConfiguration();
        if (!mbn.GetProfile().empty()) {
            AppendElement(document, element, L"Mbn").SetAttribute(L"profile", mbn.GetProfile());
        }
    }
}

void AppendGateway(DOMDocument& document, DOMElement& container, Interface& adapter, int family,
                   const std::wstring& address) {
    // The MAC is resolved now for the address's family, so the entry records the gateway's
    // hardware address as well as its IP address.
    DOMElement gateway = AppendElement(document, container, L"Gateway");
    gateway.SetAttribute(L"ipAddress", address);
    gateway.SetAttribute(L"macAddress", adapter.ResolveMacAddress(family, address));
}

// The next hops of the adapter's lasting default routes, in table order.
void AppendDefaultGateways(DOMDocument& document, DOMElement& element, Interface& adapter,
                           const MIB_IPFORWARD_TABLE2* routes) {
    // Both families get their DefaultGateway element even when no route matches, so the entry
    // keeps the same shape.
    DOMElement ipv4Family = AppendElement(document, element, L"IPv4");
    DOMElement ipv4 = AppendElement(document, ipv4Family, L"DefaultGateway");
    DOMElement ipv6Family = AppendElement(document, element, L"IPv6");
    DOMElement ipv6 = AppendElement(document, ipv6Family, L"DefaultGateway");
    // A null routing table leaves both lists empty instead of failing.
    for (ULONG i = 0; routes != nullptr && i < routes->NumEntries; ++i) {
        const MIB_IPFORWARD_ROW2& row = routes->Table[i];
        // Skips routes of other adapters, routes that are not default (a default route has prefix
        // length 0), and routes whose Immortal flag is not 1.
        if (static_cast<int>(row.InterfaceIndex) != adapter.GetIndex() || row.DestinationPrefix.PrefixLength != 0 ||
            row.Immortal != 1) {
            continue;
        }
        if (row.NextHop.si_family == AF_INET) {
            AppendGateway(document, ipv4, adapter, AF_INET,
                          IPAddress::ConvertToIpv4String(row.NextHop.Ipv4.sin_addr.S_un.S_addr));
        } else if (row.NextHop.si_family == AF_INET6) {
            AppendGateway(document, ipv6, adapter, AF_INET6, IPAddress::ConvertToIpv6String(row.NextHop.Ipv6.sin6_addr));
        }
    }
}

// The whole entry, built before the document is touched: a failure while
// reading the live network leaves the cached document as it was.
DOMElement BuildEntry(DOMDocument& document, const std::wstring& name, NetworkInterfaceWorker& worker) {
    // The entry is created but not attached; UpdateAutoMapping attaches it only once it is
    // complete.
    DOMElement entry = document.CreateElement(L"Configuration");
    entry.SetAttribute(L"name", name);
    DOMElement network = AppendElement(document, entry, L"NetworkInterface");
    // The routing table is read once and shared by every adapter's gateway scan.
    const MIB_IPFORWARD_TABLE2* routes = worker.GetSystemRoutingTable(false);
    for (const std::unique_ptr<Interface>& adapter : worker.GetInterfaces()) {
        DOMElement element = AppendElement(document, network, L"Interface");
        element.SetAttribute(L"id", adapter->GetId());
        // A disabled adapter is recorded with its id and status only.
        element.SetAttributeAsBoolean(L"status", adapter->GetEnabled());
        if (!adapter->GetEnabled()) {
            continue;
        }
        AppendWirelessConnection(document, element, *adapter, worker.GetServices());
        AppendDefaultGateways(document, element, *adapter, routes);
    }
    for (const RasEntry& ras : worker.GetRasEntries()) {
        DOMElement element = AppendElement(document, network, L"RasEntry");
        ConfigElements::SetAttributes(element, {{L"name", ras.GetName()}, {L"type", ras.GetType()}});
        // connect is written as true when GetConnect returns 0.
        element.SetAttributeAsBoolean(L"connect", ras.GetConnect() == 0);
    }
    return entry;
}

// Answers false when the attributes cannot be read; time is then left as it was.
bool ReadWriteTime(const std::wstring& path, FILETIME& time) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    time = data.ftLastWriteTime;
    return true;
}

}  // namespace

AutoMappingDocument::AutoMappingDocument() = default;

DOMElement AutoMappingDocument::FindAutoMapping(const DOMDocument& document, const wchar_t* where) {
    // This is the first AutoMapping that is a direct child of a VelostraAgent element anywhere in
    // the document. The exception names the caller through where.
    DOMElement autoMapping = document.SelectSingleNode(L"//VelostraAgent/AutoMapping");
    if (autoMapping.IsNull()) {
        throw InvalidFormatException(where, L"Not Found <AutoMapping> in <VelostraAgent>");
    }
    return autoMapping;
}

AutoMappingDocument::~AutoMappingDocument() = default;

std::wstring AutoMappingDocument::GetFilePath() { return VelostraProfile::GetConfigRootPath(kFileName); }

// Drops the cached parse, so the next Load parses the file again whatever its write time.
void AutoMappingDocument::Forget() {
    document_.reset();
    parsedFromFile_ = false;
}

DOMDocument* AutoMappingDocument::Load() {
    const std::wstring path = GetFilePath();
    // With no file, Load answers null and leaves the cache as it is; UpdateAutoMapping then
    // creates the default document.
    if (!::PathFileExistsW(path.c_str())) {
        return nullptr;
    }
    FILETIME time{};
    // Parses when nothing has come from the file yet or the write time changed. When the write
    // time cannot be read, the cache is answered as it is, which may be null.
    if (ReadWriteTime(path, time) &&
        (!parsedFromFile_ || time.dwLowDateTime != writeTime_.dwLowDateTime ||
         time.dwHighDateTime != writeTime_.dwHighDateTime)) {
        // A file that does not parse leaves nothing cached, so the next Load
        // tries again and nothing can save an empty document over the file.
        Forget();
        auto fresh = std::make_unique<DOMDocument>();
        fresh->Load(path);
        document_ = std::move(fresh);
        parsedFromFile_ = true;
        writeTime_ = time;
    }
    return document_.get();
}

// parsedFromFile_ stays false here, so once this document is saved the next Load parses the file
// rather than trusting the cache.
DOMDocument* AutoMappingDocument::CreateDefault() {
    Forget();
    auto fresh = std::make_unique<DOMDocument>();
    fresh->LoadXML(kDefaultDocument);
    document_ = std::move(fresh);
    return document_.get();
}

// The write time is not recorded on save, so the next Load compares the file's new time against
// the one from the last parse.
void AutoMappingDocument::Save() {
    // There is nothing to save before a Load or CreateDefault has produced a document.
    if (!document_) {
        throw NotFoundException(L"AutoMappingDocument::Save", GetFilePath());
    }
    try {
        document_->Save(GetFilePath());
    } catch (...) {
        // The cached copy holds changes the file does not: parse the file again
        // next time rather than carry them into a later write.
        Forget();
        throw;
    }
}

void AutoMappingDocument::UpdateAutoMapping(const std::wstring& configurationName, NetworkInterfaceWorker* worker) {
    if (worker == nullptr) {
        // A null worker throws with E_POINTER before the file is read.
        throw RuntimeException(kUpdateWhere, L"NetworkInterfaceWorker", static_cast<std::uint32_t>(E_POINTER));
    }
    DOMDocument* document = Load();
    if (document == nullptr) {
        // A missing file starts from the default document, and the Save below creates agent.xml.
        document = CreateDefault();
    }
    DOMElement autoMapping = FindAutoMapping(*document, kUpdateWhere);
    DOMElement entry = BuildEntry(*document, configurationName, *worker);

    autoMapping.SetAttribute(L"currentConfiguration", configurationName);
    // Only the first same-named entry is replaced, because FindEntry stops at the first match.
    DOMElement previous = FindEntry(autoMapping, configurationName);
    if (!previous.IsNull()) {
        autoMapping.RemoveChild(previous);
    }
    // The new entry goes last. For example, updating Office among Home, Office, Lab leaves Home,
    // Lab, Office, with currentConfiguration set to Office.
    autoMapping.AppendChild(entry);
    Save();
}

void AutoMappingDocument::DeleteAutoMapping(const std::wstring& configurationName) {
    DOMDocument* document = Load();
    // With no file there is nothing to delete, and no file is created.
    if (document == nullptr) {
        return;
    }
    DOMElement autoMapping = FindAutoMapping(*document, kDeleteWhere);
    bool changed = false;
    // The current name is cleared only when it matches, so a different current configuration stays
    // in place.
    if (autoMapping.GetAttribute(L"currentConfiguration") == configurationName) {
        autoMapping.SetAttribute(L"currentConfiguration", std::wstring());
        changed = true;
    }
    DOMElement entry = FindEntry(autoMapping, configurationName);
    if (!entry.IsNull()) {
        autoMapping.RemoveChild(entry);
        changed = true;
    }
    // The file is written only when something changed, so deleting an unknown name leaves it
    // untouched.
    if (changed) {
        Save();
    }
}

}  // namespace velostra::core
