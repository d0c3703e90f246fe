#pragma once
#include <windows.h>
#include <oaidl.h>

#include <string>

namespace velostra::com {

// The in-process server this code is linked into (VelostraLib.dll, a
// plug-in). Counts live objects and LockServer calls for DllCanUnloadNow and
// opens the type library embedded as the module's TYPELIB resource 1, so no
// registration is needed for IDispatch.
//
// A server's exports are then one line each:
//   STDAPI DllCanUnloadNow() { return velostra::com::ComModule::CanUnloadNow(); }
class ComModule {
public:
    // Every COM object and every LockServer(TRUE) holds one lock.
    static void Lock() noexcept;
    static void Unlock() noexcept;
    static LONG LockCount() noexcept;
    // S_OK when nothing holds the module, else S_FALSE.
    static HRESULT CanUnloadNow() noexcept;

    // The DLL (or program) this code was linked into, and its full path.
    static HMODULE Handle() noexcept;
    static HRESULT FileName(std::wstring& path) noexcept;

    // The module's own type library (TYPELIB resource 1), never registered.
    static HRESULT LoadTypeLibrary(ITypeLib** library) noexcept;
    // The type information IDispatch calls go through: for a dual interface
    // the vtable description, so Invoke calls the interface's own methods.
    static HRESULT LoadTypeInfo(REFIID iid, ITypeInfo** info) noexcept;
};

}  // namespace velostra::com
