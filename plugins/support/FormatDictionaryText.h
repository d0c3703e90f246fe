#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pluginlib/VelostraLib.h"

namespace VelostraCppLib {

// One value for a message template: a text for %s, a number for %d and its
// kin.
class FormatArgument {
public:
    FormatArgument(const wchar_t* text) : isText_(true), text_(text != nullptr ? text : L"") {}
    FormatArgument(const std::wstring& text) : isText_(true), text_(text) {}
    FormatArgument(int value) : number_(value) {}
    FormatArgument(long value) : number_(value) {}
    FormatArgument(unsigned value) : number_(value) {}
    FormatArgument(unsigned long value) : number_(value) {}
    FormatArgument(long long value) : number_(value), wide_(true) {}
    FormatArgument(unsigned long long value) : number_(static_cast<long long>(value)), wide_(true) {}

    bool IsText() const { return isText_; }
    const std::wstring& GetText() const { return text_; }
    long long GetNumber() const { return number_; }
    bool IsWide() const { return wide_; }

private:
    bool isText_ = false;
    std::wstring text_;
    long long number_ = 0;
    bool wide_ = false;
};

// printf-style formatting of a template with typed values: %s takes a text,
// %d, %i, %u, %x, %X, %o and %c a number, %% is a percent sign. Conversions
// beyond the values given, and ones this formatter does not know, stay in the
// text as written: templates come from installed definitions and may ask for
// more than a caller has.
std::wstring FormatTemplate(const std::wstring& pattern, const std::vector<FormatArgument>& arguments);

// The template stored under key in the dictionary (as a rule the site's
// Parameter dictionary), formatted with the arguments. A key the dictionary
// lacks gives the empty text. COM failures are raised as _com_error.
std::wstring FormatDictionaryTextWith(IDictionary* dictionary, const std::wstring& key,
                                      const std::vector<FormatArgument>& arguments);

template <class... Arguments>
std::wstring FormatDictionaryText(IDictionary* dictionary, const std::wstring& key, const Arguments&... arguments) {
    return FormatDictionaryTextWith(dictionary, key, std::vector<FormatArgument>{FormatArgument(arguments)...});
}

}  // namespace VelostraCppLib
