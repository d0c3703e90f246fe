// Stands in for the system programs the remote-assistance plug-in runs, by
// the name it was copied to in system32. Files in %VELOSTRA_STANDIN_DIR%
// steer it and receive what it saw:
//   calls.txt            every command line, one per line ("msra: ...")
//   msra-running         tasklist reports msra.exe as running even when no
//                        msra.exe process runs
//   tasklist-hangs       tasklist never ends
//   msra-writes-nothing  msra.exe saves no invitation
//   msra-stop            a running msra.exe ends
// msra.exe saves the invitation it is asked for slowly: the file is held
// open without write sharing for a while before it is complete. Then, as
// Remote Assistance waits for the assistant, it keeps running until it is
// told to stop (at most kMsraLifetime), and so does one that saves nothing.
// tasklist reports the msra.exe processes that really run.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Long enough for any test to look at a running Remote Assistance; a test
// that forgets to stop one does not leave it behind for good.
constexpr DWORD kMsraLifetime = 120000;

std::wstring Control(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"VELOSTRA_STANDIN_DIR", folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

bool Exists(const wchar_t* name) {
    return GetFileAttributesW(Control(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Record(const std::wstring& program) {
    const std::wstring line = program + L": " + GetCommandLineW() + L"\n";
    std::string text(line.size() * 3, '\0');
    text.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                                         text.data(), static_cast<int>(text.size()), nullptr, nullptr)));
    FILE* file = _wfopen(Control(L"calls.txt").c_str(), L"ab");
    if (file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

bool MsraRuns() {
    bool found = false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        found = _wcsicmp(entry.szExeFile, L"msra.exe") == 0;
    }
    CloseHandle(snapshot);
    return found;
}

int Tasklist() {
    if (Exists(L"tasklist-hangs")) {
        Sleep(60000);
    }
    const char* text = Exists(L"msra-running") || MsraRuns()
                           ? "\r\nmsra.exe                      4242 Console                    1     10,000 K\r\n"
                           : "INFO: No tasks are running which match the specified criteria.\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    return 0;
}

// Waits for the assistant, that is until the test says stop.
int KeepRunning() {
    const ULONGLONG end = GetTickCount64() + kMsraLifetime;
    while (!Exists(L"msra-stop") && GetTickCount64() < end) {
        Sleep(50);
    }
    return 0;
}

int Msra(int argc, wchar_t** argv) {
    if (argc != 3 || std::wcscmp(argv[1], L"/saveasfile") != 0) {
        return 1;
    }
    if (Exists(L"msra-writes-nothing")) {
        return KeepRunning();
    }
    HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 2;
    }
    DWORD written = 0;
    const char head[] = "<?xml version=\"1.0\"?><UPLOADINFO TYPE=\"Escalated\">";
    WriteFile(file, head, sizeof(head) - 1, &written, nullptr);
    Sleep(2500);
    const char tail[] = "<UPLOADDATA RCTICKET=\"65538,1,ticket\"/></UPLOADINFO>";
    WriteFile(file, tail, sizeof(tail) - 1, &written, nullptr);
    CloseHandle(file);
    return KeepRunning();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = wcsrchr(path, L'\\') != nullptr ? wcsrchr(path, L'\\') + 1 : path;
    for (wchar_t& c : name) {
        c = towlower(c);
    }
    Record(name);
    if (name == L"tasklist.exe") {
        return Tasklist();
    }
    if (name == L"msra.exe") {
        return Msra(argc, argv);
    }
    return 3;
}
