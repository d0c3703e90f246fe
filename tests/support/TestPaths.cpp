/*
 * Resolves test locations from folders the build passes in as macros, and makes scratch folders
 * under the build tree.
 */
#include "TestPaths.h"

#include <windows.h>
#include <shlobj.h>

namespace velostra::test {

std::wstring ProgramDir() { return VELOSTRA_TEST_BIN_DIR; }
std::wstring TestProgramDir() { return VELOSTRA_TEST_TESTBIN_DIR; }
std::wstring SourceDir() { return VELOSTRA_TEST_SOURCE_DIR; }
std::wstring BuildDir() { return VELOSTRA_TEST_BUILD_DIR; }

std::wstring FixturePath(const std::wstring& relative) {
    return SourceDir() + L"\\tests\\fixtures\\" + relative;
}

// Any earlier folder of this name is deleted with its contents, with no UI, and then made again
// empty; a failed delete of an absent folder is ignored.
std::wstring ScratchDir(const std::wstring& name) {
    std::wstring dir = BuildDir() + L"\\scratch\\" + name;
    // SHFileOperation wants a double-terminated list.
    std::wstring from = dir + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
    SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr);
    return dir;
}

}  // namespace velostra::test
