#pragma once
#include <windows.h>

#include <new>
#include <string>

#include "plugins/support/FormatDictionaryText.h"
#include "pluginlib/VelostraLib.h"

namespace VelostraCppLib {

// The site objects a plug-in's work reads and writes, borrowed from the
// plug-in object for one call. Dictionary and site failures are raised as
// _com_error; a missing site or dictionary reads as empty and takes nothing.
class SiteContext {
public:
    SiteContext(IPluginSite* site, IDictionary* configuration, IDictionary* parameter)
        : site_(site), configuration_(configuration), parameter_(parameter) {}

    IPluginSite* Site() const { return site_; }
    IDictionary* Configuration() const { return configuration_; }
    IDictionary* Parameter() const { return parameter_; }

    // Sends the text as it is.
    void Prompt(long priority, const std::wstring& text) const;
    // Sends the Parameter template under key, filled with the arguments.
    template <class... Arguments>
    void PromptText(long priority, const wchar_t* key, const Arguments&... arguments) const {
        Prompt(priority, FormatDictionaryText(parameter_, key, arguments...));
    }

    bool Has(const wchar_t* name) const;
    // The Configuration entry; an absent one gives the empty text.
    std::wstring Get(const std::wstring& name) const;
    void Put(const std::wstring& name, const std::wstring& value) const;

private:
    IPluginSite* site_;
    IDictionary* configuration_;
    IDictionary* parameter_;
};

// The body of a GetSystemConfiguration or SetSystemConfiguration: its result
// (0 until the body answers) and S_OK, or the HRESULT of a COM failure. No
// exception leaves the method.
template <class Body>
HRESULT GuardedResult(long* result, Body&& body) noexcept;

// The HRESULT of the exception being handled: a COM failure's own code, the
// others as out of memory or unexpected. Call it only inside a catch block.
HRESULT ResultOfCurrentException() noexcept;

template <class Body>
HRESULT GuardedResult(long* result, Body&& body) noexcept {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = 0;
    try {
        *result = body();
        return S_OK;
    } catch (...) {
        return ResultOfCurrentException();
    }
}

}  // namespace VelostraCppLib
