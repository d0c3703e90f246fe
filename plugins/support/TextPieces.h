#pragma once
#include <cwctype>
#include <string>
#include <vector>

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

// The pieces of a comma-separated list, trimmed, empty ones dropped, in
// their order.
inline std::vector<std::wstring> SplitList(const std::wstring& list) {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(L',', start);
        std::wstring piece = Trim(list.substr(start, comma == std::wstring::npos ? comma : comma - start));
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
        if (comma == std::wstring::npos) {
            return pieces;
        }
        start = comma + 1;
    }
}

}  // namespace VelostraCppLib
