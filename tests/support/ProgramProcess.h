#pragma once
#include <windows.h>

#include <string>

namespace velostra::test {

// A program the test started, ended when the test is done with it, with the
// waits a driver of its windows needs.
struct ProgramProcess {
    static constexpr DWORD kWaitLimit = 60000;

    PROCESS_INFORMATION process{};

    ProgramProcess() = default;
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Starts the command line in the folder (empty: the test's own); false
    // when it could not start.
    bool Start(std::wstring commandLine, const std::wstring& folder = std::wstring());
    bool Running() const;
    // The exit code, or 0xDEAD when the program did not end within the limit.
    DWORD Wait() const;

    // Polls until the condition holds (the program shows its windows when it
    // is ready); false when it never did within the limit.
    template <typename Condition>
    bool WaitFor(Condition condition) const {
        const ULONGLONG end = ::GetTickCount64() + kWaitLimit;
        while (::GetTickCount64() < end) {
            if (condition()) {
                return true;
            }
            if (::WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
                return condition();
            }
        }
        return false;
    }
};

// The text of a dialog's control.
std::wstring DialogItemText(HWND dialog, int id);

// A window of the dialog class that belongs to the process: the one with
// this title, or with no title the first found; null when there is none.
// Another program's dialog of the same title is never taken for it.
HWND FindProcessDialog(DWORD processId, const wchar_t* title = nullptr);

}  // namespace velostra::test
