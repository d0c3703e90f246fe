/*
 * Creates VelostraLib objects without registration by loading the DLL from the program folder and
 * calling DllGetClassObject. CreateDictionary fills a new Dictionary with pairs, and
 * CreatePluginSite initialises a site with the en-US locale and no observer. Every failure is
 * reported through ADD_FAILURE and ends in a null pointer.
 */
#include "VelostraLibDictionary.h"

#include <comdef.h>

#include <gtest/gtest.h>

#include "TestPaths.h"

namespace velostra::test {

namespace {

// An object of the installed VelostraLib.dll, created without registration.
template <class Interface>
Microsoft::WRL::ComPtr<Interface> CreateVelostraLibObject(REFCLSID clsid, const char* name) {
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    // There is one static per interface type. Loading the same path again shares the module that
    // is already loaded.
    static HMODULE library = LoadLibraryW((ProgramDir() + L"\\VelostraLib.dll").c_str());
    Microsoft::WRL::ComPtr<Interface> object;
    auto get = library ? reinterpret_cast<GetClassObject>(GetProcAddress(library, "DllGetClassObject")) : nullptr;
    Microsoft::WRL::ComPtr<IClassFactory> factory;
    if (get == nullptr || FAILED(get(clsid, IID_IClassFactory, &factory)) ||
        FAILED(factory->CreateInstance(nullptr, __uuidof(Interface), &object))) {
        ADD_FAILURE() << "VelostraLib.dll gave no " << name;
        // Ensures a null result whenever any step fails.
        object.Reset();
    }
    return object;
}

}  // namespace

Microsoft::WRL::ComPtr<IDictionary> CreateDictionary(
    std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs) {
    auto dictionary = CreateVelostraLibObject<IDictionary>(CLSID_Dictionary, "Dictionary");
    if (!dictionary) {
        // A null dictionary is returned as is and the pairs are skipped.
        return dictionary;
    }
    for (const auto& pair : pairs) {
        dictionary->put_Item(_bstr_t(pair.first), _bstr_t(pair.second));
    }
    return dictionary;
}

Microsoft::WRL::ComPtr<IPluginSite> CreatePluginSite() {
    auto site = CreateVelostraLibObject<IPluginSite>(CLSID_PluginSite, "PluginSite");
    // Initialised as a host does, so that the site holds its plug-in pages.
    if (site && FAILED(site->Initialize(_bstr_t(L"en-US"), nullptr))) {
        ADD_FAILURE() << "VelostraLib.dll's PluginSite refused to initialise";
    }
    return site;
}

std::wstring DictionaryValue(IDictionary* dictionary, const wchar_t* key) {
    _bstr_t value;
    dictionary->get_Item(_bstr_t(key), value.GetAddress());
    // A missing key and an empty value both give an empty string.
    return value.length() != 0 ? std::wstring(static_cast<const wchar_t*>(value)) : L"";
}

}  // namespace velostra::test
