// Started by the process tests: writes whether its own token is elevated
// and how many privileges it holds ("elevated=1 privileges=24") into the
// file named by its argument.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 1;
    }
    HANDLE token = nullptr;
    TOKEN_ELEVATION elevation{};
    DWORD length = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ||
        !GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &length)) {
        return 2;
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    char buffer[4096];
    DWORD privileges = 0;
    if (size <= sizeof(buffer) && GetTokenInformation(token, TokenPrivileges, buffer, size, &size)) {
        privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer)->PrivilegeCount;
    }
    CloseHandle(token);
    FILE* file = _wfopen(argv[1], L"w");
    if (file == nullptr) {
        return 3;
    }
    std::fprintf(file, "elevated=%d privileges=%lu", elevation.TokenIsElevated ? 1 : 0, privileges);
    std::fclose(file);
    return 0;
}
