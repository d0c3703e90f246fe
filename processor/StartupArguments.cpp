/*
 * Reads the process command line into a configuration path and an agent flag, and derives the
 * folder a configuration lives in. ProcessArguments drops the program name, Parse looks only at
 * the first two remaining arguments, and ConfigurationFolder falls back to the current directory.
 */
#include "processor/StartupArguments.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "foundation/UniqueHandle.h"

namespace velostra::ui::processor {

StartupArguments StartupArguments::Parse(const std::vector<std::wstring>& arguments) {
    StartupArguments result;
    if (!arguments.empty()) {
        result.path = arguments[0];
    }
    // The match is exact and case-sensitive, so "/AGENT" or "/agent:x" leaves byAgent false.
    result.byAgent = arguments.size() >= 2 && arguments[1] == L"/agent";
    return result;
}

std::vector<std::wstring> StartupArguments::ProcessArguments() {
    int count = 0;
    UniqueLocalMemory list(::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::wstring> arguments;
    if (!list) {
        return arguments;
    }
    auto* argv = static_cast<LPWSTR*>(list.get());
    // Starting at 1 skips argv[0], the program name.
    for (int i = 1; i < count; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

std::wstring CurrentDirectory() {
    // The size can change between the two calls; ask until it fits.
    std::wstring directory;
    DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    while (needed != 0) {
        directory.assign(needed, L'\0');
        const DWORD written = ::GetCurrentDirectoryW(needed, directory.data());
        // On success the count excludes the terminator and is below the buffer size. A larger
        // count is the size now needed, so the loop retries, and zero (failure) ends with an empty
        // string.
        if (written < needed) {
            directory.resize(written);
            return directory;
        }
        needed = written;
    }
    return std::wstring();
}

std::wstring ConfigurationFolder(const std::wstring& path, const std::function<std::wstring()>& currentDirectory) {
    // A buffer sized for this path, so no length can overrun it.
    std::vector<wchar_t> buffer(path.begin(), path.end());
    buffer.push_back(L'\0');
    ::PathRemoveFileSpecW(buffer.data());
    std::wstring folder(buffer.data());
    // For example, "config.xml" has no folder part, so the current directory is used, while
    // "C:\cfg\config.xml" gives "C:\cfg\".
    if (folder.empty()) {
        folder = currentDirectory();
    }
    if (folder.empty() || folder.back() != L'\\') {
        folder += L'\\';
    }
    return folder;
}

std::wstring ConfigurationFolder(const std::wstring& path) { return ConfigurationFolder(path, CurrentDirectory); }

}  // namespace velostra::ui::processor
