#include "VelostraLibDictionary.h"

#include <comdef.h>

#include <gtest/gtest.h>

#include "TestPaths.h"

namespace velostra::test {

Microsoft::WRL::ComPtr<IDictionary> CreateDictionary(
    std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs) {
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    static HMODULE library = LoadLibraryW((ProgramDir() + L"\\VelostraLib.dll").c_str());
    Microsoft::WRL::ComPtr<IDictionary> dictionary;
    auto get = library ? reinterpret_cast<GetClassObject>(GetProcAddress(library, "DllGetClassObject")) : nullptr;
    Microsoft::WRL::ComPtr<IClassFactory> factory;
    if (get == nullptr || FAILED(get(CLSID_Dictionary, IID_IClassFactory, &factory)) ||
        FAILED(factory->CreateInstance(nullptr, IID_IDictionary, &dictionary))) {
        ADD_FAILURE() << "VelostraLib.dll gave no Dictionary";
        return dictionary;
    }
    for (const auto& pair : pairs) {
        dictionary->put_Item(_bstr_t(pair.first), _bstr_t(pair.second));
    }
    return dictionary;
}

std::wstring DictionaryValue(IDictionary* dictionary, const wchar_t* key) {
    _bstr_t value;
    dictionary->get_Item(_bstr_t(key), value.GetAddress());
    return value.length() != 0 ? std::wstring(static_cast<const wchar_t*>(value)) : L"";
}

}  // namespace velostra::test
