/*
 * Loads a plug-in's COM object and objects of VelostraLib.dll straight from their files through
 * DllGetClassObject, and moves the plug-in's settings between this Plugin and the site built for
 * it. Initialize must come first: it creates site_ and plugin_, and the capture, restore and
 * previous-configuration calls depend on them. GetSiteDictionary throws E_POINTER when there is no
 * site, and CallPlugin reports E_POINTER when there is no plug-in object. For the length of each
 * plug-in call this Plugin registers itself on its own site observer, so the messages the plug-in
 * reports collect in messages_, which is cleared at the start of every call. Capture copies the
 * site's Configuration pairs and XML into configuration_ and configurationXml_. Restore writes
 * them back before calling the plug-in.
 */
#include "core/plugin/Plugin.h"

#include <comdef.h>

#include "foundation/DOMDocument.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/Guid.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "foundation/VelostraProfile.h"

using Microsoft::WRL::ComPtr;

namespace velostra::core {

namespace {

// Resolved by VelostraProfile::GetModulePath in the constructor; SetLibraryPath can replace the
// resulting path afterwards.
constexpr wchar_t kLibraryFileName[] = L"VelostraLib.dll";

// Only failure codes throw, as _com_error; success codes such as S_FALSE pass through.
void ThrowIfComFailed(HRESULT hr) {
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
}

// SysStringLen keeps the exact length, including embedded nulls; a null BSTR, COM's usual empty
// string, yields an empty wstring.
std::wstring FromBstr(BSTR text) {
    return text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// A failing put_Item throws, and items already put stay in the dictionary.
void PutItem(IDictionary* dictionary, const std::wstring& name, const std::wstring& value) {
    ThrowIfComFailed(dictionary->put_Item(_bstr_t(name.c_str()), _bstr_t(value.c_str())));
}

// Keeps the plug-in registered on the site observer for one call, whatever
// the call does.
class ObserverRegistration {
public:
    // The cookie from AddObserver is handed back by the destructor, so the plug-in leaves the
    // observer even when the guarded call throws.
    ObserverRegistration(PluginSiteObserver* observer, IPluginObserver* plugin)
        : observer_(observer), cookie_(observer->AddObserver(plugin)) {}
    ~ObserverRegistration() { observer_->RemoveObserver(cookie_); }
    ObserverRegistration(const ObserverRegistration&) = delete;
    ObserverRegistration& operator=(const ObserverRegistration&) = delete;

private:
    PluginSiteObserver* observer_;
    unsigned long cookie_;
};

}  // namespace

// The prefix is plain concatenation with no separator added, e.g. privateFolder L"C:\\Data\\" and
// id L"Foo" give L"C:\\Data\\Foo.".
Plugin::Plugin(const std::wstring& pluginId, PluginType type, const std::wstring& classId,
               const std::wstring& modulePath, const std::wstring& name, const std::wstring& description,
               const std::wstring& support, const std::wstring& iconPath, bool requireAdministrator,
               const ValueMap& parameters, const std::wstring& locale, const std::wstring& privateFolder)
    : pluginId_(pluginId),
      type_(type),
      classId_(classId),
      modulePath_(modulePath),
      name_(name),
      description_(description),
      support_(support),
      iconPath_(iconPath),
      requireAdministrator_(requireAdministrator),
      parameters_(parameters),
      locale_(locale),
      privateFilePathPrefix_(privateFolder + pluginId + L"."),
      libraryPath_(VelostraProfile::GetModulePath(kLibraryFileName)) {
    // The new observer's first reference is ours; mingw's ComPtr::Attach
    // would take a second one that nobody gives back.
    *siteObserver_.ReleaseAndGetAddressOf() = new PluginSiteObserver(this);
}

// Property pages are released before the plug-in and site that supplied them, and the observer is
// detached before this object's reference to it is dropped.
Plugin::~Plugin() {
    pages_.clear();
    // The site (and a plug-in holding it) may outlive us: cut the way back.
    siteObserver_->DetachOwner();
    siteObserver_.Reset();
    plugin_.Reset();
    site_.Reset();
}

// Loads the library, fetches its class factory through DllGetClassObject and creates one instance.
// Until release() below, UniqueModule unloads the library on every throw. A missing file or
// dependency gives NotFoundException, other load errors RuntimeException, and a missing export
// InvalidFormatException.
ComPtr<IUnknown> Plugin::CreateObject(const std::wstring& libraryPath, REFCLSID classId, REFIID interfaceId) {
    const wchar_t* where = L"Plugin::CreateObject";
    UniqueModule library(LoadLibraryW(libraryPath.c_str()));
    if (!library) {
        const DWORD error = GetLastError();
        // 126: the file itself or a library it needs is missing.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_MOD_NOT_FOUND) {
            throw NotFoundException(where, libraryPath);
        }
        throw RuntimeException(where, FormatPrintf(L"LoadLibrary(%s)", libraryPath.c_str()), error);
    }
    using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject =
        reinterpret_cast<GetClassObjectFunction>(GetProcAddress(library.get(), "DllGetClassObject"));
    if (getClassObject == nullptr) {
        throw InvalidFormatException(where,
                                     FormatPrintf(L"Couldn't find DllGetClassObject() in %s", libraryPath.c_str()));
    }
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(classId, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr)) {
        throw RuntimeException(
            where, FormatPrintf(L"Failed to get class object of [%s]", Guid(classId).ToString().c_str()),
            static_cast<std::uint32_t>(hr));
    }
    // The library has served an object: it stays loaded for the program's life.
    library.release();
    ComPtr<IUnknown> object;
    // The null outer unknown means the object is created without aggregation.
    hr = factory->CreateInstance(nullptr, interfaceId, reinterpret_cast<void**>(object.GetAddressOf()));
    if (FAILED(hr)) {
        throw RuntimeException(where,
                               FormatPrintf(L"Failed to create object of [%s,%s]", Guid(classId).ToString().c_str(),
                                            Guid(interfaceId).ToString().c_str()),
                               static_cast<std::uint32_t>(hr));
    }
    return object;
}

