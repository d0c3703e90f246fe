// Errors of another family than the project's own that leave an item during
// the console's restore: they end the program through its top-level handler,
// and the run mutex is free for the next restore.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <comdef.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ErrorLogTail.h"
#include "ScriptedAdapter.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "console/CProcessorConsole.h"
#include "console/ConsoleErrors.h"
#include "console/ConsoleExitCode.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/UniqueHandle.h"

namespace {

using namespace velostra;
using velostra::test::ScriptedAdapter;
using velostra::ui::console::CProcessorConsole;

const wchar_t kMutex[] = L"Global\\velostra-processor-test-console-errors";

// The process's standard output and error go to files while the object lives.
class CapturedStreams {
public:
    explicit CapturedStreams(const std::wstring& folder)
        : outPath_(folder + L"\\stdout.txt"), errPath_(folder + L"\\stderr.txt"),
          savedOut_(::GetStdHandle(STD_OUTPUT_HANDLE)), savedErr_(::GetStdHandle(STD_ERROR_HANDLE)),
          out_(Create(outPath_)), err_(Create(errPath_)) {
        ::SetStdHandle(STD_OUTPUT_HANDLE, out_.get());
        ::SetStdHandle(STD_ERROR_HANDLE, err_.get());
    }
    ~CapturedStreams() {
        ::SetStdHandle(STD_OUTPUT_HANDLE, savedOut_);
        ::SetStdHandle(STD_ERROR_HANDLE, savedErr_);
    }
    std::string Out() const { return test::ReadBytes(outPath_); }
    std::string Err() const { return test::ReadBytes(errPath_); }

private:
    static HANDLE Create(const std::wstring& path) {
        return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                             0, nullptr);
    }
    std::wstring outPath_;
    std::wstring errPath_;
    HANDLE savedOut_;
    HANDLE savedErr_;
    UniqueFileHandle out_;
    UniqueFileHandle err_;
};

// A configuration without items of its own: the tests add theirs.
std::wstring EmptyConfiguration(const std::wstring& folder) {
    const std::wstring path = folder + L"\\config.xml";
    test::WriteBytes(path, "<Velostra version=\"1.2\" name=\"Thrower\" iconId=\"1\"/>");
    return path;
}

// What the program does from the restore on: the console's run inside its
// top-level handler.
int RunConsole(CProcessorConsole& console, const std::wstring& path) {
    return ui::console::RunReportingErrors([&] {
        console.Run(path);
        return console.GetExitCode();
    });
}

TEST(ConsoleErrors, AForeignErrorFromAnItemEndsTheProgramAndFreesTheMutex) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        int exitCode;
        std::wstring logged;
    };
    const Case cases[] = {
        {"COM error", [] { throw _com_error(E_OUTOFMEMORY); }, -94,
         std::wstring(L"console::_tmain: Exception occured. [") + _com_error(E_OUTOFMEMORY).ErrorMessage() + L"]"},
        {"standard exception", [] { throw std::runtime_error("no more"); }, -99,
         L"console::_tmain: unexpected exception."},
    };
    ComApartmentGuard apartment;
    ASSERT_EQ(apartment.Initialize(COINIT_APARTMENTTHREADED), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = test::ScratchDir(L"console-errors");
        const std::wstring path = EmptyConfiguration(folder);
        test::ErrorLogTail log;
        CapturedStreams streams(folder);
        int exitCode = 0;
        {
            CProcessorConsole console(folder + L"\\");
            console.GetThread().SetMutexName(kMutex);
            // A result no item defines counts as failed, as the console prints.
            console.GetThread().AppendAdapter(std::make_unique<ScriptedAdapter>(L"Before", 3));
            console.GetThread().AppendAdapter(std::make_unique<ScriptedAdapter>(
                L"Thrower", [&c](ui::WorkerReportDocument&) -> ui::WorkerResult {
                    c.thrower();
                    return 1;
                }));
            console.GetThread().AppendAdapter(std::make_unique<ScriptedAdapter>(L"After", 1));
            exitCode = RunConsole(console, path);
        }
        EXPECT_EQ(exitCode, c.exitCode);
        // No end of the run is printed: the error ended the program, not the run.
        EXPECT_EQ(streams.Out(), "Begin Restoring\r\n* Before -> Failed\r\n");
        EXPECT_EQ(streams.Err(), "Unexpected error occured\r\n");
        EXPECT_EQ(log.Entries(), std::vector<std::wstring>{c.logged});

        // The next restore, on another thread as another program would be,
        // gets the mutex at once: it was given back, not left behind.
        int nextExitCode = 0;
        std::thread([&] {
            ComApartmentGuard nextApartment;
            nextApartment.Initialize(COINIT_APARTMENTTHREADED);
            CProcessorConsole next(folder + L"\\");
            next.GetThread().SetMutexName(kMutex);
            next.GetThread().SetMutexTimeout(2000);
            next.GetThread().AppendAdapter(std::make_unique<ScriptedAdapter>(L"Next", 1));
            nextExitCode = RunConsole(next, path);
        }).join();
        EXPECT_EQ(nextExitCode, ui::console::AllSucceeded);
        EXPECT_EQ(streams.Out(),
                  "Begin Restoring\r\n* Before -> Failed\r\n"
                  "Begin Restoring\r\n* Next -> Succeeded\r\nRestoring Completed\r\n");
    }
}

}  // namespace
