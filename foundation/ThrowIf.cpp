/*
 * Every Win32 helper here ends in ThrowWin32Error with its code, whether returned or read from
 * GetLastError, while ThrowIfFailed compares whole HRESULTs itself, so its RuntimeException
 * carries the HRESULT rather than a Win32 code.
 */
#include "foundation/ThrowIf.h"

#include "foundation/Exception.h"

namespace velostra {

void ThrowWin32Error(const std::wstring& where, DWORD error, const std::wstring& operation,
                     const std::wstring& target) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        throw NotFoundException(where, target);
    case ERROR_ACCESS_DENIED:
        throw AccessViolationException(where, target);
    default:
        throw RuntimeException(where, operation, error);
    }
}

void ThrowIfWin32Error(DWORD status, const std::wstring& where, const std::wstring& operation,
                       const std::wstring& target) {
    if (status != ERROR_SUCCESS) {
        ThrowWin32Error(where, status, operation, target);
    }
}

void ThrowLastErrorIf(bool failed, const std::wstring& where, const std::wstring& operation,
                      const std::wstring& target) {
    if (failed) {
        // GetLastError is read here, so this must be called straight after the failing call,
        // before anything else can change the thread's last error.
        ThrowWin32Error(where, ::GetLastError(), operation, target);
    }
}

void ThrowIfFailed(HRESULT hr, const std::wstring& where, const std::wstring& operation,
                   const std::wstring& target) {
    // SUCCEEDED treats every non-negative HRESULT as success, S_FALSE included.
    if (SUCCEEDED(hr)) {
        return;
    }
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) {
        throw NotFoundException(where, target);
    }
    if (hr == E_ACCESSDENIED) {
        throw AccessViolationException(where, target);
    }
    // Example: E_FAIL matches none of the mapped values, so it arrives here as the code
    // 0x80004005.
    throw RuntimeException(where, operation, static_cast<std::uint32_t>(hr));
}

}  // namespace velostra
