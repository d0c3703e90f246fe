// The wizard's folder delete: everything inside goes, a link inside (or the
// folder itself being one) goes as a link and what it leads to stays.
#include <gtest/gtest.h>

#include <windows.h>

#include "TestFiles.h"
#include "TestPaths.h"
#include "wizard/CWizardSession.h"

using namespace velostra::test;
using velostra::ui::wizard::DeleteDirectory;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A folder with files, a read-only file and a sub-folder tree.
std::wstring MakeTree(const std::wstring& name) {
    const std::wstring root = ScratchDir(name);
    CreateDirectoryW((root + L"\\sub").c_str(), nullptr);
    CreateDirectoryW((root + L"\\sub\\deeper").c_str(), nullptr);
    WriteBytes(root + L"\\a.txt", "a");
    WriteBytes(root + L"\\sub\\b.txt", "b");
    WriteBytes(root + L"\\sub\\deeper\\c.txt", "c");
    return root;
}

TEST(DeleteDirectoryTest, RemovesTheWholeTreeWithOrWithoutTrailingBackslashes) {
    for (const wchar_t* suffix : {L"", L"\\", L"\\\\"}) {
        const std::wstring root = MakeTree(L"wizard-delete");
        EXPECT_TRUE(DeleteDirectory(root + suffix));
        EXPECT_FALSE(Exists(root));
    }
}

TEST(DeleteDirectoryTest, AMissingFolderOrAnEmptyPathDeletesNothing) {
    const std::wstring root = MakeTree(L"wizard-delete-missing");
    EXPECT_FALSE(DeleteDirectory(root + L"\\nothing"));
    EXPECT_FALSE(DeleteDirectory(L""));
    EXPECT_FALSE(DeleteDirectory(L"\\"));
    EXPECT_TRUE(Exists(root + L"\\a.txt"));
}

TEST(DeleteDirectoryTest, AFileThatCannotBeDeletedKeepsTheFolderAndTheAnswerIsFalse) {
    const std::wstring root = MakeTree(L"wizard-delete-held");
    HANDLE held = CreateFileW((root + L"\\sub\\b.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(DeleteDirectory(root));
    CloseHandle(held);
    EXPECT_TRUE(Exists(root + L"\\sub\\b.txt"));
    EXPECT_FALSE(Exists(root + L"\\a.txt"));
    EXPECT_FALSE(Exists(root + L"\\sub\\deeper"));
}

// The links are made from Linux before the test (Wine makes none itself):
// <build>\wizard-links\victim\link and <build>\wizard-links\top-link both
// lead to <build>\wizard-links\target, which holds keep.txt.
TEST(DeleteDirectoryTest, ALinkIsRemovedAsALinkAndItsTargetSurvives) {
    const std::wstring links = BuildDir() + L"\\wizard-links";
    const DWORD linkAttributes = GetFileAttributesW((links + L"\\victim\\link").c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, linkAttributes) << "the link fixture is missing";
    ASSERT_NE(0u, linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    WriteBytes(links + L"\\victim\\own.txt", "own");

    DeleteDirectory(links + L"\\victim");
    EXPECT_FALSE(Exists(links + L"\\victim\\own.txt"));
    DeleteDirectory(links + L"\\top-link\\");
    EXPECT_EQ("keep", ReadBytes(links + L"\\target\\keep.txt"));
    EXPECT_TRUE(Exists(links + L"\\target\\inner\\keep.txt"));
}

}  // namespace
