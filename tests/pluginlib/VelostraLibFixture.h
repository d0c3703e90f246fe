#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <oaidl.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "pluginlib/VelostraLib.h"
#include "foundation/UniqueHandle.h"
#include "platform/com/Bstr.h"

using Microsoft::WRL::ComPtr;
using velostra::com::UniqueBstr;

// A BSTR owned by the test.
UniqueBstr Bstr(const std::wstring& text);
std::wstring Text(BSTR s);
// The reference count an object reports (AddRef then Release).
ULONG RefCount(IUnknown* object);

// A VARIANT owned by the test.
struct Variant {
    Variant() { ::VariantInit(&v); }
    explicit Variant(const std::wstring& text) : Variant() {
        v.vt = VT_BSTR;
        v.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    explicit Variant(long value) : Variant() {
        v.vt = VT_I4;
        v.lVal = value;
    }
    explicit Variant(IUnknown* object) : Variant() {
        v.vt = VT_UNKNOWN;
        v.punkVal = object;
        if (object) object->AddRef();
    }
    ~Variant() { ::VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT v;
};

// Late-bound call by member name; arguments in the order of the declaration.
// A property put passes the new value last.
HRESULT CallByName(IDispatch* object, const wchar_t* name, WORD flags, const std::vector<const VARIANT*>& arguments,
                   VARIANT* result);

// Each test runs in a single-threaded apartment with VelostraLib.dll loaded
// from the program folder, the way hosts load it: no registration.
class VelostraLibTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::wstring DllPath();

    ComPtr<IClassFactory> Factory(REFCLSID classId);
    template <class Interface>
    ComPtr<Interface> Create(REFCLSID classId) {
        ComPtr<Interface> object;
        ComPtr<IClassFactory> factory = Factory(classId);
        if (factory) {
            EXPECT_HRESULT_SUCCEEDED(factory->CreateInstance(nullptr, __uuidof(Interface), &object));
        }
        return object;
    }
    ComPtr<IDictionary> NewDictionary() { return Create<IDictionary>(CLSID_Dictionary); }

    // (name, value) of every entry, in the order the dictionary enumerates them.
    static std::vector<std::pair<std::wstring, std::wstring>> Entries(IDictionary* dictionary);
    static void Put(IDictionary* dictionary, const std::wstring& key, const std::wstring& value);
    static std::wstring Get(IDictionary* dictionary, const std::wstring& key);
    static long Count(IDictionary* dictionary);

    using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using CanUnloadNowFunction = HRESULT(STDAPICALLTYPE*)();

    velostra::UniqueModule module_;
    GetClassObjectFunction getClassObject_ = nullptr;
    CanUnloadNowFunction canUnloadNow_ = nullptr;

private:
    bool comStarted_ = false;
};
