/*
 * Creates a PluginSite from VelostraLib.dll by calling its exported class factory directly,
 * without registration. Then it attaches a PromptRecorder as the site's observer and writes the
 * given pairs into the site's Parameter dictionary. The accessors return the site's dictionaries
 * and configuration XML unchanged.
 */
#include "PluginSiteDouble.h"

#include <comdef.h>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "VelostraLibDictionary.h"
#include "platform/com/ComObject.h"

namespace velostra::test {

void* PromptRecorder::FindInterface(REFIID iid) noexcept {
    // Answers the interface queries made through ComObject, resolving IIDs through CastTo for
    // IPluginSiteObserver.
    return velostra::com::CastTo<IPluginSiteObserver>(this, iid);
}

STDMETHODIMP PromptRecorder::OnPrompt(long priority, BSTR message) {
    // A null BSTR counts as empty text. SysStringLen keeps any embedded nulls.
    prompts.push_back({priority, message != nullptr ? std::wstring(message, SysStringLen(message)) : L""});
    return S_OK;
}

PluginSiteDouble::PluginSiteDouble(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> parameters) {
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    // Loaded once per process on first use and never freed, so every instance shares the module.
    static HMODULE library = LoadLibraryW((ProgramDir() + L"\\VelostraLib.dll").c_str());
    auto get = library ? reinterpret_cast<GetClassObject>(GetProcAddress(library, "DllGetClassObject")) : nullptr;
    Microsoft::WRL::ComPtr<IClassFactory> factory;
    if (get == nullptr || FAILED(get(CLSID_PluginSite, IID_IClassFactory, &factory)) ||
        FAILED(factory->CreateInstance(nullptr, IID_IPluginSite, &site))) {
        // On failure the site and recorder stay null. ADD_FAILURE marks the test failed but lets
        // it go on.
        ADD_FAILURE() << "VelostraLib.dll gave no PluginSite";
        return;
    }
    velostra::com::ComObject<PromptRecorder>::Create(observer);
    // A raw pointer into the object that observer owns; it stays valid as long as observer does.
    recorder = static_cast<PromptRecorder*>(observer.Get());
    site->Initialize2(CreateDictionary({{L"Locale", L"en-US"}}).Get(), observer.Get());
    // Pairs are written after Initialize2, into the dictionary the initialised site returns.
    const auto parameter = Parameter();
    for (const auto& pair : parameters) {
        parameter->put_Item(_bstr_t(pair.first), _bstr_t(pair.second));
    }
}

Microsoft::WRL::ComPtr<IDictionary> PluginSiteDouble::Parameter() const {
    Microsoft::WRL::ComPtr<IDictionary> dictionary;
    site->get_Parameter(dictionary.GetAddressOf());
    return dictionary;
}

Microsoft::WRL::ComPtr<IDictionary> PluginSiteDouble::Configuration() const {
    Microsoft::WRL::ComPtr<IDictionary> dictionary;
    site->get_Configuration(dictionary.GetAddressOf());
    return dictionary;
}

Microsoft::WRL::ComPtr<IDictionary> PluginSiteDouble::PreviousConfiguration() const {
    Microsoft::WRL::ComPtr<IDictionary> dictionary;
    site->get_PreviousConfiguration(dictionary.GetAddressOf());
    return dictionary;
}

std::wstring PluginSiteDouble::ConfigurationXml() const {
    _bstr_t xml;
    site->get_ConfigurationXml(xml.GetAddress());
    // An empty BSTR, null included, gives an empty string.
    return xml.length() != 0 ? std::wstring(static_cast<const wchar_t*>(xml)) : L"";
}

void PluginSiteDouble::SetConfigurationXml(const std::wstring& xml) const {
    site->put_ConfigurationXml(_bstr_t(xml.c_str()));
}

}  // namespace velostra::test
