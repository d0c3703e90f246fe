#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace velostra {

// Owns one VARIANT and clears it at the end of its scope.
class VariantValue {
public:
    VariantValue() { ::VariantInit(&value_); }
    explicit VariantValue(const std::wstring& text) {
        ::VariantInit(&value_);
        value_.vt = VT_BSTR;
        value_.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    explicit VariantValue(int number) {
        ::VariantInit(&value_);
        value_.vt = VT_I4;
        value_.lVal = number;
    }
    ~VariantValue() { ::VariantClear(&value_); }
    VariantValue(const VariantValue&) = delete;
    VariantValue& operator=(const VariantValue&) = delete;

    VARIANT& Get() { return value_; }
    const VARIANT& Get() const { return value_; }
    // For out-parameters: clears what is owned first.
    VARIANT* Put() {
        ::VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};

}  // namespace velostra
