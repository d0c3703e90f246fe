#pragma once
#include <windows.h>
#include <string>

namespace velostra {

// Turns a failed platform call into the exception family at the call site:
// "not found" errors (2, 3) become NotFoundException(where, target), "access
// denied" (5) AccessViolationException(where, target), anything else
// RuntimeException(where, operation, code).
[[noreturn]] void ThrowWin32Error(const std::wstring& where, DWORD error,
                                  const std::wstring& operation, const std::wstring& target);

// Throws as ThrowWin32Error when status is not ERROR_SUCCESS (registry calls
// and others that return their error).
void ThrowIfWin32Error(DWORD status, const std::wstring& where,
                       const std::wstring& operation, const std::wstring& target);

// Throws as ThrowWin32Error with GetLastError() when failed is true (calls that
// return FALSE or an invalid handle and set the last error).
void ThrowLastErrorIf(bool failed, const std::wstring& where,
                      const std::wstring& operation, const std::wstring& target);

// Same mapping for an HRESULT: HRESULT_FROM_WIN32 of 2 or 3 -> NotFoundException,
// E_ACCESSDENIED -> AccessViolationException, any other failure ->
// RuntimeException with the HRESULT as code. Success codes pass.
void ThrowIfFailed(HRESULT hr, const std::wstring& where,
                   const std::wstring& operation, const std::wstring& target);

}  // namespace velostra
