/*
 * Tests TextFile in scratch folders, checking written bytes through the raw helpers rather than
 * through TextFile itself. A write with DispositionCreate goes to a temporary file that replaces
 * the target only when the write completes, so failed or abandoned writers leave the old file and
 * no temporary file. Default text goes through the user's ANSI code page, and the first Open sets
 * the process locale once. Ansi builds the expected bytes for whichever code page is running.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "TestFiles.h"
#include "TestPaths.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/TextFile.h"

using namespace velostra;
using velostra::test::CountFiles;
using velostra::test::ReadBytes;
using velostra::test::WriteBytes;

namespace {

std::string Ansi(const std::wstring& text) {
    // The first call, with no output buffer, returns the needed byte count; the second fills the
    // string. Passing an explicit length leaves out the terminating zero.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr,
                          nullptr);
    return bytes;
}

// A character of the running ANSI code page that is not ASCII.
std::wstring NonAsciiOfCodePage() { return ::GetACP() == 932 ? L"\x65e5\x672c" : L"\x00e9\x00fc"; }

// A character neither code page has (Thai).
const std::wstring kUnrepresentable = L"\x0e01";

}  // namespace

TEST(TextFileTest, OpeningForWritingCreatesTheMissingFolders) {
    const std::wstring root = test::ScratchDir(L"fnd-text-folders");
    const std::wstring path = root + L"\\a\\b\\c.txt";
    TextFile file(path);
    file.Open(TextFile::ModeWrite, TextFile::DispositionCreate);
    file.WriteLine(L"x");
    file.Close();
    // Open creates the missing folders a and b, while c.txt itself becomes a file, not a folder.
    EXPECT_TRUE(::PathIsDirectoryW((root + L"\\a\\b").c_str()));
    // WriteLine ends each line with CR LF.
    EXPECT_EQ(ReadBytes(path), "x\r\n");
    EXPECT_FALSE(::PathIsDirectoryW(path.c_str()));
}

TEST(TextFileTest, MissingFileForReadingIsNotFoundAfterCreatingItsFolders) {
    const std::wstring root = test::ScratchDir(L"fnd-text-missing");
    const std::wstring path = root + L"\\d\\missing.txt";
    TextFile file(path);
    try {
        file.Open(TextFile::ModeRead, TextFile::DispositionMustExist);
        FAIL() << "no exception";
    } catch (const NotFoundException& e) {
        // The folders are created even though opening for reading then fails.
        EXPECT_EQ(e.GetTarget(), path);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(::PathIsDirectoryW((root + L"\\d").c_str()));
    // Reading with DispositionCreate still requires the file to exist and leaves the object
    // closed.
    EXPECT_THROW(file.Open(TextFile::ModeRead, TextFile::DispositionCreate), NotFoundException);
    EXPECT_FALSE(file.IsOpen());
}

TEST(TextFileTest, ReadsLineByLineAndToTheEnd) {
    const std::wstring root = test::ScratchDir(L"fnd-text-read");
    WriteBytes(root + L"\\two.txt", "one\r\ntwo\r\n");
    TextFile file(root + L"\\two.txt");
    file.Open(TextFile::ModeRead, TextFile::DispositionMustExist);
    std::vector<std::wstring> lines;
    while (file.HasMoreData()) {
        lines.push_back(file.ReadLine());
    }
    // HasMoreData stays true after the last line end, so a final empty line is read.
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"one", L"two", L""}));
    file.Close();

    WriteBytes(root + L"\\empty.txt", "");
    TextFile empty(root + L"\\empty.txt");
    empty.Open(TextFile::ModeRead, TextFile::DispositionMustExist);
    // An empty file reads as empty text.
    EXPECT_EQ(empty.ReadToEnd(), L"");
}

TEST(TextFileTest, ReadIfExistsGivesTheTextOrNothingForAMissingFile) {
    const std::wstring root = test::ScratchDir(L"fnd-text-optional");
    WriteBytes(root + L"\\hosts", "127.0.0.1 localhost\r\n");
    // Text mode turns the line end into a line feed.
    EXPECT_EQ(TextFile::ReadIfExists(root + L"\\hosts"), L"127.0.0.1 localhost\n");
    // A missing file gives empty text instead of an exception.
    EXPECT_EQ(TextFile::ReadIfExists(root + L"\\absent"), L"");
}

TEST(TextFileTest, WritesThroughTheUsersCodePage) {
    const std::wstring root = test::ScratchDir(L"fnd-text-ansi");
    const std::wstring text = L"a " + NonAsciiOfCodePage();
    {
        TextFile file(root + L"\\ansi.txt");
        file.Open(TextFile::ModeWrite, TextFile::DispositionCreate);
        file.WriteLine(text);
        // An empty line writes only CR LF. The file is not closed explicitly; leaving the scope
        // must still commit it.
        file.WriteLine(L"");
    }
    EXPECT_EQ(ReadBytes(root + L"\\ansi.txt"), Ansi(text) + "\r\n\r\n");

    TextFile file(root + L"\\ansi.txt");
    file.Open(TextFile::ModeRead, TextFile::DispositionMustExist);
    // Reading converts back and turns each CR LF into LF.
    EXPECT_EQ(file.ReadToEnd(), text + L"\n\n");

    // From the first open on, the C library's conversions follow the same code page.
    EXPECT_EQ(ToWideString(Ansi(text).c_str()), text);
    if (::GetACP() == 1252) {
        // Case-insensitive comparison of accented letters also follows the locale set by Open.
        EXPECT_EQ(CompareNoCase(L"\x00e9t\x00e9", L"\x00c9T\x00c9"), 0);
    }
}

TEST(TextFileTest, Utf8FilesCarryAByteOrderMarkAndReadBack) {
    const std::wstring path = test::ScratchDir(L"fnd-text-utf8") + L"\\rasphone.pbk";
    const std::wstring text = L"[VPN \x65e5\x672c " + kUnrepresentable + L"]";
    {
        TextFile file(path);
        file.Open(TextFile::ModeWrite, TextFile::DispositionCreate, L"UTF-8");
        file.WriteLine(text);
    }
    // UTF-8 output starts with the bytes EF BB BF.
    EXPECT_EQ(ReadBytes(path).substr(0, 3), "\xEF\xBB\xBF");
    TextFile file(path);
    file.Open(TextFile::ModeRead, TextFile::DispositionMustExist, L"UTF-8");
    // Characters that no ANSI code page here holds survive in UTF-8.
    EXPECT_EQ(file.ReadLine(), text);
}

TEST(TextFileTest, AppendCreatesAndExtends) {
    const std::wstring path = test::ScratchDir(L"fnd-text-append") + L"\\log.txt";
    for (const wchar_t* line : {L"first", L"second"}) {
        TextFile file(path);
        file.Open(TextFile::ModeWrite, TextFile::DispositionAppend);
        file.WriteLine(line);
    }
    // Each append reopens the file and adds after the earlier text.
    EXPECT_EQ(ReadBytes(path), "first\r\nsecond\r\n");
}

TEST(TextFileTest, UnrepresentableTextFailsAndKeepsThePreviousFile) {
    const std::wstring root = test::ScratchDir(L"fnd-text-unrepresentable");
    const std::wstring path = root + L"\\hosts";
    WriteBytes(path, "127.0.0.1 localhost\r\n");
    {
        TextFile file(path);
        file.Open(TextFile::ModeWrite, TextFile::DispositionCreate);
        file.WriteLine(L"10.0.0.1 first");
        // A character the code page cannot hold makes WriteLine throw; Close then discards the
        // temporary file instead of replacing the target.
        EXPECT_THROW(file.WriteLine(L"10.0.0.2 " + kUnrepresentable), InvalidFormatException);
        file.Close();
    }
    EXPECT_EQ(ReadBytes(path), "127.0.0.1 localhost\r\n");
    // Only hosts itself may remain in the folder.
    EXPECT_EQ(CountFiles(root), 1) << "the temporary file must be gone";

    // Appending: nothing of the failed text is written.
    {
        TextFile file(path);
        file.Open(TextFile::ModeWrite, TextFile::DispositionAppend);
        // The whole Write fails, so even the representable "x" is not appended.
        EXPECT_THROW(file.Write(L"x" + kUnrepresentable), InvalidFormatException);
    }
    EXPECT_EQ(ReadBytes(path), "127.0.0.1 localhost\r\n");
}

TEST(TextFileTest, ReplacingWriteTakesEffectOnlyWhenComplete) {
    const std::wstring root = test::ScratchDir(L"fnd-text-replace");
    const std::wstring path = root + L"\\hosts";
    WriteBytes(path, "old\r\n");
    TextFile file(path);
    file.Open(TextFile::ModeWrite, TextFile::DispositionCreate);
    file.WriteLine(L"new");
    // Until Close the text sits in the temporary file, and the target still holds the old bytes.
    EXPECT_EQ(ReadBytes(path), "old\r\n") << "replaced before Close";
    file.Close();
    EXPECT_EQ(ReadBytes(path), "new\r\n");

    // A writer abandoned by an exception leaves the old file.
    try {
        TextFile abandoned(path);
        abandoned.Open(TextFile::ModeWrite, TextFile::DispositionCreate);
        abandoned.WriteLine(L"half");
        // Unwinding destroys the writer without Close; unlike a normal end of scope, this must not
        // replace the target.
        throw std::runtime_error("caller failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(CountFiles(root), 1);
}

TEST(TextFileTest, LocaleIsSetOncePerProcess) {
    const std::wstring root = test::ScratchDir(L"fnd-text-locale");
    {
        TextFile file(root + L"\\a.txt");
        file.Open(TextFile::ModeWrite, TextFile::DispositionCreate);
    }
    const std::string userLocale = std::setlocale(LC_ALL, nullptr);
    // After the first Open, the process locale is the user's, not the default C locale.
    EXPECT_NE(userLocale, "C");

    // A later open must not change what the process chose meanwhile.
    std::setlocale(LC_ALL, "C");
    {
        TextFile file(root + L"\\b.txt");
        file.Open(TextFile::ModeWrite, TextFile::DispositionCreate);
    }
    // The second Open must leave the C locale chosen meanwhile in place.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    // Restores the user locale for later tests in this process.
    std::setlocale(LC_ALL, userLocale.c_str());
}

TEST(TextFileTest, ExistsForFilesAndFolders) {
    const std::wstring root = test::ScratchDir(L"fnd-text-exists");
    // Exists is true for a folder path as well.
    EXPECT_TRUE(TextFile(root).Exists());
    EXPECT_FALSE(TextFile(root + L"\\none.txt").Exists());
}

TEST(TextFileTest, OpenOfAFolderIsRefused) {
    const std::wstring root = test::ScratchDir(L"fnd-text-folder");
    TextFile file(root);
    // Opening a folder, even for appending, throws and leaves the object closed.
    EXPECT_THROW(file.Open(TextFile::ModeWrite, TextFile::DispositionAppend), Exception);
    EXPECT_FALSE(file.IsOpen());
}
