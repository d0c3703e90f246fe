/*
 * Starts a child process, reports whether it still runs, waits for its exit code, and finds its
 * dialogs by owner and title. The destructor terminates a child that is still running, with code
 * 99, and closes both handles, so a test that stops early leaves no process behind.
 */
#include "ProgramProcess.h"

namespace velostra::test {

ProgramProcess::~ProgramProcess() {
    if (process.hProcess != nullptr) {
        if (Running()) {
            ::TerminateProcess(process.hProcess, 99);
        }
        ::CloseHandle(process.hProcess);
        ::CloseHandle(process.hThread);
    }
}

// commandLine is taken by value because CreateProcessW may write into the buffer it gets. An empty
// folder keeps the caller's current directory.
bool ProgramProcess::Start(std::wstring commandLine, const std::wstring& folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    return ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder.empty() ? nullptr : folder.c_str(), &startup, &process) != FALSE;
}

bool ProgramProcess::Running() const { return ::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }

// Returns 0xDEAD instead of an exit code when the wait ends without the process having exited
// within kWaitLimit.
DWORD ProgramProcess::Wait() const {
    if (::WaitForSingleObject(process.hProcess, kWaitLimit) != WAIT_OBJECT_0) {
        return 0xDEAD;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    return code;
}

std::wstring DialogItemText(HWND dialog, int id) {
    // Item text longer than 1023 characters is cut.
    wchar_t text[1024] = L"";
    ::GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}

HWND FindProcessDialog(DWORD processId, const wchar_t* title) {
    struct Search {
        DWORD processId;
        const wchar_t* title;
        HWND found;
    } search{processId, title, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t className[32] = L"";
            ::GetClassNameW(window, className, 32);
            // Only top-level windows of the dialog class "#32770" owned by the given process pass.
            // A null title accepts the first such dialog; otherwise the window text must match
            // exactly.
            if (owner != s->processId || std::wstring(className) != L"#32770") {
                return TRUE;
            }
            if (s->title != nullptr) {
                wchar_t text[256] = L"";
                ::GetWindowTextW(window, text, 256);
                if (std::wstring(text) != s->title) {
                    return TRUE;
                }
            }
            s->found = window;
            // Returning FALSE stops the enumeration at the first match. With no match, found stays
            // null.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace velostra::test
