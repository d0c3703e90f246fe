// Stands in for the signed-in user's shell in the impersonation tests.
//   token-helper shell <ready event> <quit event>
//       enables SeUndockPrivilege on its own token (the mark that tells its
//       token from the test's), owns the desktop's shell window, sets the
//       ready event and waits for the quit event.
//   token-helper probe <file> [anything]
//       writes "mark=1" or "mark=0" to the file: whether its own token has
//       that privilege enabled.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

const wchar_t kMark[] = L"SeUndockPrivilege";

bool SetMark(HANDLE token) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, kMark, &privileges.Privileges[0].Luid)) {
        return false;
    }
    return AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
           GetLastError() == ERROR_SUCCESS;
}

bool HasMark(HANDLE token) {
    LUID luid{};
    LookupPrivilegeValueW(nullptr, kMark, &luid);
    PRIVILEGE_SET set{};
    set.PrivilegeCount = 1;
    set.Control = PRIVILEGE_SET_ALL_NECESSARY;
    set.Privilege[0].Luid = luid;
    BOOL enabled = FALSE;
    return PrivilegeCheck(token, &set, &enabled) && enabled;
}

int Shell(const wchar_t* readyName, const wchar_t* quitName) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token) || !SetMark(token)) {
        return 2;
    }
    CloseHandle(token);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VelostraTestShell";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"shell", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    // Not declared by the platform headers.
    using SetShellWindowFunction = BOOL(WINAPI*)(HWND);
    auto setShellWindow = reinterpret_cast<SetShellWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetShellWindow")));
    if (window == nullptr || setShellWindow == nullptr || !setShellWindow(window)) {
        return 3;
    }

    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName);
    HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, quitName);
    if (ready == nullptr || quit == nullptr) {
        return 4;
    }
    SetEvent(ready);
    for (;;) {
        const DWORD wait = MsgWaitForMultipleObjects(1, &quit, FALSE, 60000, QS_ALLINPUT);
        if (wait != WAIT_OBJECT_0 + 1) {
            break;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    DestroyWindow(window);
    return 0;
}

int Probe(const wchar_t* path) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return 2;
    }
    const bool marked = HasMark(token);
    CloseHandle(token);
    FILE* file = _wfopen(path, L"w");
    if (file == nullptr) {
        return 3;
    }
    std::fprintf(file, "mark=%d", marked ? 1 : 0);
    std::fclose(file);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wcscmp(argv[1], L"shell") == 0) {
        return Shell(argv[2], argv[3]);
    }
    // Further arguments (a document or address it was opened with) are ignored.
    if (argc >= 3 && std::wcscmp(argv[1], L"probe") == 0) {
        return Probe(argv[2]);
    }
    return 1;
}
