/*
 * Tests CommandLine, which formats a quoted command plus argument and starts it. The tests use a
 * probe program that exits with a requested code, waits on a named event, or records its arguments
 * and working directory to the file named by VELOSTRA_RECORDER_LOG. Failures are checked by
 * exception type: a missing file gives NotFoundException naming the command, and a shell refusal
 * gives RuntimeException carrying the shell's code.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "SavedState.h"
#include "TestPaths.h"
#include "core/workers/CommandLine.h"
#include "core/workers/ExecutionWorker.h"
#include "foundation/Exception.h"

using velostra::core::CommandLine;

namespace {

std::wstring ProbePath() {
    return velostra::test::TestProgramDir() + L"\\worker-probe.exe";
}

// Two-pass conversion: the first call measures the wide length and the second fills a buffer of
// exactly that size; empty input gives size 0 and an empty string.
std::wstring Utf8ToWide(const std::string& bytes) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    return text;
}

// Points the probe's record at a fresh file for the length of a test.
class RecordedRun {
public:
    // Sets the variable for this process, so a probe started from it can find where to write its
    // record.
    explicit RecordedRun(const std::wstring& name)
        : log(velostra::test::ScratchDir(name) + L"\\run.log") {
        SetEnvironmentVariableW(L"VELOSTRA_RECORDER_LOG", log.c_str());
    }
    // Passing nullptr deletes the variable, so later tests do not record.
    ~RecordedRun() { SetEnvironmentVariableW(L"VELOSTRA_RECORDER_LOG", nullptr); }
    // A missing log reads as empty text rather than failing.
    std::wstring Text() const { return Utf8ToWide(velostra::test::TryReadBytes(log).value_or("")); }

private:
    std::wstring log;
};

// A path with a space is quoted and followed by one space even with an empty argument, and an
// already-quoted command is not quoted twice. Quotes inside the command are removed, giving
// notepad, while the argument's spaces stay. An empty command becomes a pair of quotes and a
// space.
TEST(CommandLineTest, ToStringQuotesTheCommandOnceAndKeepsTheArgument) {
    const struct {
        const wchar_t* command;
        const wchar_t* argument;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\Program Files\\App\\app.exe", L"", L"\"C:\\Program Files\\App\\app.exe\" "},
        {L"\"C:\\Program Files\\App\\app.exe\"", L"/x \"y z\"", L"\"C:\\Program Files\\App\\app.exe\" /x \"y z\""},
        {L"no\"te\"pad", L"  ", L"\"notepad\"   "},
        {L"", L"", L"\"\" "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command);
        EXPECT_EQ(c.expected, CommandLine(c.command, c.argument).ToString());
    }
}

TEST(CommandLineTest, CopiesKeepCommandAndArgument) {
    velostra::core::ExecutionWorker worker;
    worker.Append(CommandLine(L"a.exe", L"-1"));
    worker.Append(CommandLine(L"b.exe", L""));
    ASSERT_EQ(2u, worker.GetCommandLines().size());
    EXPECT_EQ(L"b.exe", worker.GetCommandLines()[1].GetCommand());
    EXPECT_EQ(L"-1", worker.GetCommandLines()[0].GetArgument());
    EXPECT_FALSE(worker.RequireAdministrator());
}

TEST(CommandLineTest, WaitingReturnsTheExitCode) {
    // 1000 does not fit in a byte, so the full exit code must come back untruncated.
    for (const std::uint32_t code : {0u, 3u, 255u, 1000u}) {
        SCOPED_TRACE(code);
        CommandLine line(ProbePath(), L"--exit " + std::to_wstring(code));
        EXPECT_EQ(code, line.Execute(true, L""));
    }
}

TEST(CommandLineTest, PassesArgumentAndWorkingDirectory) {
    RecordedRun run(L"commandline-directory");
    const std::wstring directory = velostra::test::ScratchDir(L"commandline-cwd");
    CommandLine(ProbePath(), L"--exit 0 \"two words\"").Execute(true, directory);
    const std::wstring record = run.Text();
    // The probe's record is the argument, a bar, then the working directory; the quoted two words
    // must arrive as written.
    EXPECT_NE(std::wstring::npos, record.find(L"--exit 0 \"two words\"|")) << record;
    // The working directory follows the separator; compare without case.
    const std::wstring cwd = record.substr(record.find(L'|') + 1);
    // Only the directory's length is compared, so anything the record appends after the path does
    // not matter.
    EXPECT_EQ(0, _wcsnicmp(cwd.c_str(), directory.c_str(), directory.size())) << record;
}

TEST(CommandLineTest, NotWaitingReturnsAtOnceWhileTheProgramRuns) {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, L"velostra-commandline-release");
    ASSERT_NE(nullptr, release);
    // The probe blocks on the event for up to 30 s; a call that waited would
    // take that long and return 9.
    const DWORD before = GetTickCount();
    // Not waiting returns 0 instead of the exit code.
    EXPECT_EQ(0u, CommandLine(ProbePath(), L"--wait-event velostra-commandline-release").Execute(false, L""));
    // Unsigned subtraction stays correct across a wrap of the tick counter.
    EXPECT_LT(GetTickCount() - before, 20000u);
    // Setting the event lets the probe exit rather than linger for its full wait.
    SetEvent(release);
    CloseHandle(release);
}

TEST(CommandLineTest, MissingFilesFailAsNotFoundNamingTheCommand) {
    // A missing file in an existing folder, a missing folder and a bare name that has to be
    // searched for all give NotFoundException. Its target is the command, and its message starts
    // with the method name.
    const std::wstring missing[] = {
        velostra::test::ScratchDir(L"commandline-missing") + L"\\absent.exe",
        L"C:\\velostra-no-such-folder\\absent.exe",
        L"velostra-absent-program.exe",
    };
    for (const auto& command : missing) {
        SCOPED_TRACE(testing::Message() << "command " << command);
        try {
            CommandLine(command, L"").Execute(true, L"");
            ADD_FAILURE() << "started a missing file";
        } catch (const velostra::NotFoundException& e) {
            EXPECT_EQ(command, e.GetTarget());
            EXPECT_EQ(0u, e.GetMessageText().find(L"CommandLine::Execute: ")) << e.GetMessageText();
        }
    }
}

// Without an error box of the shell's own these fail at once (a box would
// stall the unattended restore, and this test, until someone clicks).
TEST(CommandLineTest, ShellRefusalsAreRuntimeErrorsWithTheShellsAnswer) {
    const std::wstring folder = velostra::test::ScratchDir(L"commandline-refused");
    const std::wstring noProgram = folder + L"\\document.velostra-unregistered";
    const std::wstring notExecutable = folder + L"\\broken.exe";
    ASSERT_TRUE(velostra::test::WriteBytes(noProgram, "text"));
    ASSERT_TRUE(velostra::test::WriteBytes(notExecutable, "not a program"));
    // A file with an unregistered extension gives SE_ERR_NOASSOC, and a .exe holding text gives
    // ERROR_BAD_FORMAT. Each is thrown as RuntimeException whose code is the shell's answer and
    // whose message names ShellExecute.
    const struct {
        std::wstring command;
        std::uint32_t answer;
    } cases[] = {
        {noProgram, SE_ERR_NOASSOC},
        {notExecutable, ERROR_BAD_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command);
        try {
            CommandLine(c.command, L"").Execute(false, L"");
            ADD_FAILURE() << "started";
        } catch (const velostra::RuntimeException& e) {
            EXPECT_EQ(c.answer, e.GetErrorCode());
            EXPECT_NE(std::wstring::npos, e.GetMessageText().find(L"ShellExecute]")) << e.GetMessageText();
        }
    }
}

}  // namespace
