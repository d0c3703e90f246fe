/*
 * Splits the whole text into tokens in the constructor; NextToken then hands them out in order
 * through a cursor that only moves forward.
 */
#include "foundation/StringTokenizer.h"

namespace velostra {

StringTokenizer::StringTokenizer(const std::wstring& text, wchar_t delimiter) {
    std::wstring current;
    for (wchar_t c : text) {
        if (c == delimiter) {
            tokens_.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // This is the token after the last delimiter, and it is empty when the text ends in one.
    tokens_.push_back(current);
}

bool StringTokenizer::HasMoreTokens() const { return cursor_ < tokens_.size(); }

std::wstring StringTokenizer::NextToken() {
    if (cursor_ >= tokens_.size()) {
        return std::wstring();
    }
    return tokens_[cursor_++];
}

}  // namespace velostra
