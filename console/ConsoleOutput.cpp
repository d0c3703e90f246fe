/*
 * Writes single lines to the standard output or error. A console gets the UTF-16 text directly. A
 * file or pipe gets bytes in the console's output code page, or else the ANSI one, built one
 * character at a time by EncodeForRedirectedOutput.
 */
#include "console/ConsoleOutput.h"

#include "foundation/StringUtil.h"

namespace velostra::ui::console {
namespace {

// GetConsoleMode succeeds only on a console handle, so a redirected handle fails this test.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != FALSE;
}

void WriteLine(DWORD stdHandle, const std::wstring& text) {
    HANDLE handle = GetStdHandle(stdHandle);
    // A process without that standard handle drops the line silently.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::wstring line = text + L"\r\n";
    DWORD written = 0;
    if (IsConsole(handle)) {
        WriteConsoleW(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    // Zero means the process has no console, so the ANSI code page is used instead.
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0) {
        codePage = GetACP();
    }
    const std::string bytes = EncodeForRedirectedOutput(line, codePage);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

std::string EncodeForRedirectedOutput(const std::wstring& text, UINT codePage) {
    // Character by character, each checked by converting it back: a character
    // the code page lacks becomes one "?" (no best-fit look-alike, which would
    // misstate a name), and the rest of the line is still written.
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        // A surrogate pair is converted as one character. A high surrogate that ends the text is
        // taken alone and comes out as "?".
        const size_t length = (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size()) ? 2 : 1;
        const std::wstring character = text.substr(i, length);
        i += length;
        char encoded[8] = {};
        const int size = WideCharToMultiByte(codePage, 0, character.data(), static_cast<int>(length), encoded,
                                             sizeof(encoded), nullptr, nullptr);
        wchar_t back[4] = {};
        const int backLength = size > 0 ? MultiByteToWideChar(codePage, 0, encoded, size, back, 4) : 0;
        // A failed conversion leaves size at zero and skips the conversion back, so it also lands
        // in the "?" branch.
        if (size > 0 && std::wstring(back, backLength) == character) {
            bytes.append(encoded, size);
        } else {
            bytes += '?';
        }
    }
    return bytes;
}

void WriteStdOut(const std::wstring& text) { WriteLine(STD_OUTPUT_HANDLE, text); }
void WriteStdOut(UINT textId) { WriteStdOut(LoadResourceString(textId)); }
void WriteStdErr(const std::wstring& text) { WriteLine(STD_ERROR_HANDLE, text); }
void WriteStdErr(UINT textId) { WriteStdErr(LoadResourceString(textId)); }

}  // namespace velostra::ui::console
