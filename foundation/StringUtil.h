#pragma once
#include <windows.h>
#include <string>

#include "foundation/StringTokenizer.h"

namespace velostra {

// printf-style formatting into a wide string, with the Windows conventions of
// the wide formatter: %s takes a wide string (const wchar_t*), %hs a narrow one.
// No length limit.
std::wstring FormatPrintf(const wchar_t* format, ...);

// The string-table text with that id from the current resource module; the
// empty text when it has none.
std::wstring LoadResourceString(UINT id);

// The module every text, dialog, picture and res: address comes from: the
// satellite resource library that start-up set, else the program itself (never
// null). Set once at start-up, before other threads read resources; null
// returns to the program's own.
void SetResourceModule(HMODULE module);
HMODULE GetResourceModule();

// -1, 0 or 1; folds each character with the C library's toupper (so it follows
// the process's C locale).
int CompareNoCase(const std::wstring& a, const std::wstring& b);

// A zero-terminated multibyte text converted in the C library's current locale.
std::wstring ToWideString(const char* text);

// A copy of text with every occurrence of from replaced by to. The search goes
// on at the start of what was inserted.
std::wstring ReplaceAll(const std::wstring& text, const std::wstring& from, const std::wstring& to);

// A copy without leading and trailing white space (the wide space class).
std::wstring Trim(const std::wstring& text);

}  // namespace velostra
