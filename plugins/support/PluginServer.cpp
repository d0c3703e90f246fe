/*
 * Registers or unregisters a COM server machine-wide, or for the current user when the command
 * line is "user", by redirecting this process's HKEY_CLASSES_ROOT to the user's classes key while
 * it works.
 */
#include "plugins/support/PluginServer.h"

#include <cwchar>

#include "foundation/UniqueHandle.h"

namespace VelostraCppLib {

namespace {

// After a failed registration the server is unregistered to remove partial entries; that call's
// result is ignored and the registration's failure is returned.
HRESULT Install(const velostra::com::ServerRegistration& server, BOOL install) noexcept {
    if (!install) {
        return velostra::com::UnregisterServer(server);
    }
    const HRESULT hr = velostra::com::RegisterServer(server);
    if (FAILED(hr)) {
        velostra::com::UnregisterServer(server);
    }
    return hr;
}

}  // namespace

bool IsPerUserCommandLine(LPCWSTR commandLine) noexcept {
    // Matches only the whole word "user", in any case; a null command line means machine-wide.
    return commandLine != nullptr && _wcsicmp(commandLine, L"user") == 0;
}

HRESULT InstallServer(const velostra::com::ServerRegistration& server, BOOL install, LPCWSTR commandLine) noexcept {
    if (!IsPerUserCommandLine(commandLine)) {
        return Install(server, install);
    }
    // Per-user: this process's HKEY_CLASSES_ROOT becomes the user's classes
    // key for the length of the registration.
    velostra::UniqueRegKey classes;
    // Creates the user's classes key when it does not exist yet.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, classes.put(), nullptr);
    if (status != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(status);
    }
    status = RegOverridePredefKey(HKEY_CLASSES_ROOT, classes.get());
    if (status != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(status);
    }
    const HRESULT hr = Install(server, install);
    // The default mapping is restored whether or not the registration succeeded, so later registry
    // use in the process sees the real HKEY_CLASSES_ROOT.
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    return hr;
}

}  // namespace VelostraCppLib
