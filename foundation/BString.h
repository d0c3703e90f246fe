#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace velostra {

// Owns one BSTR: texts handed to and received from COM interfaces.
class BString {
public:
    BString() = default;
    explicit BString(const std::wstring& text)
        : value_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~BString() { ::SysFreeString(value_); }
    BString(const BString&) = delete;
    BString& operator=(const BString&) = delete;

    BSTR Get() const { return value_; }
    // For out-parameters: frees what is owned and hands out the empty slot.
    BSTR* Put() {
        ::SysFreeString(value_);
        value_ = nullptr;
        return &value_;
    }
    std::wstring ToString() const {
        return value_ ? std::wstring(value_, ::SysStringLen(value_)) : std::wstring();
    }

private:
    BSTR value_ = nullptr;
};

}  // namespace velostra
