/*
 * Splits a configuration value into its bracketed type word and the text after it.
 */
#include "plugins/Tanglemoor.IniFile/TypedValue.h"

#include <cwctype>

#include "plugins/support/TextPieces.h"

TypedValue TypedValue::Parse(const std::wstring& text) {
    const size_t open = text.find(L'[');
    if (open == std::wstring::npos) {
        return TypedValue();
    }
    const size_t close = text.find(L']', open + 1);
    if (close == std::wstring::npos) {
        return TypedValue();
    }
    std::wstring type = VelostraCppLib::Trim(text.substr(open + 1, close - open - 1));
    for (wchar_t& c : type) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    // For " x[ section ] Options " the type is SECTION and the text is Options.
    return TypedValue(type, VelostraCppLib::Trim(text.substr(close + 1)));
}
