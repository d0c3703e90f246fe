#include "console/ConfigurationFolder.h"

#include <windows.h>

namespace velostra::ui::console {
namespace {

// The path as the file system resolves it against the current directory;
// the path itself when that fails.
std::wstring FullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        return path;
    }
    full.resize(length);
    return full;
}

}  // namespace

std::wstring ConfigurationFolder(const std::wstring& path) {
    const std::wstring full = FullPath(path);
    const size_t separator = full.find_last_of(L"\\/");
    if (separator != std::wstring::npos) {
        return full.substr(0, separator) + L'\\';
    }
    // Only a name the system could not resolve gets here.
    return FullPath(L".") + L'\\';
}

}  // namespace velostra::ui::console
