/*
 * Keeps the module-wide lock count that every ComObject and LockServer call adjusts and that
 * CanUnloadNow reads. It also finds the module's own file, so its embedded type library opens
 * without registration. FileName uses Handle, LoadTypeLibrary uses FileName and LoadTypeInfo uses
 * LoadTypeLibrary, each passing on the first failure below it.
 */
#include "platform/com/ComModule.h"

#include <wrl/client.h>

namespace velostra::com {

namespace {

LONG g_locks = 0;

}  // namespace

void ComModule::Lock() noexcept {
    ::InterlockedIncrement(&g_locks);
}

void ComModule::Unlock() noexcept {
    ::InterlockedDecrement(&g_locks);
}

LONG ComModule::LockCount() noexcept {
    // A compare-exchange of 0 with 0 changes nothing and returns the current value, so this is an
    // atomic read.
    return ::InterlockedCompareExchange(&g_locks, 0, 0);
}

HRESULT ComModule::CanUnloadNow() noexcept {
    return LockCount() == 0 ? S_OK : S_FALSE;
}

HMODULE ComModule::Handle() noexcept {
    // The module that holds this function is the server we were linked into.
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ComModule::Handle), &module);
    // With UNCHANGED_REFCOUNT no reference is taken, so nothing has to be freed; on failure the
    // handle stays null.
    return module;
}

HRESULT ComModule::FileName(std::wstring& path) noexcept {
    try {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            DWORD length = ::GetModuleFileNameW(Handle(), &buffer[0], static_cast<DWORD>(buffer.size()));
            if (length == 0) {
                return HRESULT_FROM_WIN32(::GetLastError());
            }
            // A result equal to the buffer size means the path was cut off; the buffer then
            // doubles and the call repeats. For example, a 300-character path fills all 260, then
            // fits in 520 and is trimmed to 300.
            if (length < buffer.size()) {
                buffer.resize(length);
                path.swap(buffer);
                return S_OK;
            }
            buffer.resize(buffer.size() * 2);
        }
    } catch (...) {
        // Only the string allocations can throw here.
        return E_OUTOFMEMORY;
    }
}

HRESULT ComModule::LoadTypeLibrary(ITypeLib** library) noexcept {
    if (!library) {
        return E_POINTER;
    }
    *library = nullptr;
    std::wstring path;
    HRESULT hr = FileName(path);
    if (FAILED(hr)) {
        return hr;
    }
    return ::LoadTypeLibEx(path.c_str(), REGKIND_NONE, library);
}

HRESULT ComModule::LoadTypeInfo(REFIID iid, ITypeInfo** info) noexcept {
    if (!info) {
        return E_POINTER;
    }
    *info = nullptr;
    Microsoft::WRL::ComPtr<ITypeLib> library;
    HRESULT hr = LoadTypeLibrary(&library);
    if (FAILED(hr)) {
        return hr;
    }
    Microsoft::WRL::ComPtr<ITypeInfo> found;
    hr = library->GetTypeInfoOfGuid(iid, &found);
    if (FAILED(hr)) {
        return hr;
    }
    // A dual interface is listed as its dispinterface; its vtable twin
    // (implemented type -1) is what ITypeInfo::Invoke can call through.
    TYPEATTR* attributes = nullptr;
    hr = found->GetTypeAttr(&attributes);
    if (FAILED(hr)) {
        return hr;
    }
    const bool dual = attributes->typekind == TKIND_DISPATCH && (attributes->wTypeFlags & TYPEFLAG_FDUAL);
    found->ReleaseTypeAttr(attributes);
    // If the vtable description cannot be reached, the dispinterface description is kept.
    if (dual) {
        HREFTYPE vtable = 0;
        Microsoft::WRL::ComPtr<ITypeInfo> vtableInfo;
        if (SUCCEEDED(found->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable)) &&
            SUCCEEDED(found->GetRefTypeInfo(vtable, &vtableInfo))) {
            found = vtableInfo;
        }
    }
    *info = found.Detach();
    return S_OK;
}

}  // namespace velostra::com
