#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace velostra {

// Splits a text at a one-character delimiter. Every delimiter ends a token, so
// empty tokens are kept: "a,,b," gives a, "", b, ""; the empty text gives one
// empty token.
class StringTokenizer {
public:
    StringTokenizer(const std::wstring& text, wchar_t delimiter);

    bool HasMoreTokens() const;
    // The next token; the empty text when none is left.
    std::wstring NextToken();

private:
    std::vector<std::wstring> tokens_;
    std::size_t cursor_ = 0;
};

}  // namespace velostra
