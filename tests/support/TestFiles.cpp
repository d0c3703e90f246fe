/*
 * Raw Win32 file helpers for tests that read whole files, write exact contents, count the files in
 * a folder and copy a module resource's bytes. Handles are held by UniqueFileHandle and
 * UniqueFindHandle, so every return path closes them. A failed write is reported to gtest as a
 * non-fatal failure.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "foundation/UniqueHandle.h"

namespace velostra::test {

namespace {
// Converts to UTF-8 for gtest messages. The first call measures the size including the terminator,
// so the string gets size-1 characters, and a failed measure (0) gives an empty string.
std::string Narrow(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    return narrow;
}
}  // namespace

std::optional<std::string> TryReadBytes(const std::wstring& path) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    // Reads in 64 KiB chunks until ReadFile fails or returns zero bytes at end of file; a read
    // error part-way returns the bytes gathered so far.
    while (::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    return bytes;
}

std::string ReadBytes(const std::wstring& path) { return TryReadBytes(path).value_or(std::string()); }

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    UniqueFileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    const bool ok = file && ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    if (!ok) {
        ADD_FAILURE() << "cannot write the test file " << Narrow(path) << " (" << ::GetLastError() << ")";
    }
    return ok;
}

int CountFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    UniqueFindHandle search(::FindFirstFileW((folder + L"\\*").c_str(), &entry));
    int count = 0;
    if (!search) {
        return count;
    }
    do {
        // Entries with the directory bit, including '.' and '..', are skipped, and a missing
        // folder gives 0.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            ++count;
        }
    } while (::FindNextFileW(search.get(), &entry));
    return count;
}

std::string ResourceBytes(HMODULE module, UINT id, const wchar_t* type) {
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    HGLOBAL loaded = found != nullptr ? ::LoadResource(module, found) : nullptr;
    const char* data = loaded != nullptr ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
    return data != nullptr ? std::string(data, ::SizeofResource(module, found)) : std::string();
}

}  // namespace velostra::test
