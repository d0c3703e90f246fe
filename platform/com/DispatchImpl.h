#pragma once
#include <windows.h>
#include <oaidl.h>

#include <wrl/client.h>

#include "platform/com/ComModule.h"

namespace velostra::com {

// IDispatch for a dual interface, answered from the type library embedded in
// this module (ComModule::LoadTypeInfo), so scripts and late-bound callers
// reach the same methods as vtable callers, without registration.
//
//   class CDictionary : public velostra::com::DispatchImpl<IDictionary> { ... };
//
// The type information is loaded on first use and kept by the object.
template <class Interface>
class DispatchImpl : public Interface {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 1;
        return S_OK;
    }

    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) {
            return E_POINTER;
        }
        *info = nullptr;
        if (index != 0) {
            return DISP_E_BADINDEX;
        }
        HRESULT hr = EnsureTypeInfo();
        return FAILED(hr) ? hr : typeInfo_.CopyTo(info);
    }

    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!::IsEqualIID(iid, IID_NULL)) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        HRESULT hr = EnsureTypeInfo();
        return FAILED(hr) ? hr : typeInfo_->GetIDsOfNames(names, count, ids);
    }

    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                        EXCEPINFO* exception, UINT* argumentError) override {
        if (!::IsEqualIID(iid, IID_NULL)) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        HRESULT hr = EnsureTypeInfo();
        if (FAILED(hr)) {
            return hr;
        }
        return typeInfo_->Invoke(static_cast<Interface*>(this), id, flags, parameters, result, exception,
                                 argumentError);
    }

protected:
    DispatchImpl() = default;
    ~DispatchImpl() = default;

private:
    HRESULT EnsureTypeInfo() noexcept {
        if (typeInfo_) {
            return S_OK;
        }
        return ComModule::LoadTypeInfo(__uuidof(Interface), &typeInfo_);
    }

    Microsoft::WRL::ComPtr<ITypeInfo> typeInfo_;
};

}  // namespace velostra::com
