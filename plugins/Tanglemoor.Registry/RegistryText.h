#pragma once
#include <windows.h>

#include <map>
#include <string>

// Pieces of the registry text forms "[WORD]body" shared by key specs and
// value data.

// Type name -> registry type code for the named value forms.
const std::map<std::wstring, DWORD>& RegistryTypeNameTable();

// Two hexadecimal digits (either case) to a byte; a character that is not a
// digit counts as 0.
BYTE HexPairToByte(wchar_t high, wchar_t low);
// A byte as two upper-case hexadecimal digits, high nibble first.
std::wstring ByteToHexPair(BYTE value);

// Splits "[word]body": true when the text holds a bracketed word followed by
// its closing bracket; the word comes back upper-cased. Text before the '['
// is ignored; everything after the first ']' is the body.
bool ScanBracketedText(const std::wstring& text, std::wstring& word, std::wstring& body);

// Upper-cases ASCII letters only, so the result does not depend on the locale.
std::wstring ToUpperAscii(const std::wstring& text);
