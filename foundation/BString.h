#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "foundation/UniqueHandle.h"

namespace velostra {

// The owner of a raw BSTR (COM server code hands these out and takes them in).
using UniqueBstr = UniqueHandle<NullHandleTraits<BSTR, &::SysFreeString>>;

// Owns one BSTR: texts handed to and received from COM interfaces.
class BString {
public:
    BString() = default;
    explicit BString(const std::wstring& text)
        : value_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}

    BSTR Get() const { return value_.get(); }
    // For out-parameters: frees what is owned and hands out the empty slot.
    BSTR* Put() { return value_.put(); }
    std::wstring ToString() const {
        return value_ ? std::wstring(value_.get(), ::SysStringLen(value_.get())) : std::wstring();
    }

private:
    UniqueBstr value_;
};

}  // namespace velostra
