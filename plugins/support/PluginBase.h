#pragma once
#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include "pluginlib/VelostraLib.h"

namespace VelostraCppLib {

// The IPlugin side the plug-ins share: Initialize keeps the site and its
// Parameter and Configuration dictionaries (and PreviousConfiguration for the
// plug-ins with pages), and capture and restore run behind one barrier.
//
//   class CPluginImpl : public VelostraCppLib::PluginBase {   // FindInterface: CastTo<IPlugin, ...>
//       long Capture() override;   // GetSystemConfiguration's result
//       long Restore() override;   // SetSystemConfiguration's result
//   };
//
// A plug-in that is its own property page also takes PreviousConfiguration
// and offers itself to the host:
//   CPluginImpl() : PluginBase(Dictionaries::WithPreviousConfiguration) {}
//   HRESULT OnInitialize() override { return AddPropertyPage(this); }
//
// Initialize: a null site answers E_POINTER; a site that cannot hand out a
// dictionary makes Initialize answer that failure (E_POINTER when it hands
// out none); a second call releases the dictionaries of the first, and a
// failed call keeps none. Until an Initialize has succeeded, capture and
// restore answer E_UNEXPECTED.
//
// Capture and restore: a VelostraCppLib::Exception is reported through the
// site's Prompt as an error, with its text from Parameter, and gives result 0
// and S_OK; a _com_error answers its HRESULT, running out of memory
// E_OUTOFMEMORY, anything else E_UNEXPECTED. No exception leaves a method.
class PluginBase : public IPlugin {
public:
    // What Initialize takes from the site besides the site itself.
    enum class Dictionaries { ParameterAndConfiguration, WithPreviousConfiguration };

    STDMETHODIMP Initialize(IPluginSite* site) override;
    STDMETHODIMP GetSystemConfiguration(long* result) override;
    STDMETHODIMP SetSystemConfiguration(long* result) override;

protected:
    explicit PluginBase(Dictionaries taken = Dictionaries::ParameterAndConfiguration) noexcept;
    virtual ~PluginBase() = default;
    PluginBase(const PluginBase&) = delete;
    PluginBase& operator=(const PluginBase&) = delete;

    virtual long Capture() = 0;
    virtual long Restore() = 0;
    // Runs at the end of a successful Initialize, the site and dictionaries
    // kept; its failure (or exception, reported as above) fails Initialize.
    virtual HRESULT OnInitialize() { return S_OK; }

    // Adds a page to the site's PluginPages, for the host to show.
    HRESULT AddPropertyPage(IPropertyPage* page);

    bool IsInitialized() const noexcept { return initialized_; }
    IPluginSite* Site() const noexcept { return site_.Get(); }
    IDictionary* Parameter() const noexcept { return parameter_.Get(); }
    IDictionary* Configuration() const noexcept { return configuration_.Get(); }
    // Null unless the plug-in asked for it.
    IDictionary* PreviousConfiguration() const noexcept { return previousConfiguration_.Get(); }

private:
    HRESULT TakeDictionaries(IPluginSite* site);
    void ReleaseDictionaries() noexcept;
    template <class Body>
    HRESULT Guarded(HRESULT onPluginException, Body&& body) noexcept;
    HRESULT RunOperation(long* result, long (PluginBase::*operation)()) noexcept;

    Dictionaries taken_;
    bool initialized_ = false;
    Microsoft::WRL::ComPtr<IPluginSite> site_;
    Microsoft::WRL::ComPtr<IDictionary> parameter_;
    Microsoft::WRL::ComPtr<IDictionary> configuration_;
    Microsoft::WRL::ComPtr<IDictionary> previousConfiguration_;
};

}  // namespace VelostraCppLib
