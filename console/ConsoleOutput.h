#pragma once
#include <windows.h>

#include <string>

namespace velostra::ui::console {

// One line of text to the standard output or error. A console gets the text
// through WriteConsoleW, so no character is lost to the code page; redirected
// output is encoded in the console's (else the ANSI) code page, with a
// replacement character for what that code page cannot show, so a line is
// never cut short.
void WriteStdOut(const std::wstring& text);
void WriteStdOut(UINT textId);
void WriteStdErr(const std::wstring& text);
void WriteStdErr(UINT textId);

// The bytes a redirected line is written as (exposed for tests).
std::string EncodeForRedirectedOutput(const std::wstring& text, UINT codePage);

}  // namespace velostra::ui::console
