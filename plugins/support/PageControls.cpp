/*
 * Wraps two page helpers: the common open-file dialog and reading an edit box's whole text.
 */
#include "plugins/support/PageControls.h"

#include <commdlg.h>

#include <vector>

namespace VelostraCppLib {

namespace {

// Large enough for any path the file system takes.
constexpr DWORD kPathBuffer = 32768;

}  // namespace

std::wstring ChooseFileToOpen(HWND owner, const std::wstring& startFolder, const wchar_t* filter, DWORD flags) {
    // The zero-filled buffer makes the dialog start with no file name.
    std::vector<wchar_t> file(kPathBuffer, L'\0');
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    // Index 1 selects the first filter pair; 0 when there are no filters.
    dialog.nFilterIndex = filter != nullptr ? 1 : 0;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = kPathBuffer;
    dialog.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
    dialog.Flags = flags;
    // Cancel and dialog failure both answer empty text.
    return GetOpenFileNameW(&dialog) ? std::wstring(file.data()) : std::wstring();
}

std::wstring WindowText(HWND window) {
    // One extra character for the terminator GetWindowTextW writes; the resize keeps only the
    // characters it reports copying, so an empty window gives "".
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

}  // namespace VelostraCppLib
