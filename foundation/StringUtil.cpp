#include "foundation/StringUtil.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace velostra {
namespace {

std::atomic<HMODULE> g_resourceModule{nullptr};

}  // namespace

std::wstring FormatPrintf(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    va_list counting;
    va_copy(counting, args);
    const int length = _vscwprintf(format, counting);
    va_end(counting);
    if (length <= 0) {
        va_end(args);
        return std::wstring();
    }
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    const int written = _vsnwprintf(buffer.data(), static_cast<size_t>(length), format, args);
    va_end(args);
    if (written < 0) {
        return std::wstring();
    }
    return std::wstring(buffer.data(), static_cast<size_t>(written));
}

void SetResourceModule(HMODULE module) { g_resourceModule.store(module); }

HMODULE GetResourceModule() {
    HMODULE module = g_resourceModule.load();
    return module != nullptr ? module : ::GetModuleHandleW(nullptr);
}

std::wstring LoadResourceString(UINT id) {
    HMODULE module = GetResourceModule();
    // With a zero buffer size LoadStringW hands out the read-only resource text
    // itself, so no length limit applies.
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) {
        return std::wstring();
    }
    return std::wstring(text, static_cast<size_t>(length));
}

int CompareNoCase(const std::wstring& a, const std::wstring& b) {
    // The C library's single-character folding, which follows the process's
    // C locale for character values below 256.
    auto fold = [](wchar_t c) -> unsigned {
        return c < 256 ? static_cast<unsigned>(std::toupper(c)) : static_cast<unsigned>(c);
    };
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const unsigned ca = fold(a[i]);
        const unsigned cb = fold(b[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

std::wstring ToWideString(const char* text) {
    if (text == nullptr) {
        return std::wstring();
    }
    const size_t size = std::strlen(text) + 1;
    std::vector<wchar_t> buffer(size, L'\0');
    const size_t converted = std::mbstowcs(buffer.data(), text, size);
    if (converted != static_cast<size_t>(-1)) {
        return std::wstring(buffer.data(), converted);
    }
    // Text the locale cannot convert: keep what converts up to the first
    // character that does not.
    std::wstring result;
    std::mbstate_t state{};
    const char* p = text;
    size_t left = size - 1;
    while (left > 0) {
        wchar_t c = 0;
        const size_t used = std::mbrtowc(&c, p, left, &state);
        if (used == 0 || used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            break;
        }
        result.push_back(c);
        p += used;
        left -= used;
    }
    return result;
}

std::wstring ReplaceAll(const std::wstring& text, const std::wstring& from, const std::wstring& to) {
    std::wstring result = text;
    if (from.empty()) {
        return result;
    }
    // The search resumes at the start of the inserted text, so an occurrence
    // formed with the following characters is replaced too. A replacement that
    // contains the pattern would never end that way; then skip past it.
    const bool skipInserted = to.find(from) != std::wstring::npos;
    size_t position = 0;
    while ((position = result.find(from, position)) != std::wstring::npos) {
        result.replace(position, from.size(), to);
        if (skipInserted) {
            position += to.size();
        }
    }
    return result;
}

std::wstring Trim(const std::wstring& text) {
    size_t begin = 0;
    while (begin < text.size() && std::iswspace(text[begin])) {
        ++begin;
    }
    size_t end = text.size();
    while (end > begin && std::iswspace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace velostra
