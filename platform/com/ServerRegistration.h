#pragma once
#include <windows.h>

#include <cstddef>

#include "platform/com/ClassFactory.h"

namespace velostra::com {

// One creatable class as DllRegisterServer writes it under HKEY_CLASSES_ROOT:
//   CLSID\{id}                    = description
//     InprocServer32              = <module path>, ThreadingModel
//     ProgID                      = <progId>.<version>
//     VersionIndependentProgID    = <progId>
//     Programmable, TypeLib       (when the server has a type library)
//   <progId>.<version>\CLSID      = {id}
//   <progId>\CLSID, <progId>\CurVer = <progId>.<version>
// The same entry tells DllGetClassObject how to create the class
// (ServerExports.h), so a server lists each class once.
struct ClassRegistration {
    const CLSID* classId;
    const wchar_t* progId;       // version-independent, "VelostraLib.Dictionary"
    const wchar_t* description;  // "Dictionary Class"
    CreateFunction create;       // ComObject<Impl>::CreateObject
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

// DllRegisterServer: writes every entry; a failure removes what was written
// and answers the failure.
HRESULT RegisterServer(const ServerRegistration& server) noexcept;

// DllUnregisterServer: removes the entries; missing ones are no error.
HRESULT UnregisterServer(const ServerRegistration& server) noexcept;

}  // namespace velostra::com
