/*
 * Shared fixture and helpers for the library tests. SetUp starts a single-threaded apartment and
 * loads the DLL by path, so class factories come from its DllGetClassObject export rather than
 * from the registry. TearDown asks DllCanUnloadNow to confirm that every object and lock was
 * released, then unloads the DLL and ends COM. Free helpers convert between std::wstring and BSTR,
 * read a reference count and call IDispatch members by name. Put, Get, Count and Entries drive
 * IDictionary and report failures as nonfatal expectations.
 */
#include "VelostraLibFixture.h"

#include "TestPaths.h"

UniqueBstr Bstr(const std::wstring& text) {
    // Allocating by length keeps embedded null characters, and an empty string gives an empty BSTR
    // rather than null.
    return UniqueBstr(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}

std::wstring Text(BSTR s) {
    return std::wstring(velostra::com::BstrView(s));
}

ULONG RefCount(IUnknown* object) {
    // AddRef followed by Release leaves the count as it was, and returns the count that Release
    // reports.
    object->AddRef();
    return object->Release();
}

HRESULT CallByName(IDispatch* object, const wchar_t* name, WORD flags, const std::vector<const VARIANT*>& arguments,
                   VARIANT* result) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // An unknown name returns the lookup error without invoking; otherwise Invoke's result is
    // returned.
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
        return hr;
    }
    // IDispatch takes the arguments last to first.
    std::vector<VARIANT> reversed;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
        // Each VARIANT is copied by value as a plain struct, so the caller keeps ownership of
        // anything the arguments point to, and nothing here is freed.
        reversed.push_back(**it);
    }
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A property put passes its value as the one named argument DISPID_PROPERTYPUT. For put
    // Item(key, value), reversed is [value, key], and rgvarg[0], the value, is the named one.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        parameters.rgdispidNamedArgs = &putId;
        parameters.cNamedArgs = 1;
    }
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    // Invoke may fill the EXCEPINFO strings; all three are freed whether or not they were set.
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result, &exception, &argumentError);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    return hr;
}

std::wstring VelostraLibTest::DllPath() {
    return velostra::test::ProgramDir() + L"\\VelostraLib.dll";
}

void VelostraLibTest::SetUp() {
    ASSERT_HRESULT_SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // Set only after CoInitializeEx succeeds, since a failed assert returns early and TearDown
    // must then skip CoUninitialize.
    comStarted_ = true;
    module_.reset(::LoadLibraryW(DllPath().c_str()));
    ASSERT_TRUE(module_) << "cannot load VelostraLib.dll, error " << ::GetLastError();
    // Both exports are resolved up front, and a missing one ends SetUp.
    getClassObject_ = reinterpret_cast<GetClassObjectFunction>(::GetProcAddress(module_.get(), "DllGetClassObject"));
    canUnloadNow_ = reinterpret_cast<CanUnloadNowFunction>(::GetProcAddress(module_.get(), "DllCanUnloadNow"));
    ASSERT_NE(nullptr, getClassObject_);
    ASSERT_NE(nullptr, canUnloadNow_);
}

void VelostraLibTest::TearDown() {
    // Every object of a test is gone by now: the library must agree.
    if (canUnloadNow_) {
        EXPECT_EQ(S_OK, canUnloadNow_()) << "an object or lock of VelostraLib is still alive";
    }
    // The DLL is released before CoUninitialize, while the apartment is still alive.
    module_.reset();
    if (comStarted_) {
        ::CoUninitialize();
    }
}

ComPtr<IClassFactory> VelostraLibTest::Factory(REFCLSID classId) {
    ComPtr<IClassFactory> factory;
    // Asks the export directly, bypassing the registry. A failure is recorded, and an empty
    // pointer is returned.
    EXPECT_HRESULT_SUCCEEDED(getClassObject_(classId, IID_PPV_ARGS(&factory)));
    return factory;
}

// Walks _NewEnum one element at a time until Next returns anything but S_OK. Each element is
// expected to be an IDispatch that also answers IDictionaryEntry, and the name-value pairs are
// kept in enumeration order.
std::vector<std::pair<std::wstring, std::wstring>> VelostraLibTest::Entries(IDictionary* dictionary) {
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    ComPtr<IUnknown> unknown;
    EXPECT_HRESULT_SUCCEEDED(dictionary->get__NewEnum(&unknown));
    ComPtr<IEnumVARIANT> enumerator;
    if (!unknown || FAILED(unknown.As(&enumerator))) {
        ADD_FAILURE() << "_NewEnum gave no IEnumVARIANT";
        return entries;
    }
    for (;;) {
        Variant element;
        ULONG fetched = 0;
        if (enumerator->Next(1, &element.v, &fetched) != S_OK) {
            break;
        }
        EXPECT_EQ(1u, fetched);
        EXPECT_EQ(VT_DISPATCH, element.v.vt);
        ComPtr<IDictionaryEntry> entry;
        EXPECT_HRESULT_SUCCEEDED(element.v.pdispVal->QueryInterface(IID_PPV_ARGS(&entry)));
        UniqueBstr name, value;
        EXPECT_HRESULT_SUCCEEDED(entry->get_Name(name.put()));
        EXPECT_HRESULT_SUCCEEDED(entry->get_Value(value.put()));
        entries.emplace_back(Text(name.get()), Text(value.get()));
    }
    return entries;
}

void VelostraLibTest::Put(IDictionary* dictionary, const std::wstring& key, const std::wstring& value) {
    // The temporary BSTRs last until the end of the full expression, so they outlive the call.
    EXPECT_EQ(S_OK, dictionary->put_Item(Bstr(key).get(), Bstr(value).get()));
}

std::wstring VelostraLibTest::Get(IDictionary* dictionary, const std::wstring& key) {
    UniqueBstr value;
    EXPECT_EQ(S_OK, dictionary->get_Item(Bstr(key).get(), value.put()));
    return Text(value.get());
}

long VelostraLibTest::Count(IDictionary* dictionary) {
    // -1 is returned unchanged if get_Count fails without writing a value.
    long count = -1;
    EXPECT_EQ(S_OK, dictionary->get_Count(&count));
    return count;
}
