#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "foundation/UniqueHandle.h"

namespace velostra {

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
    UniqueHandle<NullHandleTraits<BSTR, &::SysFreeString>> value_;
};

}  // namespace velostra
