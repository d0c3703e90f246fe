#pragma once
#include <windows.h>

#include <string>

#include "platform/ui/Window.h"

namespace velostra::ui {

// Base of the owner-drawn lists of the restore dialog and the wizard. It fixes
// how an entry looks (plain background, highlight when selected, a separator
// line along each entry's last row); subclasses draw the entry's content in
// OnDrawItem with the helpers below. Despite its name it draws no gradient.
class GradientListBox : public Window {
public:
    // Highlight or window colour, then the separator line at bottom - 1.
    static void DrawItemBackground(HDC dc, const RECT& rect, bool selected);
    // Transparent text in the colour; a text given as a string-table id
    // (a value up to 65535) is loaded first.
    static void DrawTextInColor(HDC dc, RECT rect, const wchar_t* text, UINT format, COLORREF color);
    // The text in the selected or normal text colour.
    static void DrawItemText(HDC dc, const RECT& rect, const wchar_t* text, UINT format, bool selected);

    // The entry under a point in client coordinates, from the top visible
    // entry on; -1 when none.
    int GetItemAtPoint(POINT point) const;

    int GetCount() const;
    int GetCurSel() const;
    void SetCurSel(int index) const;
    LPARAM GetItemData(int index) const;
    int AddEntry(const std::wstring& text, LPARAM data) const;
    void SetItemHeight(int height) const;
};

}  // namespace velostra::ui
