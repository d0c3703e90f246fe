/*
 * Draws the common look of owner-drawn list entries and wraps the list-box messages that
 * subclasses use. The static helpers work on any device context and restore the pen, text colour
 * and background mode they change. The member functions send list-box messages to the attached
 * handle.
 */
#include "platform/ui/GradientListBox.h"

#include "foundation/StringUtil.h"
#include "platform/ui/GdiHandles.h"

namespace velostra::ui {

void GradientListBox::DrawItemBackground(HDC dc, const RECT& rect, bool selected) {
    ::FillRect(dc, &rect, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The pen is declared before SelectedObject, so the previous pen is put back before the pen is
    // deleted.
    UniqueGdiObject pen(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOWTEXT)));
    SelectedObject selectedPen(dc, pen.get());
    ::MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
    ::LineTo(dc, rect.right, rect.bottom - 1);
}

void GradientListBox::DrawTextInColor(HDC dc, RECT rect, const wchar_t* text, UINT format, COLORREF color) {
    std::wstring loaded;
    // A pointer value that fits in 16 bits is a string-table id; loaded must outlive the DrawTextW
    // call.
    if (IS_INTRESOURCE(text)) {
        loaded = LoadResourceString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)));
        text = loaded.c_str();
    }
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = ::SetTextColor(dc, color);
    ::DrawTextW(dc, text, -1, &rect, format);
    ::SetTextColor(dc, oldColor);
    ::SetBkMode(dc, oldMode);
}

void GradientListBox::DrawItemText(HDC dc, const RECT& rect, const wchar_t* text, UINT format, bool selected) {
    DrawTextInColor(dc, rect, text, format, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
}

int GradientListBox::GetItemAtPoint(POINT point) const {
    const int count = GetCount();
    // Scans from the first visible entry to the last: a top index of 10 with 25 entries checks 10
    // to 24. An LB_ERR top index (-1) ends the loop at once.
    for (int index = static_cast<int>(Send(LB_GETTOPINDEX)); index >= 0 && index < count; ++index) {
        RECT rect{};
        if (Send(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)) != LB_ERR &&
            ::PtInRect(&rect, point)) {
            return index;
        }
    }
    return -1;
}

int GradientListBox::GetCount() const {
    const LRESULT count = Send(LB_GETCOUNT);
    // LB_ERR becomes 0, so loops over the count do nothing.
    return count == LB_ERR ? 0 : static_cast<int>(count);
}

int GradientListBox::GetCurSel() const { return static_cast<int>(Send(LB_GETCURSEL)); }

void GradientListBox::SetCurSel(int index) const { Send(LB_SETCURSEL, static_cast<WPARAM>(index)); }

LPARAM GradientListBox::GetItemData(int index) const { return Send(LB_GETITEMDATA, static_cast<WPARAM>(index)); }

int GradientListBox::AddEntry(const std::wstring& text, LPARAM data) const {
    const int index = static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    // LB_ADDSTRING gives a negative value on failure; data is set only on an added entry, and the
    // negative value is returned.
    if (index >= 0) {
        Send(LB_SETITEMDATA, static_cast<WPARAM>(index), data);
    }
    return index;
}

// Index 0, with the height in the low word, sets every entry's height in a fixed-height
// owner-drawn list.
void GradientListBox::SetItemHeight(int height) const { Send(LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0)); }

}  // namespace velostra::ui
