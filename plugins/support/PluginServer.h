#pragma once
#include <windows.h>

#include "platform/com/ServerRegistration.h"

namespace VelostraCppLib {

// The entry points a plug-in file exports as an in-process server beyond
// DllGetClassObject and DllCanUnloadNow (platform/com has those):
//
//   STDAPI DllRegisterServer() { return velostra::com::RegisterServer(kServer); }
//   STDAPI DllUnregisterServer() { return velostra::com::UnregisterServer(kServer); }
//   STDAPI DllInstall(BOOL install, LPCWSTR line) { return VelostraCppLib::InstallServer(kServer, install, line); }

// True when a DllInstall command line asks for per-user registration: exactly
// "user", in any case.
bool IsPerUserCommandLine(LPCWSTR commandLine) noexcept;

// DllInstall: install registers (and on failure removes what it could) and
// answers the registration's result; uninstall removes. "user" puts the
// entries under the current user's classes key instead of the machine's.
HRESULT InstallServer(const velostra::com::ServerRegistration& server, BOOL install, LPCWSTR commandLine) noexcept;

}  // namespace VelostraCppLib
