/*
 * Turns each worker back into a section element in document_, the reverse of the readers. Each
 * Write method makes its section with CreateElement, adds children through Append, and sets
 * attributes from the worker's getters under the names the loaders read. The returned section is
 * left for the caller to attach. Most child elements the readers treat as optional are written
 * every time: InternetOption always writes Proxy, AutoConfig, ProxyServer, Timeout, RAS and
 * HomePage, and only AutoDetect depends on a value.
 */
#include "core/config/ConfigurationWriter.h"

#include "core/config/ConfigElements.h"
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

using ConfigElements::SetAttributes;

// Creates the child in document_ and attaches it under parent through
// ConfigElements::AppendElement. It returns the child so the caller can fill it.
DOMElement ConfigurationWriter::Append(DOMElement& parent, const wchar_t* name) {
    return ConfigElements::AppendElement(document_, parent, name);
}

DOMElement ConfigurationWriter::WriteNetworkDatabase(const NetworkDatabaseWorker& worker) {
    DOMElement section = document_.CreateElement(L"NetworkDataBase");
    // Both texts are written as element text even when empty, which is the form the 1.1 reader
    // takes back with GetText.
    Append(section, L"Hosts").SetText(worker.GetHosts());
    Append(section, L"LmHosts").SetText(worker.GetLmHosts());
    return section;
}

DOMElement ConfigurationWriter::WriteDomain(const DomainWorker& worker) {
    DOMElement section = document_.CreateElement(L"Domain");
    // Other programs read the join password from this file as it is.
    SetAttributes(section, {{L"netBiosName", worker.GetNetBiosName()},
                            {L"dnsDomainName", worker.GetDnsDomainName()},
                            {L"dnsHostName", worker.GetDnsHostName()},
                            {L"domainName", worker.GetDomainName()},
                            {L"type", worker.GetType()},
                            {L"userName", worker.GetUserAccount()},
                            {L"userPassword", worker.GetUserPassword()}});
    return section;
}

DOMElement ConfigurationWriter::WriteSharedResource(const SharedResourceWorker& worker) {
    DOMElement section = document_.CreateElement(L"SharedResource");
    for (const Resource& resource : worker.resources) {
        DOMElement element = Append(section, L"Resource");
        SetAttributes(element, {{L"type", resource.GetType()},
                                {L"name", resource.GetName()},
                                {L"path", resource.GetPath()},
                                {L"comment", resource.GetComment()}});
        // maxUses is written as an integer attribute, the form ReadInteger parses on the way back
        // in.
        element.SetAttributeAsInteger(L"maxUses", resource.GetMaxUses());
    }
    return section;
}

DOMElement ConfigurationWriter::WriteInternetOption(const InternetOptionWorker& worker) {
    DOMElement section = document_.CreateElement(L"InternetOption");
    DOMElement proxy = Append(section, L"Proxy");
    Append(proxy, L"AutoConfig").SetAttribute(L"url", worker.autoConfigUrl);
    // The reader treats the presence of AutoDetect as the flag. Only the value 1 writes it, so any
    // other value reads back as 0.
    if (worker.autoDetect == 1) {
        Append(proxy, L"AutoDetect");
    }
    DOMElement server = Append(proxy, L"ProxyServer");
    SetAttributes(server, {{L"list", worker.proxyServer}, {L"bypass", worker.proxyBypass}});

    DOMElement timeout = Append(section, L"Timeout");
    timeout.SetAttributeAsInteger(L"connectTimeout", worker.connectTimeout);
    timeout.SetAttributeAsInteger(L"receiveTimeout", worker.receiveTimeout);
    timeout.SetAttributeAsInteger(L"sendTimeout", worker.sendTimeout);

    DOMElement ras = Append(section, L"RAS");
    SetAttributes(ras, {{L"autoDialType", worker.autoDialType}, {L"defaultConnection", worker.defaultConnection}});

    // HomePage is written even when the list is empty. The 1.1 reader then returns an empty list.
    DOMElement homePage = Append(section, L"HomePage");
    for (const std::wstring& url : worker.homePages) {
        Append(homePage, L"Page").SetAttribute(L"url", url);
    }
    return section;
}

DOMElement ConfigurationWriter::WriteNetworkRedirection(const NetworkRedirectionWorker& worker) {
    DOMElement section = document_.CreateElement(L"NetworkRedirection");
    // Redirections are written in worker order, and the credentials are among their attributes.
    for (const Redirection& redirection : worker.redirections) {
        DOMElement element = Append(section, L"Redirection");
        SetAttributes(element, {{L"localName", redirection.GetLocalName()},
                                {L"remoteName", redirection.GetRemoteName()},
                                {L"provider", redirection.GetProvider()},
                                {L"comment", redirection.GetComment()},
                                {L"userName", redirection.GetUserAccount()},
                                {L"userPassword", redirection.GetUserPassword()}});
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
    SetAttributes(section, {{L"wallPaperPath", worker.GetWallPaperPath()},
                            {L"wallPaperStyle", worker.GetWallPaperStyle()},
                            {L"screenSaverPath", worker.GetScreenSaverPath()}});
    section.SetAttributeAsInteger(L"screenSaverTimeout", worker.GetScreenSaverTimeout());
    // The colour is written whatever GetDesktopColor returns, including for a worker loaded from a
    // 1.0 file.
    section.SetAttributeAsInteger(L"desktopColor", worker.GetDesktopColor());
    return section;
}

DOMElement ConfigurationWriter::WriteExecution(const ExecutionWorker& worker) {
    DOMElement section = document_.CreateElement(L"Execution");
    for (const CommandLine& commandLine : worker.GetCommandLines()) {
        DOMElement element = Append(section, L"CommandLine");
        SetAttributes(element, {{L"command", commandLine.GetCommand()}, {L"argument", commandLine.GetArgument()}});
    }
    return section;
}

DOMElement ConfigurationWriter::WriteVelostraPlugin(const VelostraPluginWorker& worker) {
    DOMElement section = document_.CreateElement(L"VelostraPlugin");
    // Each plug-in gets one Plugin element with its id and one Configuration element per name and
    // value pair.
    for (const auto& plugin : worker.GetPlugins()) {
        DOMElement element = Append(section, L"Plugin");
        element.SetAttribute(L"pluginId", plugin->GetPluginId());
        for (const auto& [name, value] : plugin->GetConfiguration()) {
            DOMElement pair = Append(element, L"Configuration");
            SetAttributes(pair, {{L"name", name}, {L"value", value}});
        }
        const std::wstring xml = plugin->GetConfigurationXml();
        // An empty XML text writes no ConfigurationXml element. The 1.1 reader then leaves that
        // plug-in's XML unset.
        if (!xml.empty()) {
            DOMDocument own;
            own.LoadXML(xml, false);
            // The text is parsed into its own document, and that document's root element is
            // appended under ConfigurationXml. InnerXml later cuts this markup back out as text.
            Append(element, L"ConfigurationXml").AppendChild(own.GetDocumentElement());
        }
    }
    return section;
}

}  // namespace velostra::core
