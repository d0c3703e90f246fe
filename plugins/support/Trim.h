#pragma once
#include <cwctype>
#include <string>

namespace VelostraCppLib {

// A copy without leading and trailing white space (iswspace).
inline std::wstring Trim(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(text[begin])) {
        ++begin;
    }
    while (end > begin && std::iswspace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace VelostraCppLib
