/*
 * Tests TextFile's opening rules, UTF-8 handling and line reading, each test in its own scratch
 * folder. The second TryOpen argument truncates when true and appends when false, as the append
 * test shows.
 */
#include <windows.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "TestPaths.h"
#include "plugins/support/TextFile.h"

using VelostraCppLib::TextFile;

namespace velostra::test {
namespace {

TEST(PluginTextFileTest, OpeningForWritingAReadOnlyFileFailsWithoutTouchingIt) {
    const std::wstring path = ScratchDir(L"plugin-textfile-readonly") + L"\\prefs.js";
    WriteBytes(path, "kept\r\n");
    // The write open must fail on the read-only file. The attribute is cleared again before the
    // bytes are compared, and "kept" surviving proves the file was not truncated.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);

    TextFile file(path);
    EXPECT_FALSE(file.TryOpen(TextFile::ModeWrite, true, nullptr));
    EXPECT_FALSE(file.IsOpen());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ("kept\r\n", ReadBytes(path));
}

TEST(PluginTextFileTest, ReadingAMissingFileFailsAndCreatesNoFolders) {
    const std::wstring folder = ScratchDir(L"plugin-textfile-missing");
    TextFile file(folder + L"\\sub\\missing.txt");
    EXPECT_FALSE(file.TryOpen(TextFile::ModeRead, false, nullptr));
    // INVALID_FILE_ATTRIBUTES here means the sub folder was never created.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"\\sub").c_str()));
}

TEST(PluginTextFileTest, Utf8WritesAByteOrderMarkAndReadsWithOrWithoutOne) {
    const std::wstring folder = ScratchDir(L"plugin-textfile-utf8");
    {
        TextFile file(folder + L"\\out.txt");
        ASSERT_TRUE(file.TryOpen(TextFile::ModeWrite, true, L"UTF-8"));
        file.WriteLine(L"\u00e9t\u00e9");
    }
    // The bytes are the UTF-8 byte order mark EF BB BF, é as C3 A9 twice around t, then CRLF from
    // WriteLine.
    EXPECT_EQ("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\n", ReadBytes(folder + L"\\out.txt"));

    // This file has no mark and uses bare LF endings, yet ReadLine must return the same text.
    WriteBytes(folder + L"\\bare.txt", "\xC3\xA9t\xC3\xA9\nzwei\n");
    for (const wchar_t* name : {L"\\out.txt", L"\\bare.txt"}) {
        TextFile file(folder + name);
        ASSERT_TRUE(file.TryOpen(TextFile::ModeRead, false, L"UTF-8"));
        ASSERT_TRUE(file.HasMoreData());
        EXPECT_EQ(L"\u00e9t\u00e9", file.ReadLine()) << name;
    }
}

TEST(PluginTextFileTest, AppendKeepsWhatIsThereAndLinesReadBackInOrder) {
    const std::wstring path = ScratchDir(L"plugin-textfile-append") + L"\\log.txt";
    TextFile file(path);
    ASSERT_TRUE(file.TryOpen(TextFile::ModeWrite, true, nullptr));
    file.WriteLine(L"one");
    file.Close();
    // false appends, so the file holds "one\r\ntwo\r\n".
    ASSERT_TRUE(file.TryOpen(TextFile::ModeWrite, false, nullptr));
    file.WriteLine(L"two");
    file.Close();

    ASSERT_TRUE(file.TryOpen(TextFile::ModeRead, false, nullptr));
    std::vector<std::wstring> lines;
    while (file.HasMoreData()) {
        lines.push_back(file.ReadLine());
    }
    // The trailing empty string is the line after the final CRLF, which HasMoreData still reports.
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"two", L""}), lines);
    EXPECT_EQ(path, file.GetPath());
}

}  // namespace
}  // namespace velostra::test