ComPtr<IUnknown> Plugin::CreateLibraryObject(REFCLSID classId, REFIID interfaceId) const {
    return CreateObject(libraryPath_, classId, interfaceId);
}

// classId_ is tried as a GUID string first and only then as a ProgID. L"{...}" text parses
// directly; a name such as L"Vendor.Plugin" goes through CLSIDFromProgID and its registry lookup.
ComPtr<IPlugin> Plugin::CreatePluginObject() const {
    CLSID classId = {};
    if (FAILED(CLSIDFromString(classId_.c_str(), &classId))) {
        const HRESULT hr = CLSIDFromProgID(classId_.c_str(), &classId);
        if (FAILED(hr)) {
            throw RuntimeException(L"Plugin::CreatePluginObject",
                                   FormatPrintf(L"Failed to get CLSID from '%s'", classId_.c_str()),
                                   static_cast<std::uint32_t>(hr));
        }
    }
    ComPtr<IPlugin> plugin;
    // CreateObject already asked for IID_IPlugin; As queries once more for the typed pointer and
    // throws if that fails.
    ThrowIfComFailed(CreateObject(modulePath_, classId, IID_IPlugin).As(&plugin));
    return plugin;
}

// CreateSite runs outside the try, so its errors reach the caller. Only Exception-derived errors
// from creating or initialising the plug-in object are logged and turned into InstantiationFailed;
// a _com_error from those steps still propagates.
void Plugin::Initialize() {
    if (status_ != PluginStatus::Ready) {
        return;
    }
    CreateSite();
    try {
        InitializePluginObject();
    } catch (const Exception& e) {
        ErrorLog::Write(L"Plugin::Initialize", FormatPrintf(L"Failed to create %s plugin. (%s)", name_.c_str(),
                                                            e.GetMessageText().c_str()));
        status_ = PluginStatus::InstantiationFailed;
    }
}

// The variables dictionary, holding Locale and PrivateFilePathPrefix, is handed to Initialize2
// together with this Plugin's observer. The parameters are copied afterwards, because the site's
// Parameter dictionary is only read once the site exists.
void Plugin::CreateSite() {
    ComPtr<IDictionary> variables;
    ThrowIfComFailed(CreateLibraryObject(CLSID_Dictionary, IID_IDictionary).As(&variables));
    PutItem(variables.Get(), L"Locale", locale_);
    PutItem(variables.Get(), L"PrivateFilePathPrefix", privateFilePathPrefix_);

    ComPtr<IPluginSite> site;
    ThrowIfComFailed(CreateLibraryObject(CLSID_PluginSite, IID_IPluginSite).As(&site));
    site_ = site;

    ComPtr<IPluginSiteObserver> observer;
    // QueryInterface for the COM interface the site accepts; the concrete PluginSiteObserver
    // pointer cannot be passed as it is.
    ThrowIfComFailed(siteObserver_.As(&observer));
    ThrowIfComFailed(site_->Initialize2(variables.Get(), observer.Get()));

    ComPtr<IDictionary> parameters = GetSiteDictionary(&IPluginSite::get_Parameter);
    for (const auto& parameter : parameters_) {
        PutItem(parameters.Get(), parameter.first, parameter.second);
    }
}

