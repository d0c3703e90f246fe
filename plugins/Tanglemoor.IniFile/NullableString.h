#pragma once
#include <string>

// A text that may be absent: an INI key that is missing or empty reads as
// null, and a null value is written back as an empty one.
class NullableString {
public:
    NullableString() = default;
    NullableString(const std::wstring& text) : isNull_(false), text_(text) {}

    static NullableString Null() { return NullableString(); }

    bool IsNull() const { return isNull_; }
    // The text; empty when null.
    const std::wstring& GetText() const { return text_; }

    bool operator==(const NullableString& other) const {
        return isNull_ == other.isNull_ && text_ == other.text_;
    }
    bool operator!=(const NullableString& other) const { return !(*this == other); }

private:
    bool isNull_ = true;
    std::wstring text_;
};
