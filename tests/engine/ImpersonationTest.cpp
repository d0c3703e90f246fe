// Which token items run under. The shell-token state is filled once per
// process, so this program runs twice: once with a stand-in shell that owns
// the desktop's shell window (ShellUser*), once without one (NoShellWindow*).
#include <windows.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/workers/ExecutionWorker.h"
#include "engine/ApplicationLauncher.h"
#include "engine/ExecutionWorkerAdapter.h"
#include "foundation/Exception.h"
#include "foundation/UniqueHandle.h"
#include "TestPaths.h"

namespace velostra::test {
namespace {

using ui::WorkerReportDocument;

std::wstring HelperPath() { return TestProgramDir() + L"\\token-helper.exe"; }

// Runs the item once and tells under which token its body ran.
ThreadTokenState TokenOfItem(bool requireAdministrator) {
    // seen is filled inside the body, after the adapter has chosen a token. It is read after
    // SetSystemConfiguration returns, by which time that token should be dropped again.
    ThreadTokenState seen;
    ScriptedAdapter adapter(requireAdministrator, [&](WorkerReportDocument&) {
        seen = CurrentThreadToken();
        return 1;
    });
    // The body returns 1, and the test expects that value back as the restore result.
    EXPECT_EQ(1, adapter.SetSystemConfiguration());
    return seen;
}

// What the probe started by the launcher found in its own token; waits for
// the probe's answer file (the launcher does not wait for the process).
std::string ProbeAnswer(const std::wstring& answer) {
    // Polls every 50 ms, at most 200 times (about 10 seconds), for the answer file to appear. If
    // it never appears, the stream fails to open, text stays empty, and the caller's comparison
    // fails.
    for (int i = 0; i < 200 && GetFileAttributesW(answer.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(50);
    }
    // One more pause after the file appears gives the probe time to finish writing its line before
    // it is read.
    Sleep(50);
    std::ifstream file(answer.c_str());
    std::string text;
    std::getline(file, text);
    return text;
}

// Writes value as the default value of a key under HKEY_CLASSES_ROOT, creating the key if needed.
// The byte count includes the terminating null. A failed ASSERT_EQ only returns from this helper,
// so the calling test goes on.
void SetClassValue(const std::wstring& key, const std::wstring& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                             &handle, nullptr));
    RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
}

// The probe's argument is the file it answers into, quoted so that a folder path with spaces stays
// one argument.
core::CommandLine ProbeCommand(const std::wstring& folder) {
    return core::CommandLine(HelperPath(), L"probe \"" + folder + L"\\answer.txt\"");
}

class ShellUser : public EngineTest {
protected:
    static void SetUpTestSuite() {
        const std::wstring suffix = std::to_wstring(GetCurrentProcessId());
        const std::wstring readyName = L"velostra-test-shell-ready-" + suffix;
        const std::wstring quitName = L"velostra-test-shell-quit-" + suffix;
        // Both events are manual-reset and start unset. ready is only needed for the wait below;
        // quit_ stays open until teardown.
        UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        quit_.reset(CreateEventW(nullptr, TRUE, FALSE, quitName.c_str()));
        // The helper receives both event names on its command line, so it can signal ready and
        // later watch for quit.
        std::wstring line = L"\"" + HelperPath() + L"\" shell " + readyName + L" " + quitName;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        CloseHandle(process.hThread);
        helper_.reset(process.hProcess);
        // Waiting on the helper's process handle too ends the wait at once if the helper exits
        // early, with WAIT_OBJECT_0 + 1 instead of running to the 20-second timeout. Either way
        // the assertion fails.
        HANDLE waits[] = {ready.get(), helper_.get()};
        ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, waits, FALSE, 20000)) << "the stand-in shell did not start";
        // Once the helper is ready, the desktop must have a shell window, since the user-token
        // tests depend on it being found.
        ASSERT_NE(nullptr, GetShellWindow());
    }

    // Signals quit_ and waits up to 20 seconds for the helper to exit before closing both handles.
    static void TearDownTestSuite() {
        SetEvent(quit_.get());
        WaitForSingleObject(helper_.get(), 20000);
        helper_.reset();
        quit_.reset();
    }

    // Static, so the helper process and its quit event live across every test of the suite rather
    // than being restarted per test.
    static UniqueKernelHandle helper_;
    static UniqueKernelHandle quit_;
};

