// A stand-in for a program the workers start (nbtstat.exe and the like).
// It appends its command line and working directory, as UTF-8, to the file
// named by VELOSTRA_RECORDER_LOG, then:
//   --wait-event <name>  waits (at most 30 s) for the named event, exiting 0
//                        when it was set and 9 when the wait ran out;
//   --exit <n>           exits with n.
// When VELOSTRA_RECORDER_HOLD names an event, it waits for it (at most 30 s)
// before it ends, so a caller can be seen waiting for it.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

void Record() {
    wchar_t logPath[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VELOSTRA_RECORDER_LOG", logPath, MAX_PATH)) {
        return;
    }
    wchar_t directory[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, directory);
    const std::wstring line = std::wstring(GetCommandLineW()) + L"|" + directory + L"\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), size, nullptr,
                        nullptr);
    HANDLE file = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
}

}  // namespace

int main() {
    Record();
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    int exitCode = 0;
    for (int i = 1; args != nullptr && i + 1 < count; ++i) {
        const std::wstring option = args[i];
        if (option == L"--exit") {
            exitCode = _wtoi(args[++i]);
        } else if (option == L"--wait-event") {
            HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, args[++i]);
            const bool set = event != nullptr && WaitForSingleObject(event, 30000) == WAIT_OBJECT_0;
            exitCode = set ? 0 : 9;
            if (event != nullptr) {
                CloseHandle(event);
            }
        }
    }
    LocalFree(args);
    wchar_t hold[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VELOSTRA_RECORDER_HOLD", hold, MAX_PATH)) {
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, hold);
        if (event != nullptr) {
            WaitForSingleObject(event, 30000);
            CloseHandle(event);
        }
    }
    return exitCode;
}
