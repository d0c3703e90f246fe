#pragma once
// The entry points every in-process server of ours exports, defined once
// here and served from the server's one description of its classes:
//
//   const velostra::com::ClassRegistration kClasses[] = {
//       {&CLSID_Dictionary, L"VelostraLib.Dictionary", L"Dictionary Class",
//        &velostra::com::ComObject<CDictionary>::CreateObject}, ...};
//   const velostra::com::ServerRegistration kServer = {kClasses, ...};
//   VELOSTRA_COM_SERVER_EXPORTS(kServer)
//
// A server that also installs through DllInstall (regsvr32 /i, "user" for
// the current user only) uses VELOSTRA_COM_SERVER_EXPORTS_WITH_INSTALL(kServer)
// instead and lists DllInstall in its .def file too.
//
// The server's .def file lists the names (undecorated; a 32-bit build links
// with -Wl,--enable-stdcall-fixup). Exported functions need these fixed
// global names, which is why this is a macro and not a function.
#include <windows.h>

#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/com/ServerRegistration.h"

#define VELOSTRA_COM_SERVER_EXPORTS(server)                                        \
    STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** result) {        \
        return velostra::com::GetClassObject((server), classId, iid, result);      \
    }                                                                              \
    STDAPI DllCanUnloadNow() { return velostra::com::ComModule::CanUnloadNow(); } \
    STDAPI DllRegisterServer() { return velostra::com::RegisterServer(server); }   \
    STDAPI DllUnregisterServer() { return velostra::com::UnregisterServer(server); }

#define VELOSTRA_COM_SERVER_EXPORTS_WITH_INSTALL(server)                            \
    VELOSTRA_COM_SERVER_EXPORTS(server)                                             \
    STDAPI DllInstall(BOOL install, LPCWSTR commandLine) {                          \
        return velostra::com::InstallServer((server), install, commandLine);        \
    }
