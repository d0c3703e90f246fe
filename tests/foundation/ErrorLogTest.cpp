/*
 * Tests the process error log: each entry is a timestamp line and a text line, Append writes to a
 * given TextFile and leaves it closed, entries that fail are dropped without throwing, and entries
 * from several threads stay whole. The suite writes a scratch ini whose ConfigRoot puts the log
 * under the scratch folder, reads the log path once for every test, and deletes the log before
 * each test so line counts start at zero.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "TestPaths.h"
#include "foundation/ErrorLog.h"
#include "foundation/StringUtil.h"
#include "foundation/TextFile.h"
#include "foundation/VelostraProfile.h"

using namespace velostra;
using velostra::test::ReadBytes;

namespace {

// Splits on CRLF only; any text after the last break fails the expectation, since every entry must
// end its lines.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    EXPECT_EQ(start, bytes.size()) << "text after the last line break";
    return lines;
}

// Expects a three-letter weekday and month, a space-padded day, hh:mm:ss and a four-digit year.
bool IsTimestamp(const std::string& line) {
    static const std::regex form("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    return std::regex_match(line, form);
}

// The process's log lives under a configuration root of our own; its path is
// taken once per process, so every test here uses the same root.
class ErrorLogTest : public ::testing::Test {
protected:
    // The ini beside the program file named here sets ConfigRoot; GetErrorLogPath is read after
    // SetProgramFileName so that it resolves under folder_\root.
    static void SetUpTestSuite() {
        folder_ = test::ScratchDir(L"fnd-errorlog");
        ::WritePrivateProfileStringW(L"Velostra", L"ConfigRoot", (folder_ + L"\\root").c_str(),
                                     (folder_ + L"\\Velostra.ini").c_str());
        VelostraProfile::SetProgramFileName(folder_ + L"\\Velostra.exe");
        logPath_ = VelostraProfile::GetErrorLogPath();
    }
    // Clears the program file name so later suites stop resolving paths under this scratch folder.
    static void TearDownTestSuite() { VelostraProfile::SetProgramFileName(std::wstring()); }
    // Each test starts without a log file, so line counts cover only its own entries.
    void SetUp() override { ::DeleteFileW(logPath_.c_str()); }

    static std::wstring folder_;
    static std::wstring logPath_;
};

std::wstring ErrorLogTest::folder_;
std::wstring ErrorLogTest::logPath_;

}  // namespace

TEST_F(ErrorLogTest, EachEntryIsATimestampLineAndATextLine) {
    // WriteWithResult adds (lResult:N), and an empty message still gives a text line of ': ';
    // three entries make six lines.
    ASSERT_EQ(logPath_, folder_ + L"\\root\\error.txt");
    ErrorLog::Write(L"A::B", L"m");
    ErrorLog::WriteWithResult(L"C::D", L"failed", -5);
    ErrorLog::WriteMessage(L"");
    const std::vector<std::string> lines = Lines(ReadBytes(logPath_));
    ASSERT_EQ(lines.size(), 6u);
    for (size_t i = 0; i < lines.size(); i += 2) {
        EXPECT_TRUE(IsTimestamp(lines[i])) << lines[i];
    }
    EXPECT_EQ(lines[1], ": <A::B> m");
    EXPECT_EQ(lines[3], ": <C::D> failed (lResult:-5)");
    EXPECT_EQ(lines[5], ": ");
    // Closed between entries: another writer may replace it at once.
    EXPECT_TRUE(::DeleteFileW(logPath_.c_str()));
}

TEST_F(ErrorLogTest, AppendWritesToTheGivenFileAndLeavesItClosed) {
    // The test never creates folder_\other, so Append has to create it for the file to be read
    // back.
    TextFile file(folder_ + L"\\other\\log.txt");
    ErrorLog::Append(file, L"one");
    ErrorLog::Append(file, L"two");
    EXPECT_FALSE(file.IsOpen());
    const std::vector<std::string> lines = Lines(ReadBytes(file.GetPath()));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], ": one");
    EXPECT_EQ(lines[3], ": two");
}

TEST_F(ErrorLogTest, AnEntryThatCannotBeWrittenIsLostQuietly) {
    // A folder in the log file's place: open fails, nothing escapes.
    TextFile blocked(folder_);
    EXPECT_NO_THROW(ErrorLog::Append(blocked, L"lost"));
    EXPECT_FALSE(blocked.IsOpen());

    // Characters the code page lacks do not cost the entry.
    ErrorLog::Write(L"A::B", L"file \x0e01.txt");
    const std::vector<std::string> lines = Lines(ReadBytes(logPath_));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], ": <A::B> file ?.txt");
}

// Four threads of 25 entries give 100 entries, so 200 lines that must alternate strictly between
// timestamp and text; two writes interleaving would break that pairing.
TEST_F(ErrorLogTest, EntriesFromSeveralThreadsDoNotInterleave) {
    const int threads = 4;
    const int entries = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < entries; ++i) {
                ErrorLog::Write(L"T::Run", FormatPrintf(L"thread %d entry %d", t, i));
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    const std::vector<std::string> lines = Lines(ReadBytes(logPath_));
    ASSERT_EQ(lines.size(), static_cast<size_t>(2 * threads * entries));
    // A single digit is enough for the thread index, which runs from 0 to 3.
    static const std::regex entry(": <T::Run> thread [0-9] entry [0-9]+");
    for (size_t i = 0; i < lines.size(); i += 2) {
        EXPECT_TRUE(IsTimestamp(lines[i])) << lines[i];
        EXPECT_TRUE(std::regex_match(lines[i + 1], entry)) << lines[i + 1];
    }
}
