// Linked into every program that delay-loads DLLs (velostra_delay_load): a
// DLL that cannot be loaded, or lacks a function, fails the call that needed
// it with an ordinary exception, so only the item making that call fails.
#include <windows.h>
#include <delayimp.h>

#include <string>

#include "foundation/Exception.h"
#include "foundation/StringUtil.h"

namespace {

SRWLOCK g_failuresLock = SRWLOCK_INIT;
std::wstring g_failures;
DWORD g_failureCode = ERROR_PROC_NOT_FOUND;

HMODULE ProgramModule() { return GetModuleHandleW(nullptr); }

void RecordFailure(const std::wstring& failure, DWORD code) {
    AcquireSRWLockExclusive(&g_failuresLock);
    if (g_failures.find(failure) == std::wstring::npos) {
        g_failures += (g_failures.empty() ? L"" : L"; ") + failure;
    }
    if (code == ERROR_MOD_NOT_FOUND) {
        g_failureCode = code;
    }
    ReleaseSRWLockExclusive(&g_failuresLock);
}

// Stands in for a function that could not be bound. The loader rewrites the
// import slot with it, so later calls of that function land here directly,
// without the failure's details: the message names every failure so far.
[[noreturn]] void ThrowDelayLoadFailure() {
    AcquireSRWLockShared(&g_failuresLock);
    const std::wstring failures = g_failures;
    const DWORD code = g_failureCode;
    ReleaseSRWLockShared(&g_failuresLock);
    throw velostra::RuntimeException(L"DelayLoad", failures, code);
}

FARPROC WINAPI OnDelayLoadFailure(unsigned reason, PDelayLoadInfo info) {
    const std::wstring dll = velostra::ToWideString(info->szDll);
    if (reason == dliFailLoadLib) {
        RecordFailure(L"LoadLibrary " + dll, ERROR_MOD_NOT_FOUND);
        // The loader keeps what this returns as the DLL's module. The
        // program's own exports none of the DLL's names, so every function
        // lookup fails next and gets the throwing stand-in: no call ever
        // jumps to a null address.
        return reinterpret_cast<FARPROC>(ProgramModule());
    }
    if (reason == dliFailGetProc) {
        if (info->hmodCur != ProgramModule()) {
            const std::wstring function = info->dlp.fImportByName
                                              ? velostra::ToWideString(info->dlp.szProcName)
                                              : L"#" + std::to_wstring(info->dlp.dwOrdinal);
            RecordFailure(L"GetProcAddress " + dll + L"!" + function, ERROR_PROC_NOT_FOUND);
        }
        return reinterpret_cast<FARPROC>(&ThrowDelayLoadFailure);
    }
    return nullptr;
}

}  // namespace

// Defined here, the C run-time's empty hook is never linked in.
extern "C" {
PfnDliHook __pfnDliFailureHook2 = OnDelayLoadFailure;
}
