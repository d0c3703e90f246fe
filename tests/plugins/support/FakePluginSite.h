#pragma once
#include <windows.h>
#include <wrl/client.h>

#include <map>
#include <string>
#include <vector>

#include "platform/com/ComObject.h"
#include "pluginlib/VelostraLib.h"
#include "plugins/support/SiteContext.h"

namespace velostra::test {

// A plug-in site for driving a plug-in directly: a PluginSite of the
// installed VelostraLib.dll underneath gives the dictionaries, the plug-in
// pages and PreviousConfiguration; the XML text and every Prompt are kept
// here. get_Parameter and get_Configuration answer the HRESULTs a test chooses.
class FakePluginSite : public IPluginSite {
public:
    struct Message {
        long priority;
        std::wstring text;
        bool operator==(const Message& other) const { return priority == other.priority && text == other.text; }
    };

    FakePluginSite();

    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPluginSite, IDispatch>(this, iid); }

    // A new site, its parameters filled.
    static Microsoft::WRL::ComPtr<IPluginSite> Make(FakePluginSite*& site,
                                                    const std::map<std::wstring, std::wstring>& parameters = {});

    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Initialize(BSTR, IPluginSiteObserver*) override { return E_NOTIMPL; }
    STDMETHODIMP get_locale(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Parameter(IDictionary** value) override;
    STDMETHODIMP get_Configuration(IDictionary** value) override;
    STDMETHODIMP get_PluginPages(IPluginPages** value) override {
        return real ? real->get_PluginPages(value) : E_UNEXPECTED;
    }
    STDMETHODIMP Prompt(LONG priority, BSTR message) override;
    STDMETHODIMP Initialize2(IDictionary*, IPluginSiteObserver*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ConfigurationXml(BSTR* value) override;
    STDMETHODIMP put_ConfigurationXml(BSTR value) override;
    STDMETHODIMP get_PreviousConfiguration(IDictionary** value) override {
        return real ? real->get_PreviousConfiguration(value) : E_UNEXPECTED;
    }
    STDMETHODIMP get_Version(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPrivateFilePath(BSTR, BSTR*) override { return E_NOTIMPL; }

    // The site as a plug-in's work is handed it.
    VelostraCppLib::SiteContext Context() { return {this, configuration.Get(), parameter.Get()}; }

    // The PreviousConfiguration dictionary of the site underneath.
    Microsoft::WRL::ComPtr<IDictionary> PreviousConfiguration() const;
    void SetParameter(const std::wstring& key, const std::wstring& value);
    void SetEntry(const std::wstring& key, const std::wstring& value);
    // Every Configuration pair in key order.
    std::map<std::wstring, std::wstring> Entries() const;
    // The messages of one priority.
    std::vector<std::wstring> Texts(long priority) const;

    Microsoft::WRL::ComPtr<IPluginSite> real;
    Microsoft::WRL::ComPtr<IDictionary> parameter;
    Microsoft::WRL::ComPtr<IDictionary> configuration;
    std::wstring xml;
    std::vector<Message> messages;
    HRESULT parameterResult = S_OK;
    HRESULT configurationResult = S_OK;
    // Counts the calls that reached the site's dictionaries.
    int dictionaryCalls = 0;
};

}  // namespace velostra::test
