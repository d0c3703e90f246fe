/*
 * Carries out the SiteContext calls over the borrowed site and Configuration dictionary, and maps
 * a caught exception back to an HRESULT for GuardedResult. Check turns each failed dictionary
 * HRESULT into a _com_error.
 */
#include "plugins/support/SiteContext.h"

#include <comdef.h>

namespace VelostraCppLib {

namespace {

// Any failing HRESULT becomes a _com_error, so callers handle one exception type; success codes
// such as S_FALSE pass through.
void Check(HRESULT hr) {
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
}

}  // namespace

void SiteContext::Prompt(long priority, const std::wstring& text) const {
    if (site_ != nullptr) {
        site_->Prompt(priority, _bstr_t(text.c_str()));
    }
}

bool SiteContext::Has(const wchar_t* name) const {
    VARIANT_BOOL exists = VARIANT_FALSE;
    if (configuration_ != nullptr) {
        Check(configuration_->IsExist(_bstr_t(name), &exists));
    }
    return exists != VARIANT_FALSE;
}

std::wstring SiteContext::Get(const std::wstring& name) const {
    if (configuration_ == nullptr) {
        return std::wstring();
    }
    BSTR value = nullptr;
    Check(configuration_->get_Item(_bstr_t(name.c_str()), &value));
    // The returned BSTR is attached without a copy, so it is freed on every return path;
    // SysStringLen gives the length, so embedded nulls survive.
    const _bstr_t owned(value, false);
    return value != nullptr ? std::wstring(value, SysStringLen(value)) : std::wstring();
}

void SiteContext::Put(const std::wstring& name, const std::wstring& value) const {
    if (configuration_ == nullptr) {
        // Unlike Get and Has, a write with no dictionary is a failure and is raised as E_POINTER.
        _com_issue_error(E_POINTER);
    }
    Check(configuration_->put_Item(_bstr_t(name.c_str()), _bstr_t(value.c_str())));
}

HRESULT ResultOfCurrentException() noexcept {
    try {
        // Rethrows the exception in flight so the catch clauses can sort it; called outside a
        // catch block, this would end in std::terminate.
        throw;
    } catch (const _com_error& e) {
        // A _com_error that holds a success code still stands for a failure, so it becomes E_FAIL
        // and the caller never reads it as success.
        return FAILED(e.Error()) ? e.Error() : E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace VelostraCppLib
