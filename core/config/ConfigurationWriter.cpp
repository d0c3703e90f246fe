#include "core/config/ConfigurationWriter.h"

#include "core/plugin/VelostraPluginWorker.h"
#include "core/workers/DesktopWorker.h"
#include "core/workers/DomainWorker.h"
#include "core/workers/ExecutionWorker.h"
#include "core/workers/InternetOptionWorker.h"
#include "core/workers/NetworkDatabaseWorker.h"
#include "core/workers/NetworkRedirectionWorker.h"
#include "core/workers/PrinterWorker.h"
#include "core/workers/SharedResourceWorker.h"

namespace velostra::core {

DOMElement ConfigurationWriter::Append(DOMElement& parent, const wchar_t* name) {
    return parent.AppendChild(document_.CreateElement(name));
}

DOMElement ConfigurationWriter::WriteNetworkDatabase(const NetworkDatabaseWorker& worker) {
    DOMElement section = document_.CreateElement(L"NetworkDataBase");
    Append(section, L"Hosts").SetText(worker.GetHosts());
    Append(section, L"LmHosts").SetText(worker.GetLmHosts());
    return section;
}

DOMElement ConfigurationWriter::WriteDomain(const DomainWorker& worker) {
    DOMElement section = document_.CreateElement(L"Domain");
    section.SetAttribute(L"netBiosName", worker.GetNetBiosName());
    section.SetAttribute(L"dnsDomainName", worker.GetDnsDomainName());
    section.SetAttribute(L"dnsHostName", worker.GetDnsHostName());
    section.SetAttribute(L"domainName", worker.GetDomainName());
    section.SetAttribute(L"type", worker.GetType());
    section.SetAttribute(L"userName", worker.GetUserAccount());
    // Other programs read the join password from this file as it is.
    section.SetAttribute(L"userPassword", worker.GetUserPassword());
    return section;
}

DOMElement ConfigurationWriter::WriteSharedResource(const SharedResourceWorker& worker) {
    DOMElement section = document_.CreateElement(L"SharedResource");
    for (const Resource& resource : worker.resources) {
        DOMElement element = Append(section, L"Resource");
        element.SetAttribute(L"type", resource.GetType());
        element.SetAttribute(L"name", resource.GetName());
        element.SetAttribute(L"path", resource.GetPath());
        element.SetAttribute(L"comment", resource.GetComment());
        element.SetAttributeAsInteger(L"maxUses", resource.GetMaxUses());
    }
    return section;
}

DOMElement ConfigurationWriter::WriteInternetOption(const InternetOptionWorker& worker) {
    DOMElement section = document_.CreateElement(L"InternetOption");
    DOMElement proxy = Append(section, L"Proxy");
    Append(proxy, L"AutoConfig").SetAttribute(L"url", worker.autoConfigUrl);
    if (worker.autoDetect == 1) {
        Append(proxy, L"AutoDetect");
    }
    DOMElement server = Append(proxy, L"ProxyServer");
    server.SetAttribute(L"list", worker.proxyServer);
    server.SetAttribute(L"bypass", worker.proxyBypass);

    DOMElement timeout = Append(section, L"Timeout");
    timeout.SetAttributeAsInteger(L"connectTimeout", worker.connectTimeout);
    timeout.SetAttributeAsInteger(L"receiveTimeout", worker.receiveTimeout);
    timeout.SetAttributeAsInteger(L"sendTimeout", worker.sendTimeout);

    DOMElement ras = Append(section, L"RAS");
    ras.SetAttribute(L"autoDialType", worker.autoDialType);
    ras.SetAttribute(L"defaultConnection", worker.defaultConnection);

    DOMElement homePage = Append(section, L"HomePage");
    for (const std::wstring& url : worker.homePages) {
        Append(homePage, L"Page").SetAttribute(L"url", url);
    }
    return section;
}

DOMElement ConfigurationWriter::WriteNetworkRedirection(const NetworkRedirectionWorker& worker) {
    DOMElement section = document_.CreateElement(L"NetworkRedirection");
    for (const Redirection& redirection : worker.redirections) {
        DOMElement element = Append(section, L"Redirection");
        element.SetAttribute(L"localName", redirection.GetLocalName());
        element.SetAttribute(L"remoteName", redirection.GetRemoteName());
        element.SetAttribute(L"provider", redirection.GetProvider());
        element.SetAttribute(L"comment", redirection.GetComment());
        element.SetAttribute(L"userName", redirection.GetUserAccount());
        element.SetAttribute(L"userPassword", redirection.GetUserPassword());
    }
    return section;
}

DOMElement ConfigurationWriter::WritePrinter(const PrinterWorker& worker) {
    DOMElement section = document_.CreateElement(L"Printer");
    section.SetAttribute(L"defaultPrinter", worker.GetDefaultPrinter());
    return section;
}

DOMElement ConfigurationWriter::WriteDesktop(const DesktopWorker& worker) {
    DOMElement section = document_.CreateElement(L"Desktop");
    section.SetAttribute(L"wallPaperPath", worker.GetWallPaperPath());
    section.SetAttribute(L"wallPaperStyle", worker.GetWallPaperStyle());
    section.SetAttribute(L"screenSaverPath", worker.GetScreenSaverPath());
    section.SetAttributeAsInteger(L"screenSaverTimeout", worker.GetScreenSaverTimeout());
    section.SetAttributeAsInteger(L"desktopColor", worker.GetDesktopColor());
    return section;
}

DOMElement ConfigurationWriter::WriteExecution(const ExecutionWorker& worker) {
    DOMElement section = document_.CreateElement(L"Execution");
    for (const CommandLine& commandLine : worker.GetCommandLines()) {
        DOMElement element = Append(section, L"CommandLine");
        element.SetAttribute(L"command", commandLine.GetCommand());
        element.SetAttribute(L"argument", commandLine.GetArgument());
    }
    return section;
}

DOMElement ConfigurationWriter::WriteVelostraPlugin(const VelostraPluginWorker& worker) {
    DOMElement section = document_.CreateElement(L"VelostraPlugin");
    for (const auto& plugin : worker.GetPlugins()) {
        DOMElement element = Append(section, L"Plugin");
        element.SetAttribute(L"pluginId", plugin->GetPluginId());
        for (const auto& [name, value] : plugin->GetConfiguration()) {
            DOMElement pair = Append(element, L"Configuration");
            pair.SetAttribute(L"name", name);
            pair.SetAttribute(L"value", value);
        }
        const std::wstring xml = plugin->GetConfigurationXml();
        if (!xml.empty()) {
            DOMDocument own;
            own.LoadXML(xml, false);
            Append(element, L"ConfigurationXml").AppendChild(own.GetDocumentElement());
        }
    }
    return section;
}

}  // namespace velostra::core
