/*
 * Implements the shared IPlugin methods: Initialize keeps the site and its dictionaries and sets
 * initialized_, RunOperation admits capture and restore only after that, and Guarded turns every
 * exception into an HRESULT.
 */
#include "plugins/support/PluginBase.h"

#include "plugins/support/ErrorPrompt.h"
#include "plugins/support/Exception.h"
#include "plugins/support/SiteContext.h"

namespace VelostraCppLib {

namespace {

// One dictionary of the site; a site that answers success without one has
// nothing a plug-in could use.
template <class Getter>
HRESULT TakeDictionary(IPluginSite* site, Getter getter, Microsoft::WRL::ComPtr<IDictionary>& dictionary) {
    // ReleaseAndGetAddressOf drops anything the pointer held before the call.
    HRESULT hr = (site->*getter)(dictionary.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && !dictionary) {
        hr = E_POINTER;
    }
    return hr;
}

}  // namespace

PluginBase::PluginBase(Dictionaries taken) noexcept : taken_(taken) {}

template <class Body>
HRESULT PluginBase::Guarded(HRESULT onPluginException, Body&& body) noexcept {
    try {
        return body();
    } catch (const Exception& error) {
        // Reports a plug-in Exception through the site, then answers the caller's chosen result.
        PromptException(site_.Get(), parameter_.Get(), Exception(error));
        return onPluginException;
    } catch (...) {
        // Every other exception becomes the HRESULT ResultOfCurrentException gives, so nothing
        // crosses the COM boundary.
        return ResultOfCurrentException();
    }
}

HRESULT PluginBase::TakeDictionaries(IPluginSite* site) {
    // Fetched into locals and kept only when all succeed, so a failure keeps no partial set.
    Microsoft::WRL::ComPtr<IDictionary> parameter, configuration, previous;
    HRESULT hr = TakeDictionary(site, &IPluginSite::get_Parameter, parameter);
    if (SUCCEEDED(hr)) {
        hr = TakeDictionary(site, &IPluginSite::get_Configuration, configuration);
    }
    // PreviousConfiguration is requested only by plug-ins constructed with
    // WithPreviousConfiguration.
    if (SUCCEEDED(hr) && taken_ == Dictionaries::WithPreviousConfiguration) {
        hr = TakeDictionary(site, &IPluginSite::get_PreviousConfiguration, previous);
    }
    if (SUCCEEDED(hr)) {
        parameter_ = parameter;
        configuration_ = configuration;
        previousConfiguration_ = previous;
    }
    return hr;
}

STDMETHODIMP PluginBase::Initialize(IPluginSite* site) {
    // Reset before anything else, so a failing second Initialize leaves nothing from the first.
    initialized_ = false;
    ReleaseDictionaries();
    const HRESULT hr = Guarded(E_FAIL, [&] {
        // The new site is kept even when a later step fails; a null site empties site_ and answers
        // E_POINTER.
        if (site != site_.Get()) {
            site_ = site;
        }
        if (!site_) {
            return E_POINTER;
        }
        const HRESULT taken = TakeDictionaries(site_.Get());
        // OnInitialize runs only once the dictionaries are kept, so it can read them.
        return SUCCEEDED(taken) ? OnInitialize() : taken;
    });
    initialized_ = SUCCEEDED(hr);
    if (!initialized_) {
        // The host never calls a plug-in whose Initialize failed again.
        ReleaseDictionaries();
    }
    return hr;
}

void PluginBase::ReleaseDictionaries() noexcept {
    parameter_.Reset();
    configuration_.Reset();
    previousConfiguration_.Reset();
}

HRESULT PluginBase::RunOperation(long* result, long (PluginBase::*operation)()) noexcept {
    if (!result) {
        return E_POINTER;
    }
    *result = 0;
    if (!initialized_) {
        return E_UNEXPECTED;
    }
    // A reported Exception answers S_OK, since the zero result already tells the host the
    // operation failed.
    return Guarded(S_OK, [&] {
        *result = (this->*operation)();
        return S_OK;
    });
}

STDMETHODIMP PluginBase::GetSystemConfiguration(long* result) {
    return RunOperation(result, &PluginBase::Capture);
}

STDMETHODIMP PluginBase::SetSystemConfiguration(long* result) {
    return RunOperation(result, &PluginBase::Restore);
}

HRESULT PluginBase::AddPropertyPage(IPropertyPage* page) {
    if (!site_) {
        return E_UNEXPECTED;
    }
    Microsoft::WRL::ComPtr<IPluginPages> pages;
    HRESULT hr = site_->get_PluginPages(pages.GetAddressOf());
    // A success without a PluginPages object answers E_POINTER.
    if (SUCCEEDED(hr) && !pages) {
        hr = E_POINTER;
    }
    return SUCCEEDED(hr) ? pages->Add(page) : hr;
}

}  // namespace VelostraCppLib
