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

bool ProgramProcess::Start(std::wstring commandLine, const std::wstring& folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    return ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder.empty() ? nullptr : folder.c_str(), &startup, &process) != FALSE;
}

bool ProgramProcess::Running() const { return ::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }

DWORD ProgramProcess::Wait() const {
    if (::WaitForSingleObject(process.hProcess, kWaitLimit) != WAIT_OBJECT_0) {
        return 0xDEAD;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    return code;
}

std::wstring DialogItemText(HWND dialog, int id) {
    wchar_t text[1024] = L"";
    ::GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}

}  // namespace velostra::test
