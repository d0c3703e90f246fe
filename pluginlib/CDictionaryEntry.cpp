/*
 * Holds a name and a value as owned BSTRs. Getters return copies made by CopyBstr. Setters go
 * through Replace, which installs a new string only after its copy has been made.
 */
#include "pluginlib/CDictionaryEntry.h"

#include "platform/com/ComObject.h"

using velostra::com::CopyBstr;
using velostra::com::UniqueBstr;

void* CDictionaryEntry::FindInterface(REFIID iid) noexcept {
    return velostra::com::CastTo<IDictionaryEntry, IDispatch>(this, iid);
}

STDMETHODIMP CDictionaryEntry::get_Name(BSTR* pVal) {
    return CopyBstr(name_.get(), pVal);
}

STDMETHODIMP CDictionaryEntry::put_Name(BSTR newVal) {
    return Replace(name_, newVal);
}

STDMETHODIMP CDictionaryEntry::get_Value(BSTR* pVal) {
    return CopyBstr(value_.get(), pVal);
}

STDMETHODIMP CDictionaryEntry::put_Value(BSTR newVal) {
    return Replace(value_, newVal);
}

HRESULT CDictionaryEntry::Replace(UniqueBstr& target, BSTR newVal) noexcept {
    // Copy first: running out of memory keeps the old value.
    BSTR copy = nullptr;
    HRESULT hr = CopyBstr(newVal, &copy);
    if (SUCCEEDED(hr)) {
        // The old string is freed only here, once the copy exists.
        target.reset(copy);
    }
    return hr;
}
