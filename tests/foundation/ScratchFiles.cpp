/*
 * Implements the scratch-file helpers with only the C runtime and Win32, so checks on files never
 * depend on the code under test. FileCloser lets a unique_ptr close each opened FILE on every
 * return path, including gtest's early ASSERT returns.
 */
#include "ScratchFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>

#include "foundation/UniqueHandle.h"

namespace velostra::test {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    UniqueFile file(::_wfopen(path.c_str(), L"rb"));
    if (!file) {
        return bytes;
    }
    char chunk[4096];
    // Reads 4 KB chunks until fread returns 0, at end of file or on a read error.
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file.get())) > 0;) {
        bytes.append(chunk, n);
    }
    return bytes;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    UniqueFile file(::_wfopen(path.c_str(), L"wb"));
    // ASSERT only returns from this helper; the failure is still recorded for the running test.
    ASSERT_TRUE(file) << "cannot write the test file";
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
}

int CountFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    // The pattern lists every entry, including the . and .. entries, which are directories and are
    // skipped below.
    UniqueFindHandle search(::FindFirstFileW((folder + L"\\*").c_str(), &entry));
    int count = 0;
    // A missing or unreadable folder counts as zero files.
    if (!search) {
        return count;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            ++count;
        }
    } while (::FindNextFileW(search.get(), &entry));
    return count;
}

}  // namespace velostra::test
