/*
 * Formats printf-style templates taken from a dictionary: FormatTemplate walks the pattern,
 * ParseConversion reads each conversion, and FormatValue chooses between text handling and
 * FormatNumber, which builds a narrowed spec for _snwprintf.
 */
#include "plugins/support/FormatDictionaryText.h"

#include <comdef.h>
#include <wrl/client.h>

#include <cwchar>

namespace VelostraCppLib {

namespace {

// Widths and precisions beyond this are not text anyone wants to show; they
// only serve to exhaust memory.
constexpr long kMaxFieldWidth = 4096;

// A width or precision of -1 means the conversion gave none.
struct Conversion {
    std::wstring flags;
    long width = -1;
    long precision = -1;
    wchar_t type = 0;
    size_t end = 0;  // index just past the conversion
};

bool IsTextType(wchar_t c) {
    return c == L's' || c == L'S';
}

// c and C count as number conversions; FormatNumber prints them as a single character.
bool IsNumberType(wchar_t c) {
    return std::wcschr(L"diuoxXcC", c) != nullptr;
}

// The check after every digit stops both huge allocations and long overflow: "4096" is accepted,
// "4097" raises E_INVALIDARG.
long ReadDigits(const std::wstring& text, size_t& i) {
    long value = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        value = value * 10 + (text[i] - L'0');
        if (value > kMaxFieldWidth) {
            _com_issue_error(E_INVALIDARG);
        }
        ++i;
    }
    return value;
}

// Parses the conversion that starts at the '%' at index start; false when
// the text there is not one we substitute.
bool ParseConversion(const std::wstring& text, size_t start, Conversion& conversion) {
    size_t i = start + 1;
    // The null test is needed because wcschr also finds the terminator, so an embedded null would
    // otherwise be taken as a flag.
    while (i < text.size() && std::wcschr(L"-+ #0", text[i]) != nullptr && text[i] != L'\0') {
        conversion.flags += text[i++];
    }
    // A '0' right after '%' has already been taken as a flag, so "%05d" gives flag "0" and width
    // 5; a '*' width is not read and fails at the type check.
    if (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        conversion.width = ReadDigits(text, i);
    }
    if (i < text.size() && text[i] == L'.') {
        ++i;
        conversion.precision = ReadDigits(text, i);
    }
    // Length modifiers change nothing here: the value's own type decides.
    static const wchar_t* const kModifiers[] = {L"I64", L"I32", L"hh", L"ll", L"h", L"l", L"L", L"w", L"z", L"j", L"t", L"I"};
    // Longer modifiers come first so "I64" is not taken as "I" and "ll" is not taken as "l".
    for (const wchar_t* modifier : kModifiers) {
        const size_t length = std::wcslen(modifier);
        if (text.compare(i, length, modifier) == 0) {
            i += length;
            break;
        }
    }
    // An unknown type character makes the caller keep the '%' as literal text.
    if (i >= text.size() || !(IsTextType(text[i]) || IsNumberType(text[i]))) {
        return false;
    }
    conversion.type = text[i];
    conversion.end = i + 1;
    return true;
}

std::wstring Pad(const std::wstring& text, const Conversion& conversion) {
    // A width no larger than the text changes nothing; padding is always spaces, on the right only
    // with the '-' flag.
    if (conversion.width < 0 || static_cast<size_t>(conversion.width) <= text.size()) {
        return text;
    }
    const std::wstring fill(static_cast<size_t>(conversion.width) - text.size(), L' ');
    return conversion.flags.find(L'-') != std::wstring::npos ? text + fill : fill + text;
}

std::wstring FormatNumber(const FormatArgument& argument, const Conversion& conversion) {
    if (conversion.type == L'c' || conversion.type == L'C') {
        // The number is cast to wchar_t and shown as that single character.
        return Pad(std::wstring(1, static_cast<wchar_t>(argument.GetNumber())), conversion);
    }
    std::wstring spec = L"%" + conversion.flags;
    if (conversion.width >= 0) {
        spec += std::to_wstring(conversion.width);
    }
    if (conversion.precision >= 0) {
        spec += L"." + std::to_wstring(conversion.precision);
    }
    // Only wide arguments get I64, so the vararg read matches what is passed: 64 bits here, an int
    // below.
    if (argument.IsWide()) {
        spec += L"I64";
    }
    spec += conversion.type;
    // Width and precision are each capped at 4096 by ReadDigits, so the formatted field fits this
    // buffer.
    wchar_t buffer[kMaxFieldWidth + 64];
    int written = argument.IsWide()
                      ? _snwprintf(buffer, kMaxFieldWidth + 63, spec.c_str(), argument.GetNumber())
                      : _snwprintf(buffer, kMaxFieldWidth + 63, spec.c_str(), static_cast<int>(argument.GetNumber()));
    // A negative answer from _snwprintf gives empty text.
    if (written < 0) {
        written = 0;
    }
    return std::wstring(buffer, static_cast<size_t>(written));
}

std::wstring FormatValue(const FormatArgument& argument, const Conversion& conversion) {
    if (IsTextType(conversion.type)) {
        // A number under %s is printed in decimal, then cut by precision: "%.3s" with "abcdef"
        // gives "abc".
        std::wstring text = argument.IsText() ? argument.GetText() : std::to_wstring(argument.GetNumber());
        if (conversion.precision >= 0 && static_cast<size_t>(conversion.precision) < text.size()) {
            text.resize(static_cast<size_t>(conversion.precision));
        }
        return Pad(text, conversion);
    }
    if (argument.IsText()) {
        // A text under a number conversion is only padded, never parsed.
        return Pad(argument.GetText(), conversion);
    }
    return FormatNumber(argument, conversion);
}

}  // namespace

// Arguments are used in order, one per accepted conversion; "%%" always gives one '%'.
std::wstring FormatTemplate(const std::wstring& pattern, const std::vector<FormatArgument>& arguments) {
    std::wstring result;
    result.reserve(pattern.size());
    size_t next = 0;
    size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != L'%') {
            result += pattern[i++];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == L'%') {
            result += L'%';
            i += 2;
            continue;
        }
        Conversion conversion;
        // Only the '%' is copied here, so the rest of the conversion is copied as ordinary
        // characters: "%d%%" with no arguments gives "%d%".
        if (!ParseConversion(pattern, i, conversion) || next >= arguments.size()) {
            // Nothing to put there: keep the template's text.
            result += pattern[i++];
            continue;
        }
        result += FormatValue(arguments[next++], conversion);
        i = conversion.end;
    }
    return result;
}

std::wstring FormatDictionaryTextWith(IDictionary* dictionary, const std::wstring& key,
                                      const std::vector<FormatArgument>& arguments) {
    // A null dictionary gives empty text and formats nothing.
    if (dictionary == nullptr) {
        return std::wstring();
    }
    // The extra reference keeps the dictionary alive for the call.
    Microsoft::WRL::ComPtr<IDictionary> held(dictionary);
    _bstr_t name(key.c_str());
    BSTR value = nullptr;
    const HRESULT hr = held->get_Item(name, &value);
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
    // The false argument attaches the returned BSTR, so _bstr_t frees it.
    _bstr_t pattern(value, false);
    // The template is copied only up to its first null character.
    const std::wstring text = pattern.length() != 0 ? std::wstring(static_cast<const wchar_t*>(pattern)) : L"";
    return FormatTemplate(text, arguments);
}

}  // namespace VelostraCppLib
