/*
 * Overrides the 1.0 readers whose format changed in version 1.1: inline hosts texts, a start-page
 * list, a desktop colour, a plug-in section and the 1.1 network-interface section. Every other
 * section still comes from ConfigurationLoader_10. The overrides that share a helper call
 * ReadConnectionOptions or ReadDesktopCommon first and then add the 1.1 values. A plug-in's stored
 * XML is recovered as text by InnerXml, which cuts the child markup out of the serialized element.
 */
#include "core/config/ConfigurationLoader_11.h"

#include "core/config/ConfigElements.h"
#include "core/config/Configuration.h"
#include "core/config/LegacyNetworkInterfaceSection.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/plugin/VelostraPluginWorker.h"
#include "core/workers/DesktopWorker.h"
#include "core/workers/InternetOptionWorker.h"
#include "core/workers/NetworkDatabaseWorker.h"

namespace velostra::core {

using namespace ConfigElements;

namespace {

// What a ConfigurationXml element holds: the serialized child between its
// opening and closing tags; nothing for an element without content.
std::wstring InnerXml(const DOMElement& element) {
    // For example, <X><a/></X> has its first '>' at 2 and its last "</" at 7, giving substr(3, 4),
    // which is <a/>.
    const std::wstring xml = element.GetXml();
    const size_t openEnd = xml.find(L'>');
    // A '/' just before the first '>' means a self-closing element such as <X/>, which has no
    // content.
    if (openEnd == std::wstring::npos || (openEnd > 0 && xml[openEnd - 1] == L'/')) {
        return std::wstring();
    }
    const size_t closeStart = xml.rfind(L"</");
    // A close tag that is missing or comes before the end of the opening tag gives empty text, not
    // a negative length.
    if (closeStart == std::wstring::npos || closeStart <= openEnd) {
        return std::wstring();
    }
    return xml.substr(openEnd + 1, closeStart - openEnd - 1);
}

}  // namespace

void ConfigurationLoader_11::Validate() { ValidateAgainst(L"Velostra11.xsd"); }

std::unique_ptr<NetworkDatabaseWorker> ConfigurationLoader_11::LoadNetworkDatabase() {
    const DOMElement section = FindSection(Document(), L"NetworkDataBase");
    if (section.IsNull()) {
        return nullptr;
    }
    auto worker = std::make_unique<NetworkDatabaseWorker>();
    // Hosts and LmHosts are each optional and hold their text inline. A missing element leaves
    // that text as the worker had it.
    const DOMElement hosts = FindChild(section, L"Hosts");
    if (!hosts.IsNull()) {
        worker->SetHosts(hosts.GetText());
    }
    const DOMElement lmHosts = FindChild(section, L"LmHosts");
    if (!lmHosts.IsNull()) {
        worker->SetLmHosts(lmHosts.GetText());
    }
    return worker;
}

std::unique_ptr<NetworkInterfaceWorker> ConfigurationLoader_11::LoadNetworkInterface() {
    const DOMElement section = FindSection(Document(), L"NetworkInterface");
    if (section.IsNull()) {
        return nullptr;
    }
    return ReadNetworkInterfaceSection11(section, Services());
}

std::unique_ptr<InternetOptionWorker> ConfigurationLoader_11::LoadInternetOption() {
    const DOMElement section = FindSection(Document(), L"InternetOption");
    if (section.IsNull()) {
        return nullptr;
    }
    auto worker = std::make_unique<InternetOptionWorker>();
    ReadConnectionOptions(section, *worker, L"ConfigurationLoader_11::LoadInternetOption");
    // Unlike 1.0, the list starts empty. It gets one url per Page under HomePage, so a missing
    // HomePage leaves no start pages.
    worker->homePages.clear();
    const DOMElement homePage = FindChild(section, L"HomePage");
    if (!homePage.IsNull()) {
        for (const DOMElement& page : FindChildren(homePage, L"Page")) {
            worker->homePages.push_back(page.GetAttribute(L"url"));
        }
    }
    return worker;
}

std::unique_ptr<DesktopWorker> ConfigurationLoader_11::LoadDesktop() {
    const DOMElement section = FindSection(Document(), L"Desktop");
    if (section.IsNull()) {
        return nullptr;
    }
    const std::wstring where = L"ConfigurationLoader_11::LoadDesktop";
    auto worker = std::make_unique<DesktopWorker>();
    ReadDesktopCommon(section, *worker, where);
    // The colour is read after the common desktop values, again through ReadInteger with this
    // method's name.
    worker->SetDesktopColor(ReadInteger(section, L"desktopColor", where));
    return worker;
}

std::unique_ptr<VelostraPluginWorker> ConfigurationLoader_11::LoadVelostraPlugin(Configuration& configuration) {
    const DOMElement section = FindSection(Document(), L"VelostraPlugin");
    if (section.IsNull()) {
        return nullptr;
    }
    // The plug-in worker is built with the configuration's base directory.
    auto worker = std::make_unique<VelostraPluginWorker>(configuration.GetBaseDirectory());
    for (const DOMElement& element : FindChildren(section, L"Plugin")) {
        // A plug-in that is not installed here is left out with what it stored.
        Plugin* plugin = worker->AddPlugin(element.GetAttribute(L"pluginId"));
        if (plugin == nullptr) {
            continue;
        }
        // Each name and value pair is set in document order. What a repeated name does is up to
        // SetConfigurationValue.
        for (const DOMElement& value : FindChildren(element, L"Configuration")) {
            plugin->SetConfigurationValue(value.GetAttribute(L"name"), value.GetAttribute(L"value"));
        }
        const DOMElement xml = FindChild(element, L"ConfigurationXml");
        if (!xml.IsNull()) {
            // The plug-in gets the markup inside ConfigurationXml, not the wrapper. The writer
            // stores it the other way round, as a parsed root element under that wrapper.
            plugin->SetConfigurationXml(InnerXml(xml));
        }
    }
    return worker;
}

}  // namespace velostra::core
