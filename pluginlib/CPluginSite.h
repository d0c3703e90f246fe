#pragma once
#include <ocidl.h>
#include <wrl/client.h>

#include "pluginlib/VelostraLib.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchImpl.h"

// The object a host hands to one plug-in: the plug-in's parameters, the
// settings it captures or restores, its property pages, and the way back to
// the host's observer. Also the site of the plug-in's property pages.
class CPluginSite : public velostra::com::DispatchImpl<IPluginSite>, public IPropertyPageSite {
public:
    CPluginSite() noexcept;

    void* FindInterface(REFIID iid) noexcept;

    // IPluginSite
    STDMETHODIMP Initialize(BSTR locale, IPluginSiteObserver* pObserver) override;
    STDMETHODIMP get_locale(BSTR* pVal) override;
    STDMETHODIMP get_Parameter(IDictionary** pVal) override;
    STDMETHODIMP get_Configuration(IDictionary** pVal) override;
    STDMETHODIMP get_PluginPages(IPluginPages** pVal) override;
    STDMETHODIMP Prompt(long priority, BSTR message) override;
    STDMETHODIMP Initialize2(IDictionary* pVariables, IPluginSiteObserver* pObserver) override;
    STDMETHODIMP get_ConfigurationXml(BSTR* pVal) override;
    STDMETHODIMP put_ConfigurationXml(BSTR newVal) override;
    STDMETHODIMP get_PreviousConfiguration(IDictionary** pVal) override;
    STDMETHODIMP get_Version(long* pVal) override;
    STDMETHODIMP GetPrivateFilePath(BSTR Name, BSTR* pPath) override;

    // IPropertyPageSite
    STDMETHODIMP OnStatusChange(DWORD flags) override;
    STDMETHODIMP GetLocaleID(LCID* localeId) override;
    STDMETHODIMP GetPageContainer(IUnknown** container) override;
    STDMETHODIMP TranslateAccelerator(MSG* message) override;

    // The contract's version of the site.
    static constexpr long kVersion = 2;

private:
    template <class Interface>
    static HRESULT Hand(const Microsoft::WRL::ComPtr<Interface>& member, Interface** pVal) noexcept;

    // Declared in this order so that destruction releases them in reverse:
    // the collections first, the observer last.
    Microsoft::WRL::ComPtr<IPluginSiteObserver> observer_;
    velostra::com::UniqueBstr locale_;
    Microsoft::WRL::ComPtr<IDictionary> variables_;
    Microsoft::WRL::ComPtr<IDictionary> parameter_;
    Microsoft::WRL::ComPtr<IDictionary> configuration_;
    Microsoft::WRL::ComPtr<IPluginPages> pluginPages_;
    velostra::com::UniqueBstr configurationXml_;
    Microsoft::WRL::ComPtr<IDictionary> previousConfiguration_;
};