void Plugin::InitializePluginObject() {
    plugin_ = CreatePluginObject();
    if (FAILED(plugin_->Initialize(site_.Get()))) {
        status_ = PluginStatus::InitializeFailed;
        return;
    }
    TakePages();
}

// Copies every page from the site's collection into pages_ and then empties that collection, so
// afterwards pages_ is where the pages are held. When the site has no collection, nothing is
// taken.
void Plugin::TakePages() {
    ComPtr<IPluginPages> pages;
    ThrowIfComFailed(site_->get_PluginPages(pages.GetAddressOf()));
    if (!pages) {
        return;
    }
    long count = 0;
    ThrowIfComFailed(pages->get_Count(&count));
    // A count of zero or less takes no pages, but Clear still runs.
    for (long i = 0; i < count; ++i) {
        ComPtr<IPropertyPage> page;
        ThrowIfComFailed(pages->get_Item(i, page.GetAddressOf()));
        pages_.push_back(page);
    }
    ThrowIfComFailed(pages->Clear());
}

// get selects one of the site's dictionary getters, e.g. &IPluginSite::get_Configuration. A
// missing site and a null dictionary both end in E_POINTER, so callers always get a usable
// dictionary or an exception.
ComPtr<IDictionary> Plugin::GetSiteDictionary(HRESULT (STDMETHODCALLTYPE IPluginSite::*get)(IDictionary**)) const {
    if (!site_) {
        _com_issue_error(E_POINTER);
    }
    ComPtr<IDictionary> dictionary;
    ThrowIfComFailed((site_.Get()->*get)(dictionary.GetAddressOf()));
    if (!dictionary) {
        // The site could not create it; nothing can be exchanged.
        _com_issue_error(E_POINTER);
    }
    return dictionary;
}

// Clearing first makes GetMessages show only this call's messages, even when there is no plug-in
// object. In that case the result is 0, hr is E_POINTER and nothing is called.
long Plugin::CallPlugin(HRESULT (STDMETHODCALLTYPE IPlugin::*call)(long*), HRESULT& hr) {
    messages_.clear();
    long result = 0;
    if (!plugin_) {
        hr = E_POINTER;  // never initialised, or its creation failed
        return result;
    }
    // While registered, each message the plug-in reports arrives at OnMessage and is appended to
    // messages_.
    ObserverRegistration registration(siteObserver_.Get(), this);
    hr = (plugin_.Get()->*call)(&result);
    return result;
}

// The dictionary is fetched before the call, so a missing site throws instead of returning 0. Only
// a result of exactly 1 counts; e.g. 2 returns 0 and reads nothing. Captured pairs are merged into
// configuration_, with existing keys overwritten and others kept. Empty XML leaves
// configurationXml_ as it was. XML that fails to parse returns 0 after the pairs have already been
// merged.
int Plugin::GetPluginConfiguration() {
    const wchar_t* context = L"Plugin::GetPluginConfiguration";
    ComPtr<IDictionary> dictionary = GetSiteDictionary(&IPluginSite::get_Configuration);
    HRESULT hr = S_OK;
    const long result = CallPlugin(&IPlugin::GetSystemConfiguration, hr);
    if (FAILED(hr)) {
        ErrorLog::Write(context, FormatPrintf(L"COM error occured in IPlugin::GetSystemConfiguration() of %s. "
                                              L"(HRESULT:0x%x)",
                                              name_.c_str(), static_cast<unsigned>(hr)));
        return 0;
    }
    if (result != 1) {
        return 0;
    }
    ReadCapturedPairs(dictionary.Get());

    _bstr_t xml;
    ThrowIfComFailed(site_->get_ConfigurationXml(xml.GetAddress()));
    const std::wstring text = xml.length() != 0 ? std::wstring(static_cast<const wchar_t*>(xml), xml.length())
                                                : std::wstring();
    if (!text.empty()) {
        try {
            // The document only checks that the text parses; it is discarded and the raw text is
            // what gets stored.
            DOMDocument document;
            document.LoadXML(text);
        } catch (const Exception& e) {
            ErrorLog::Write(context, e.GetMessageText());
            return 0;
        }
        configurationXml_ = text;
    }
    return 1;
}

