// A stand-in for the system's HTTP request object (WinHttpRequest), for tests
// that register it in place of the real class: it answers every call the
// usage report makes as the real object does when the request goes out, and
// appends the id of each call to "http-request.txt" in the current folder,
// so a test can tell how far a report got.
#include <windows.h>
#include <oaidl.h>

#include <cstdio>

#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"

namespace {

// {2087C2F4-2CEF-4953-A8AB-66779B670495}
const CLSID kWinHttpRequestClass = {0x2087c2f4, 0x2cef, 0x4953, {0xa8, 0xab, 0x66, 0x77, 0x9b, 0x67, 0x04, 0x95}};
// {016FE2EC-B2C8-45F8-B23B-39E53A75396B}: IWinHttpRequest, dual.
const IID kWinHttpRequestInterface = {0x016fe2ec, 0xb2c8, 0x45f8, {0xb2, 0x3b, 0x39, 0xe5, 0x3a, 0x75, 0x39, 0x6b}};

class HttpRequestStandIn : public IDispatch {
public:
    void* FindInterface(REFIID iid) noexcept {
        if (::IsEqualIID(iid, kWinHttpRequestInterface)) {
            return static_cast<IDispatch*>(this);
        }
        return velostra::com::CastTo<IDispatch>(this, iid);
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (FILE* record = _wfopen(L"http-request.txt", L"a")) {
            std::fprintf(record, "%ld\n", static_cast<long>(id));
            std::fclose(record);
        }
        if (result != nullptr) {
            ::VariantInit(result);
        }
        return S_OK;
    }
};

const velostra::com::ClassEntry kClasses[] = {
    {&kWinHttpRequestClass, &velostra::com::ComObject<HttpRequestStandIn>::CreateObject},
};

}  // namespace

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** result) {
    return velostra::com::GetClassObject(kClasses, classId, iid, result);
}

STDAPI DllCanUnloadNow() { return velostra::com::ComModule::CanUnloadNow(); }
