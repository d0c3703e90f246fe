#include "pluginlib/CPluginSite.h"

#include <string>

#include "pluginlib/CDictionary.h"
#include "pluginlib/CPluginPages.h"
#include "platform/com/ComObject.h"

using velostra::com::BstrView;
using velostra::com::ComObject;
using velostra::com::CopyBstr;
using velostra::com::UniqueBstr;

namespace {

// The value of a dictionary entry, and whether the dictionary has the key.
HRESULT ReadEntry(IDictionary* dictionary, const wchar_t* name, bool& present, UniqueBstr& value) {
    UniqueBstr key(::SysAllocString(name));
    if (!key) {
        return E_OUTOFMEMORY;
    }
    VARIANT_BOOL exists = VARIANT_FALSE;
    HRESULT hr = dictionary->IsExist(key.get(), &exists);
    present = SUCCEEDED(hr) && exists != VARIANT_FALSE;
    if (FAILED(hr) || !present) {
        return hr;
    }
    return dictionary->get_Item(key.get(), value.put());
}

}  // namespace

CPluginSite::CPluginSite() noexcept {
    // A dictionary that cannot be created stays empty; its getter then
    // hands out no object.
    ComObject<CDictionary>::Create(parameter_);
    ComObject<CDictionary>::Create(configuration_);
    ComObject<CDictionary>::Create(previousConfiguration_);
}

void* CPluginSite::FindInterface(REFIID iid) noexcept {
    return velostra::com::CastTo<IPluginSite, IDispatch, IPropertyPageSite>(this, iid);
}

STDMETHODIMP CPluginSite::Initialize(BSTR locale, IPluginSiteObserver* pObserver) {
    // Prepare everything first so a failure leaves the site as it was.
    UniqueBstr localeCopy;
    HRESULT hr = CopyBstr(locale, localeCopy.put());
    Microsoft::WRL::ComPtr<IPluginPages> pages;
    if (SUCCEEDED(hr)) {
        hr = ComObject<CPluginPages>::Create(pages);
    }
    if (FAILED(hr)) {
        return hr;
    }
    locale_ = std::move(localeCopy);
    observer_ = pObserver;
    pluginPages_ = std::move(pages);
    return S_OK;
}

STDMETHODIMP CPluginSite::get_locale(BSTR* pVal) {
    return CopyBstr(locale_.get(), pVal);
}

template <class Interface>
HRESULT CPluginSite::Hand(const Microsoft::WRL::ComPtr<Interface>& member, Interface** pVal) noexcept {
    if (!pVal) {
        return S_OK;
    }
    return member.CopyTo(pVal);
}

STDMETHODIMP CPluginSite::get_Parameter(IDictionary** pVal) {
    return Hand(parameter_, pVal);
}

STDMETHODIMP CPluginSite::get_Configuration(IDictionary** pVal) {
    return Hand(configuration_, pVal);
}

STDMETHODIMP CPluginSite::get_PluginPages(IPluginPages** pVal) {
    return Hand(pluginPages_, pVal);
}

STDMETHODIMP CPluginSite::get_PreviousConfiguration(IDictionary** pVal) {
    return Hand(previousConfiguration_, pVal);
}

STDMETHODIMP CPluginSite::Prompt(long priority, BSTR message) {
    // Hold the observer for the call: while answering, the host may
    // initialise the site again and so release the site's reference.
    const Microsoft::WRL::ComPtr<IPluginSiteObserver> observer = observer_;
    if (!observer) {
        return S_OK;
    }
    return observer->OnPrompt(priority, message);
}

STDMETHODIMP CPluginSite::Initialize2(IDictionary* pVariables, IPluginSiteObserver* pObserver) {
    // Without variables the site has no locale and no file prefix to offer:
    // refuse, and keep whatever the site had.
    if (!pVariables) {
        return E_POINTER;
    }
    variables_ = pVariables;
    UniqueBstr key(::SysAllocString(L"Locale"));
    if (!key) {
        return E_OUTOFMEMORY;
    }
    UniqueBstr locale;
    HRESULT hr = pVariables->get_Item(key.get(), locale.put());
    if (FAILED(hr)) {
        return hr;
    }
    return Initialize(locale.get(), pObserver);
}

STDMETHODIMP CPluginSite::get_ConfigurationXml(BSTR* pVal) {
    return CopyBstr(configurationXml_.get(), pVal);
}

STDMETHODIMP CPluginSite::put_ConfigurationXml(BSTR newVal) {
    BSTR copy = nullptr;
    HRESULT hr = CopyBstr(newVal, &copy);
    if (SUCCEEDED(hr)) {
        configurationXml_.reset(copy);
    }
    return hr;
}

STDMETHODIMP CPluginSite::get_Version(long* pVal) {
    if (!pVal) {
        return E_POINTER;
    }
    *pVal = kVersion;
    return S_OK;
}

STDMETHODIMP CPluginSite::GetPrivateFilePath(BSTR Name, BSTR* pPath) {
    if (!pPath) {
        return E_POINTER;
    }
    *pPath = nullptr;
    // Held for the call, like the observer in Prompt: the dictionary is the host's.
    const Microsoft::WRL::ComPtr<IDictionary> variables = variables_;
    if (!variables) {
        return E_FAIL;
    }
    return velostra::com::GuardedCall([&]() -> HRESULT {
        bool present = false;
        UniqueBstr prefix;
        HRESULT hr = ReadEntry(variables.Get(), L"PrivateFilePathPrefix", present, prefix);
        if (FAILED(hr)) {
            return hr;
        }
        if (!present) {
            return E_FAIL;
        }
        // The prefix ends where the plug-in's own name begins: no separator.
        std::wstring path(BstrView(prefix.get()));
        path.append(BstrView(Name));
        *pPath = velostra::com::AllocBstr(path);
        return *pPath ? S_OK : E_OUTOFMEMORY;
    });
}

STDMETHODIMP CPluginSite::OnStatusChange(DWORD) {
    return S_OK;
}

STDMETHODIMP CPluginSite::GetLocaleID(LCID* localeId) {
    if (!localeId) {
        return E_POINTER;
    }
    *localeId = ::GetThreadLocale();
    return S_OK;
}

STDMETHODIMP CPluginSite::GetPageContainer(IUnknown** container) {
    if (container) {
        *container = nullptr;
    }
    return E_NOTIMPL;
}

STDMETHODIMP CPluginSite::TranslateAccelerator(MSG*) {
    return E_NOTIMPL;
}
