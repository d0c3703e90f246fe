#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string_view>

#include "foundation/BString.h"

namespace velostra::com {

// A null BSTR is a valid empty string, so "no string" and "empty" are the
// same value for the owner.
using velostra::UniqueBstr;

// The characters of a BSTR, embedded NULs included (null gives empty).
inline std::wstring_view BstrView(BSTR s) noexcept {
    return s ? std::wstring_view(s, ::SysStringLen(s)) : std::wstring_view();
}

// A new BSTR with the given characters; null when out of memory.
inline BSTR AllocBstr(std::wstring_view text) noexcept {
    return ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Copies a BSTR for an out argument or a member: a null source gives null,
// so a value that was never set stays unset.
inline HRESULT CopyBstr(BSTR source, BSTR* copy) noexcept {
    if (!copy) {
        return E_POINTER;
    }
    *copy = nullptr;
    if (!source) {
        return S_OK;
    }
    *copy = ::SysAllocStringLen(source, ::SysStringLen(source));
    return *copy ? S_OK : E_OUTOFMEMORY;
}

}  // namespace velostra::com
