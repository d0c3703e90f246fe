#pragma once
#include <string>

// A value of the plug-in's configuration entries: a type word in brackets
// followed by a text, "[SECTION]Options".
class TypedValue {
public:
    TypedValue() = default;
    TypedValue(const std::wstring& type, const std::wstring& text) : type_(type), text_(text) {}

    // Characters before the first '[' are dropped; the type (upper-cased,
    // trimmed) runs to the next ']', the text (trimmed) is the rest. Without
    // that ']' both stay empty.
    static TypedValue Parse(const std::wstring& text);

    const std::wstring& GetType() const { return type_; }
    const std::wstring& GetText() const { return text_; }
    std::wstring ToText() const { return L"[" + type_ + L"]" + text_; }

private:
    std::wstring type_;
    std::wstring text_;
};
