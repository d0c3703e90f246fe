/*
 * Reads each section of a version 1.0 configuration document into a new worker and hands that
 * worker to the caller. Every Load method looks up its section with FindSection and returns null
 * when it is missing; otherwise it copies attributes or child elements into the worker.
 * ReadConnectionOptions and ReadDesktopCommon hold the parts that the derived loaders call again.
 * The `where` string they take is the calling method's name, passed on to ReadInteger. The
 * document pointer and services are stored at construction and only read after that. The
 * network-interface section is left to ReadNetworkInterfaceSection10.
 */
#include "core/config/ConfigurationLoader_10.h"

#include "core/config/ConfigElements.h"
#include "core/config/Configuration.h"
#include "core/config/LegacyNetworkInterfaceSection.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/plugin/VelostraPluginWorker.h"
#include "core/workers/DesktopWorker.h"
#include "core/workers/DomainWorker.h"
#include "core/workers/ExecutionWorker.h"
#include "core/workers/InternetOptionWorker.h"
#include "core/workers/NetworkDatabaseWorker.h"
#include "core/workers/NetworkRedirectionWorker.h"
#include "core/workers/PrinterWorker.h"
#include "core/workers/SharedResourceWorker.h"
#include "foundation/TextFile.h"
#include "foundation/VelostraProfile.h"

