#pragma once
#include <windows.h>

#include <cstddef>

#include "platform/com/ClassFactory.h"

namespace velostra::com {

// Which of a class's optional keys registration writes (ClassRegistration::keys).
enum ClassKeys : unsigned {
    kClassProgrammable = 1u << 0,  // CLSID\{id}\Programmable
    kClassTypeLib = 1u << 1,       // CLSID\{id}\TypeLib = the server's library id
    kClassDefaultKeys = kClassProgrammable | kClassTypeLib,
};

// One creatable class as DllRegisterServer writes it under HKEY_CLASSES_ROOT:
//   CLSID\{id}                    = description
//     InprocServer32              = <module path>, ThreadingModel
//     ProgID                      = <progId>.<version>       (with a ProgID)
//     VersionIndependentProgID    = <progId>                 (with a ProgID)
//     Version                     = version                  (when given)
//     Programmable, TypeLib       (as keys asks, when the server has a type library)
//   <progId>.<version>\CLSID      = {id}
//   <progId>\CLSID, <progId>\CurVer = <progId>.<version>
// The same entry tells DllGetClassObject how to create the class
// (ServerExports.h), so a server lists each class once.
//
//   {&CLSID_PluginImpl, L"TanglemoorSound.PluginImpl", L"PluginImpl Class", &ComObject<CPluginImpl>::CreateObject},
//   {&CLSID_PluginImpl, nullptr, L"PluginImpl Class", &ComObject<CPluginImpl>::CreateObject, L"1.0", kClassTypeLib},
struct ClassRegistration {
    const CLSID* classId;
    const wchar_t* progId;       // version-independent, "VelostraLib.Dictionary"; null: the class has none
    const wchar_t* description;  // "Dictionary Class"
    CreateFunction create;       // ComObject<Impl>::CreateObject
    const wchar_t* version = nullptr;  // the class's Version value, "1.0"; null: none written
    unsigned keys = kClassDefaultKeys;
};

// What a server registers: its classes, optionally the type library embedded
// as its TYPELIB resource 1, and optionally an application id
// (AppID\{appId} = appName, AppID\<appModuleName> with value AppID = {appId}).
struct ServerRegistration {
    const ClassRegistration* classes;
    std::size_t classCount;
    unsigned progIdVersion;          // the current version, 1 gives "<progId>.1"
    const wchar_t* threadingModel;   // "Apartment"
    bool typeLibrary;                // register the embedded type library
    const GUID* appId;               // null: no application id
    const wchar_t* appName;
    const wchar_t* appModuleName;    // "VelostraLib.DLL"
};

// Where the entries go: the machine's classes (HKEY_CLASSES_ROOT as an
// administrator writes it) or the current user's (HKCU\Software\Classes).
enum class RegistrationScope { Machine, User };

// DllRegisterServer: writes every entry; a failure removes what was written
// and answers the failure.
HRESULT RegisterServer(const ServerRegistration& server,
                       RegistrationScope scope = RegistrationScope::Machine) noexcept;

// DllUnregisterServer: removes the entries; missing ones are no error.
HRESULT UnregisterServer(const ServerRegistration& server,
                         RegistrationScope scope = RegistrationScope::Machine) noexcept;

// True when a DllInstall command line asks for per-user registration: exactly
// "user", in any case.
bool IsPerUserCommandLine(LPCWSTR commandLine) noexcept;

// DllInstall: install registers as RegisterServer does (rolled back on
// failure), uninstall unregisters; the command line "user" picks the current
// user's classes instead of the machine's.
HRESULT InstallServer(const ServerRegistration& server, BOOL install, LPCWSTR commandLine) noexcept;

}  // namespace velostra::com