UniqueKernelHandle ShellUser::helper_;
UniqueKernelHandle ShellUser::quit_;

// A user item (requireAdministrator false) must impersonate a token carrying the shell's mark, and
// the adapter must report a shell-user token. An administrator item must not impersonate at all.
TEST_F(ShellUser, UserItemsRunAsTheShellUserAndAdministratorItemsWithTheProcessToken) {
    const ThreadTokenState user = TokenOfItem(false);
    EXPECT_TRUE(user.impersonating);
    EXPECT_TRUE(user.marked) << "not the shell process's token";
    EXPECT_TRUE(ui::WorkerAdapter::IsShellUserToken());

    const ThreadTokenState administrator = TokenOfItem(true);
    EXPECT_FALSE(administrator.impersonating);

    // Checked on the test thread after both items: the adapter must stop impersonating once each
    // item returns.
    EXPECT_FALSE(CurrentThreadToken().impersonating) << "impersonation outlived the item";
}

// The body throws, so the adapter must catch the exception, return 0, mark the report's root as an
// error, and still end the impersonation.
TEST_F(ShellUser, ImpersonationEndsWhenTheItemThrows) {
    ScriptedAdapter adapter(false, [](WorkerReportDocument&) -> std::int32_t {
        throw NotFoundException(L"Test::Throw", L"x");
    });
    EXPECT_EQ(0, adapter.SetSystemConfiguration());
    EXPECT_FALSE(CurrentThreadToken().impersonating);
    EXPECT_EQ(L"error", adapter.GetReport()->GetRoot().GetAttribute(L"reportType"));
}

// Capture goes through GetSystemConfiguration and must use the shell user's token just as restore
// does, then revert.
TEST_F(ShellUser, CaptureImpersonatesLikeRestore) {
    ThreadTokenState seen;
    ScriptedAdapter adapter(false, [&](WorkerReportDocument&) {
        seen = CurrentThreadToken();
        return 1;
    });
    EXPECT_EQ(1, adapter.GetSystemConfiguration());
    EXPECT_TRUE(seen.marked);
    EXPECT_FALSE(CurrentThreadToken().impersonating);
}

// A process started by CreateProcess takes the process token, not the
// thread's: the applications item must start them with the user's token.
TEST_F(ShellUser, ApplicationsStartWithTheShellUsersToken) {
    // The probe runs as an application through the adapter's default launcher. mark=1 in its
    // answer shows the process got the shell user's token rather than the process token.
    const std::wstring folder = ScratchDir(L"impersonation-application");
    core::ExecutionWorker worker;
    worker.Append(ProbeCommand(folder));
    ui::ExecutionWorkerAdapter adapter(&worker);
    EXPECT_EQ(1, adapter.SetSystemConfiguration());
    EXPECT_EQ("mark=1", ProbeAnswer(folder + L"\\answer.txt"));
}

// Calling the system launcher directly, outside any item, leaves no impersonation in place, so the
// probe's token lacks the mark.
TEST_F(ShellUser, WithoutImpersonationTheLauncherStartsWithTheProcessToken) {
    const std::wstring folder = ScratchDir(L"impersonation-own-token");
    ui::ApplicationLauncher::System().Start(ProbeCommand(folder));
    EXPECT_EQ("mark=0", ProbeAnswer(folder + L"\\answer.txt"));
}

