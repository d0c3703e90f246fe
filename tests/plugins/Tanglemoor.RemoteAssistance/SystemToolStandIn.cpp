// Stands in for the system programs the remote-assistance plug-in runs, by
// the name it was copied to in system32. Files in %VELOSTRA_STANDIN_DIR%
// steer it and receive what it saw:
//   calls.txt            every command line, one per line ("msra: ...")
//   msra-running         tasklist reports msra.exe as running
//   tasklist-hangs       tasklist never ends
//   msra-writes-nothing  msra.exe saves no invitation
// msra.exe saves the invitation it is asked for slowly: the file is held
// open without write sharing for a while before it is complete.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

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

int Tasklist() {
    if (Exists(L"tasklist-hangs")) {
        Sleep(60000);
    }
    const char* text = Exists(L"msra-running")
                           ? "\r\nmsra.exe                      4242 Console                    1     10,000 K\r\n"
                           : "INFO: No tasks are running which match the specified criteria.\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    return 0;
}

int Msra(int argc, wchar_t** argv) {
    if (argc != 3 || std::wcscmp(argv[1], L"/saveasfile") != 0 || Exists(L"msra-writes-nothing")) {
        return 1;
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
    return 0;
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
