/*
 * Holds a message key and its arguments, and builds the message only when FormatText is called,
 * choosing the FormatDictionaryText call that matches the argument count.
 */
#include "plugins/support/Exception.h"

#include "plugins/support/FormatDictionaryText.h"

namespace VelostraCppLib {

Exception::Exception(const std::wstring& key, const std::wstring& argument)
    : key_(key), argumentCount_(1), argument1_(argument) {}

// Any index other than 1 or 2 answers argument3_, which the one-argument constructor leaves empty.
const std::wstring& Exception::GetArgument(int index) const {
    switch (index) {
    case 1:
        return argument1_;
    case 2:
        return argument2_;
    default:
        return argument3_;
    }
}

std::wstring Exception::FormatText(IDictionary* parameters) const {
    switch (argumentCount_) {
    case 1:
        return FormatDictionaryText(parameters, key_, argument1_);
    case 2:
        return FormatDictionaryText(parameters, key_, argument1_, argument2_);
    case 3:
        return FormatDictionaryText(parameters, key_, argument1_, argument2_, argument3_);
    // A count outside 1 to 3 gives empty text without reading the dictionary.
    default:
        return std::wstring();
    }
}

}  // namespace VelostraCppLib
