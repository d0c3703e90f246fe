#pragma once
#include <ocidl.h>

namespace velostra::test {

// A property page that shows nothing: tests of the plug-in contract only hand
// pages around. IUnknown comes from the COM object that wraps the stub.
class PropertyPageStub : public IPropertyPage {
public:
    STDMETHODIMP SetPageSite(IPropertyPageSite*) override { return E_NOTIMPL; }
    STDMETHODIMP Activate(HWND, LPCRECT, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP Deactivate() override { return E_NOTIMPL; }
    STDMETHODIMP GetPageInfo(PROPPAGEINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP SetObjects(ULONG, IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP Show(UINT) override { return E_NOTIMPL; }
    STDMETHODIMP Move(LPCRECT) override { return E_NOTIMPL; }
    STDMETHODIMP IsPageDirty() override { return S_FALSE; }
    STDMETHODIMP Apply() override { return S_OK; }
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }
};

}  // namespace velostra::test