namespace velostra::core {

using namespace ConfigElements;

// The document is kept as a raw pointer, so it must outlive the loader. The services are moved in
// and later passed by reference to the network-interface reader.
ConfigurationLoader_10::ConfigurationLoader_10(DOMDocument* document, NetworkServices services)
    : document_(document), services_(std::move(services)) {}

void ConfigurationLoader_10::ValidateAgainst(const std::wstring& schemaName) {
    // The schema name is turned into a path by VelostraProfile::GetModulePath, and the document
    // validates itself against that file.
    document_->Validate(VelostraProfile::GetModulePath(schemaName));
}

// Each derived loader overrides Validate with its own schema name but still goes through
// ValidateAgainst.
void ConfigurationLoader_10::Validate() { ValidateAgainst(L"Velostra10.xsd"); }

std::unique_ptr<NetworkDatabaseWorker> ConfigurationLoader_10::LoadNetworkDatabase() {
    const DOMElement section = FindSection(Document(), L"NetworkDataBase");
    if (section.IsNull()) {
        return nullptr;
    }
    auto worker = std::make_unique<NetworkDatabaseWorker>();
    // The hosts files are read from the folder named by the path attribute, so a path of C:\cfg
    // reads C:\cfg\hosts and C:\cfg\lmhosts.sam. Version 1.1 replaced this with text held inline
    // in the document.
    const std::wstring folder = section.GetAttribute(L"path");
    worker->SetHosts(TextFile::ReadIfExists(folder + L"\\hosts"));
    worker->SetLmHosts(TextFile::ReadIfExists(folder + L"\\lmhosts.sam"));
    return worker;
}

std::unique_ptr<NetworkInterfaceWorker> ConfigurationLoader_10::LoadNetworkInterface() {
    const DOMElement section = FindSection(Document(), L"NetworkInterface");
    if (section.IsNull()) {
        return nullptr;
    }
    // The adapter parsing lives in the legacy section reader. It needs the stored services to
    // build its worker.
    return ReadNetworkInterfaceSection10(section, Services());
}

std::unique_ptr<DomainWorker> ConfigurationLoader_10::LoadDomain() {
    const DOMElement section = FindSection(Document(), L"Domain");
    if (section.IsNull()) {
        return nullptr;
    }
    auto worker = std::make_unique<DomainWorker>();
    // All seven values are copied as strings exactly as GetAttribute returns them, with no check
    // or conversion. The password is included.
    worker->SetNetBiosName(section.GetAttribute(L"netBiosName"));
    worker->SetDnsDomainName(section.GetAttribute(L"dnsDomainName"));
    worker->SetDnsHostName(section.GetAttribute(L"dnsHostName"));
    worker->SetDomainName(section.GetAttribute(L"domainName"));
    worker->SetType(section.GetAttribute(L"type"));
    worker->SetUserAccount(section.GetAttribute(L"userName"));
    worker->SetUserPassword(section.GetAttribute(L"userPassword"));
    return worker;
}

std::unique_ptr<SharedResourceWorker> ConfigurationLoader_10::LoadSharedResource() {
    const DOMElement section = FindSection(Document(), L"SharedResource");
    if (section.IsNull()) {
        return nullptr;
    }
    auto worker = std::make_unique<SharedResourceWorker>();
    // Each Resource child adds one entry, in document order. maxUses is the only number and is
    // parsed by ReadInteger, with this method's name as context.
    for (const DOMElement& resource : FindChildren(section, L"Resource")) {
        worker->resources.emplace_back(resource.GetAttribute(L"type"), resource.GetAttribute(L"name"),
                                       resource.GetAttribute(L"path"), resource.GetAttribute(L"comment"),
                                       ReadInteger(resource, L"maxUses", L"ConfigurationLoader_10::LoadSharedResource"));
    }
    return worker;
}

void ConfigurationLoader_10::ReadConnectionOptions(const DOMElement& section, InternetOptionWorker& worker,
                                                   const std::wstring& where) {
    // Proxy, Timeout and RAS are each optional. When one is missing, the worker fields it would
    // set keep the values they already had.
    const DOMElement proxy = FindChild(section, L"Proxy");
    if (!proxy.IsNull()) {
        const DOMElement autoConfig = FindChild(proxy, L"AutoConfig");
        if (!autoConfig.IsNull()) {
            worker.autoConfigUrl = autoConfig.GetAttribute(L"url");
        }
        // The flag is the presence of an AutoDetect child: present gives 1, absent gives 0. It is
        // only set when a Proxy element exists. The writer emits AutoDetect only for the value 1,
        // so the flag survives a write and a read.
        worker.autoDetect = FindChild(proxy, L"AutoDetect").IsNull() ? 0 : 1;
        const DOMElement server = FindChild(proxy, L"ProxyServer");
        if (!server.IsNull()) {
            worker.proxyServer = server.GetAttribute(L"list");
            worker.proxyBypass = server.GetAttribute(L"bypass");
        }
    }
    // The three time-outs are read together once a Timeout element exists. Each one goes through
    // ReadInteger with the caller's `where`.
    const DOMElement timeout = FindChild(section, L"Timeout");
    if (!timeout.IsNull()) {
        worker.connectTimeout = ReadInteger(timeout, L"connectTimeout", where);
        worker.receiveTimeout = ReadInteger(timeout, L"receiveTimeout", where);
        worker.sendTimeout = ReadInteger(timeout, L"sendTimeout", where);
    }
    const DOMElement ras = FindChild(section, L"RAS");
    if (!ras.IsNull()) {
        worker.autoDialType = ras.GetAttribute(L"autoDialType");
        worker.defaultConnection = ras.GetAttribute(L"defaultConnection");
    }
}

std::unique_ptr<InternetOptionWorker> ConfigurationLoader_10::LoadInternetOption() {
    const DOMElement section = FindSection(Document(), L"InternetOption");
    if (section.IsNull()) {
        return nullptr;
    }
    auto worker = std::make_unique<InternetOptionWorker>();
    // The proxy, time-out and dial-up parts come first. The start-page list is then replaced by
    // exactly one entry, so an empty or missing attribute still gives a list of one.
    ReadConnectionOptions(section, *worker, L"ConfigurationLoader_10::LoadInternetOption");
    // 1.0 kept a single start page as an attribute of the section.
    worker->homePages.assign(1, section.GetAttribute(L"homePage"));
    return worker;
}

std::unique_ptr<NetworkRedirectionWorker> ConfigurationLoader_10::LoadNetworkRedirection() {
    const DOMElement section = FindSection(Document(), L"NetworkRedirection");
    if (section.IsNull()) {
        return nullptr;
    }
    auto worker = std::make_unique<NetworkRedirectionWorker>();
    // Each Redirection child adds one entry, in document order. The six strings go to the
    // constructor in this order: local, remote, provider, comment, user, password.
    for (const DOMElement& redirection : FindChildren(section, L"Redirection")) {
        worker->redirections.emplace_back(
            redirection.GetAttribute(L"localName"), redirection.GetAttribute(L"remoteName"),
            redirection.GetAttribute(L"provider"), redirection.GetAttribute(L"comment"),
            redirection.GetAttribute(L"userName"), redirection.GetAttribute(L"userPassword"));
    }
    return worker;
}

std::unique_ptr<PrinterWorker> ConfigurationLoader_10::LoadPrinter() {
    const DOMElement section = FindSection(Document(), L"Printer");
    if (section.IsNull()) {
        return nullptr;
    }
    auto worker = std::make_unique<PrinterWorker>();
    // The default printer name is the only value the section holds.
    worker->SetDefaultPrinter(section.GetAttribute(L"defaultPrinter"));
    return worker;
}

void ConfigurationLoader_10::ReadDesktopCommon(const DOMElement& section, DesktopWorker& worker,
                                               const std::wstring& where) {
    // Three strings and the screen-saver time-out are read here. The desktop colour is not
    // touched, so each loader decides whether to read it.
    worker.SetWallPaperPath(section.GetAttribute(L"wallPaperPath"));
    worker.SetWallPaperStyle(section.GetAttribute(L"wallPaperStyle"));
    worker.SetScreenSaverPath(section.GetAttribute(L"screenSaverPath"));
    worker.SetScreenSaverTimeout(ReadInteger(section, L"screenSaverTimeout", where));
}

std::unique_ptr<DesktopWorker> ConfigurationLoader_10::LoadDesktop() {
    const DOMElement section = FindSection(Document(), L"Desktop");
    if (section.IsNull()) {
        return nullptr;
    }
    auto worker = std::make_unique<DesktopWorker>();
    // 1.0 stored no background colour: it stays "not set".
    ReadDesktopCommon(section, *worker, L"ConfigurationLoader_10::LoadDesktop");
    return worker;
}

std::unique_ptr<ExecutionWorker> ConfigurationLoader_10::LoadExecution() {
    const DOMElement section = FindSection(Document(), L"Execution");
    if (section.IsNull()) {
        return nullptr;
    }
    auto worker = std::make_unique<ExecutionWorker>();
    // Each CommandLine child becomes a CommandLine of command and argument. They are appended in
    // document order, which the writer keeps when it lists them again.
    for (const DOMElement& commandLine : FindChildren(section, L"CommandLine")) {
        worker->Append(CommandLine(commandLine.GetAttribute(L"command"), commandLine.GetAttribute(L"argument")));
    }
    return worker;
}

std::unique_ptr<VelostraPluginWorker> ConfigurationLoader_10::LoadVelostraPlugin(Configuration&) {
    // The configuration argument is unused here; version 1.1 uses it for the plug-in base
    // directory.
    return nullptr;
}

}  // namespace velostra::core
