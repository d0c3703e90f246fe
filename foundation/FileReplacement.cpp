#include "foundation/FileReplacement.h"

#include <atomic>
#include <cwchar>
#include <vector>

#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"

namespace velostra {
namespace {

constexpr wchar_t kMarker[] = L".velostra-";
constexpr wchar_t kExtension[] = L".tmp";

// The folder (with its backslash, possibly empty) and the file name.
std::pair<std::wstring, std::wstring> SplitPath(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return {std::wstring(), path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The writing process's id in a temporary's name, or 0 when the name is not
// one of ours for this file name.
DWORD WriterOf(const std::wstring& entry, const std::wstring& fileName) {
    const std::wstring prefix = fileName + kMarker;
    const size_t extension = std::wcslen(kExtension);
    if (entry.size() <= prefix.size() + extension || _wcsnicmp(entry.c_str(), prefix.c_str(), prefix.size()) != 0 ||
        _wcsicmp(entry.c_str() + entry.size() - extension, kExtension) != 0) {
        return 0;
    }
    DWORD pid = 0;
    size_t i = prefix.size();
    for (; i < entry.size() && iswdigit(entry[i]); ++i) {
        pid = pid * 10 + static_cast<DWORD>(entry[i] - L'0');
    }
    const bool wellFormed = i > prefix.size() && (entry[i] == L'-' || entry.compare(i, std::wstring::npos, kExtension) == 0);
    return wellFormed ? pid : 0;
}

// A process we cannot look at counts as alive: its file is never removed.
bool IsAlive(DWORD pid) {
    if (pid == ::GetCurrentProcessId()) {
        return true;
    }
    UniqueKernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process) {
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    }
    return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// The target's attributes and security descriptor onto the new file, as
// replacing it in place would have kept them.
DWORD CarryOver(const std::wstring& target, const std::wstring& temporary) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    ::GetFileSecurityW(target.c_str(), parts, nullptr, 0, &size);
    std::vector<BYTE> descriptor(size);
    if (size == 0 || !::GetFileSecurityW(target.c_str(), parts, descriptor.data(), size, &size)) {
        return ::GetLastError();
    }
    // Only an owner may hand the file to another owner; the access rules
    // matter most and must come along.
    if (!::SetFileSecurityW(temporary.c_str(), parts, descriptor.data()) &&
        !::SetFileSecurityW(temporary.c_str(), DACL_SECURITY_INFORMATION, descriptor.data())) {
        return ::GetLastError();
    }
    const DWORD kept = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (!::SetFileAttributesW(temporary.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL)) {
        return ::GetLastError();
    }
    return ERROR_SUCCESS;
}

}  // namespace

FileReplacement::FileReplacement(std::wstring target) : target_(std::move(target)) {
    static std::atomic<unsigned> counter{0};
    RemoveStaleTemporaries(target_);
    temporary_ = FormatPrintf(L"%s%s%lu-%u%s", target_.c_str(), kMarker, ::GetCurrentProcessId(), ++counter,
                              kExtension);
}

FileReplacement::~FileReplacement() { Discard(); }

DWORD FileReplacement::Commit() noexcept {
    if (done_) {
        return ERROR_INVALID_FUNCTION;
    }
    DWORD error = CarryOver(target_, temporary_);
    if (error == ERROR_SUCCESS &&
        !::MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = ::GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        Discard();
        return error;
    }
    done_ = true;
    return ERROR_SUCCESS;
}

void FileReplacement::Discard() noexcept {
    if (done_) {
        return;
    }
    done_ = true;
    // A read-only attribute carried over must not keep the file from going.
    ::SetFileAttributesW(temporary_.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(temporary_.c_str());
}

void FileReplacement::RemoveStaleTemporaries(const std::wstring& target) noexcept {
    try {
        const auto [folder, fileName] = SplitPath(target);
        WIN32_FIND_DATAW entry{};
        UniqueFindHandle search(
            ::FindFirstFileW((folder + fileName + kMarker + L"*" + kExtension).c_str(), &entry));
        if (!search) {
            return;
        }
        do {
            const DWORD pid = WriterOf(entry.cFileName, fileName);
            if (pid != 0 && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !IsAlive(pid)) {
                const std::wstring stale = folder + entry.cFileName;
                ::SetFileAttributesW(stale.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(stale.c_str());
            }
        } while (::FindNextFileW(search.get(), &entry));
    } catch (...) {
        // Tidying is never worth failing the write it comes before.
    }
}

}  // namespace velostra
