// Stands in for the system's netsh.exe in tests: appends the command line it
// was started with (UTF-8, one line each) to the file named by
// VELOSTRA_NETSH_RECORD and exits with 0, or with 1 when the command line
// contains VELOSTRA_NETSH_FAIL. For the tool-runner tests it can also write
// VELOSTRA_NETSH_FLOOD bytes to standard output, never end
// (VELOSTRA_NETSH_HANG), or tell whether a handle value given in
// VELOSTRA_NETSH_PROBE is open in it.
#include <windows.h>

#include <string>

namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t value[1024];
    DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

void WriteOut(const std::string& text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Record(const std::wstring& path, const std::wstring& line) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), size, nullptr,
                          nullptr);
    utf8 += '\n';
    HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
        ::CloseHandle(file);
    }
}

}  // namespace

int wmain() {
    const std::wstring commandLine = ::GetCommandLineW();
    const std::wstring record = Variable(L"VELOSTRA_NETSH_RECORD");
    if (!record.empty()) {
        Record(record, commandLine);
    }
    const std::wstring probe = Variable(L"VELOSTRA_NETSH_PROBE");
    if (!probe.empty()) {
        HANDLE handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::wcstoull(probe.c_str(), nullptr, 16)));
        DWORD flags = 0;
        WriteOut(::GetHandleInformation(handle, &flags) ? "inherited" : "not inherited");
    }
    const std::wstring flood = Variable(L"VELOSTRA_NETSH_FLOOD");
    if (!flood.empty()) {
        std::string block(65536, 'x');
        for (unsigned long left = std::wcstoul(flood.c_str(), nullptr, 10); left > 0;) {
            unsigned long part = left < block.size() ? left : static_cast<unsigned long>(block.size());
            WriteOut(block.substr(0, part));
            left -= part;
        }
    }
    if (!Variable(L"VELOSTRA_NETSH_HANG").empty()) {
        ::Sleep(INFINITE);
    }
    const std::wstring fail = Variable(L"VELOSTRA_NETSH_FAIL");
    return !fail.empty() && commandLine.find(fail) != std::wstring::npos ? 1 : 0;
}