// Fetches all count entries with one Next call. Each VARIANT is wrapped with fCopy false so
// _variant_t takes ownership and clears it, even when the Next result then throws.
void Plugin::ReadCapturedPairs(IDictionary* dictionary) {
    long count = 0;
    ThrowIfComFailed(dictionary->get_Count(&count));
    if (count <= 0) {
        return;
    }
    ComPtr<IUnknown> unknown;
    ThrowIfComFailed(dictionary->get__NewEnum(unknown.GetAddressOf()));
    ComPtr<IEnumVARIANT> enumerator;
    ThrowIfComFailed(unknown.As(&enumerator));

    std::vector<VARIANT> items(static_cast<size_t>(count));
    for (VARIANT& item : items) {
        // Slots that Next leaves unfilled stay VT_EMPTY, so clearing them does nothing.
        VariantInit(&item);
    }
    ULONG fetched = 0;
    const HRESULT hr = enumerator->Next(static_cast<ULONG>(count), items.data(), &fetched);
    // The variants own their interfaces from here on; _variant_t releases them.
    std::vector<_variant_t> owned;
    owned.reserve(items.size());
    for (VARIANT& item : items) {
        owned.emplace_back(item, false);
    }
    ThrowIfComFailed(hr);

    // fetched can be lower than count; only the filled slots are read.
    for (ULONG i = 0; i < fetched && i < owned.size(); ++i) {
        _variant_t& item = owned[i];
        if (item.vt != VT_DISPATCH && item.vt != VT_UNKNOWN) {
            // Other variant types are converted here; ChangeType throws _com_error when they
            // cannot become an interface.
            item.ChangeType(VT_UNKNOWN);
        }
        IUnknown* element = item.vt == VT_DISPATCH ? static_cast<IUnknown*>(item.pdispVal) : item.punkVal;
        if (element == nullptr) {
            _com_issue_error(E_NOINTERFACE);
        }
        ComPtr<IDictionaryEntry> entry;
        ThrowIfComFailed(element->QueryInterface(IID_IDictionaryEntry, reinterpret_cast<void**>(entry.GetAddressOf())));
        _bstr_t name;
        ThrowIfComFailed(entry->get_Name(name.GetAddress()));
        // An entry with an empty name is skipped without reading its value. A later entry with an
        // existing name overwrites the earlier value.
        if (name.length() == 0) {
            continue;
        }
        _bstr_t value;
        ThrowIfComFailed(entry->get_Value(value.GetAddress()));
        configuration_[FromBstr(name.GetBSTR())] = FromBstr(value.GetBSTR());
    }
}

// Requires the site, else throws. The Configuration dictionary is emptied and refilled from
// configuration_, and the XML is set even when empty, before the plug-in is called. Results other
// than 1 or 2, e.g. 3 or -1, become 0.
int Plugin::SetPluginConfiguration() {
    ComPtr<IDictionary> dictionary = GetSiteDictionary(&IPluginSite::get_Configuration);
    ThrowIfComFailed(dictionary->Clear());
    for (const auto& pair : configuration_) {
        PutItem(dictionary.Get(), pair.first, pair.second);
    }
    ThrowIfComFailed(site_->put_ConfigurationXml(_bstr_t(configurationXml_.c_str())));

    HRESULT hr = S_OK;
    const long result = CallPlugin(&IPlugin::SetSystemConfiguration, hr);
    if (FAILED(hr)) {
        ErrorLog::Write(L"Plugin::SetPluginConfiguration",
                        FormatPrintf(L"COM error occured in IPlugin::SetSystemConfiguration() of %s. (HRESULT:0x%x)",
                                     name_.c_str(), static_cast<unsigned>(hr)));
        return 0;
    }
    return (result == 1 || result == 2) ? static_cast<int>(result) : 0;
}

// Replaces any value already stored under the same name.
void Plugin::SetConfigurationValue(const std::wstring& name, const std::wstring& value) {
    configuration_[name] = value;
}

// Clear runs before the null check, so a null previous still removes pairs left by an earlier
// call.
void Plugin::SetPreviousConfiguration(const Plugin* previous) {
    ComPtr<IDictionary> dictionary = GetSiteDictionary(&IPluginSite::get_PreviousConfiguration);
    ThrowIfComFailed(dictionary->Clear());
    if (previous == nullptr) {
        return;
    }
    for (const auto& pair : previous->configuration_) {
        PutItem(dictionary.Get(), pair.first, pair.second);
    }
}

// The returned cookie is what RemoveObserver takes to undo this registration.
unsigned long Plugin::AddObserver(IPluginObserver* observer) {
    return siteObserver_->AddObserver(observer);
}

void Plugin::RemoveObserver(unsigned long cookie) {
    siteObserver_->RemoveObserver(cookie);
}

// The plugin argument is ignored: this Plugin only registers on its own site observer.
void Plugin::OnMessage(Plugin*, const PluginMessage& message) {
    messages_.push_back(message);
}

}  // namespace velostra::core
