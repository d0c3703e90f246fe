#pragma once
#include <windows.h>

#include <string>

namespace VelostraCppLib {

// The open-file dialog of a plug-in page, owned by the page and starting in
// startFolder (the dialog's own choice when empty). filter: description and
// pattern pairs, each ended by a null, the list by a second one; null for
// none. The chosen path, or empty when the user cancels.
std::wstring ChooseFileToOpen(HWND owner, const std::wstring& startFolder, const wchar_t* filter, DWORD flags);

// The whole text of a window (an edit box of a page).
std::wstring WindowText(HWND window);

}  // namespace VelostraCppLib