// Registers a throwaway file type whose open command runs the probe with "%1.answer". The probe
// then answers into a file named after the document it was given.
TEST_F(ShellUser, ADocumentOpensWithItsProgramAsTheShellUser) {
    const std::wstring folder = ScratchDir(L"impersonation-document");
    const std::wstring document = folder + L"\\note.velostratest";
    { std::ofstream(document.c_str()) << "x"; }
    // Documents of this type open with the probe, which answers beside the
    // document it was given.
    const std::wstring command = L"\"" + HelperPath() + L"\" probe \"%1.answer\"";
    SetClassValue(L".velostratest", L"VelostraTest.Document");
    SetClassValue(L"VelostraTest.Document\\shell\\open\\command", command);

    core::ExecutionWorker worker;
    worker.Append(core::CommandLine(document, L""));
    ui::ExecutionWorkerAdapter adapter(&worker);
    ErrorLogTail log;
    const ui::WorkerResult result = adapter.SetSystemConfiguration();
    // The class keys are deleted right after the restore and before the checks, so they are gone
    // whatever the outcome of the assertions.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".velostratest");
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L".velostratest");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VelostraTest.Document");
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L"VelostraTest.Document");
    // The text the error log gained during the restore is printed only when the result is not 1,
    // to show why the start failed.
    EXPECT_EQ(1, result) << log.NewText();
    EXPECT_EQ("mark=1", ProbeAnswer(document + L".answer"));
}

// Addresses and shortcuts have no extension of a program: the shell would
// open them by their scheme and their target, and so must the user's start.
TEST_F(ShellUser, AnAddressOpensWithItsSchemesProgramAsTheShellUser) {
    // Registers a custom URL scheme whose open command runs the probe with the answer file and the
    // address as %1.
    const std::wstring folder = ScratchDir(L"impersonation-address");
    SetClassValue(L"velostratest", L"URL:Velostra test");
    SetClassValue(L"velostratest\\shell\\open\\command",
                  L"\"" + HelperPath() + L"\" probe \"" + folder + L"\\answer.txt\" \"%1\"");
    core::ExecutionWorker worker;
    // The entry is the bare address with no arguments. mark=1 shows the scheme's program was
    // started with the shell user's token.
    worker.Append(core::CommandLine(L"velostratest://intranet.example.com/start", L""));
    ui::ExecutionWorkerAdapter adapter(&worker);
    ErrorLogTail log;
    const ui::WorkerResult result = adapter.SetSystemConfiguration();
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"velostratest");
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L"velostratest");
    EXPECT_EQ(1, result) << log.NewText();
    EXPECT_EQ("mark=1", ProbeAnswer(folder + L"\\answer.txt"));
}

// The shortcut targets the helper with the argument "probe" and is saved to disk through
// IPersistFile before the item opens it.
TEST_F(ShellUser, AShortcutStartsItsTargetWithItsArgumentsAsTheShellUser) {
    const std::wstring folder = ScratchDir(L"impersonation-shortcut");
    const std::wstring shortcut = folder + L"\\probe.lnk";
    {
        Microsoft::WRL::ComPtr<IShellLinkW> link;
        ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                                  reinterpret_cast<void**>(link.GetAddressOf())));
        link->SetPath(HelperPath().c_str());
        link->SetArguments(L"probe");
        Microsoft::WRL::ComPtr<IPersistFile> file;
        ASSERT_HRESULT_SUCCEEDED(link.As(&file));
        ASSERT_HRESULT_SUCCEEDED(file->Save(shortcut.c_str(), TRUE));
    }
    core::ExecutionWorker worker;
    // The entry's argument follows the shortcut's own.
    worker.Append(core::CommandLine(shortcut, L"\"" + folder + L"\\answer.txt\""));
    ui::ExecutionWorkerAdapter adapter(&worker);
    ErrorLogTail log;
    EXPECT_EQ(1, adapter.SetSystemConfiguration()) << log.NewText();
    EXPECT_EQ("mark=1", ProbeAnswer(folder + L"\\answer.txt"));
}

class NoShellWindow : public EngineTest {};

// Without a shell window, neither kind of item impersonates and IsShellUserToken is false. The
// first assertion stops the test if some other shell window exists in the prefix.
TEST_F(NoShellWindow, EveryItemRunsWithTheProcessToken) {
    ASSERT_EQ(nullptr, GetShellWindow()) << "another shell window exists in the test prefix";
    EXPECT_FALSE(TokenOfItem(false).impersonating);
    EXPECT_FALSE(TokenOfItem(true).impersonating);
    EXPECT_FALSE(ui::WorkerAdapter::IsShellUserToken());
}

}  // namespace
}  // namespace velostra::test
