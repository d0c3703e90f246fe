/*
 * Owner-draws each adapter's entry as a 16-pixel state picture cut from a strip bitmap, followed
 * by the adapter's name. States_ maps each adapter pointer to its state, and SetState repaints the
 * list when one changes. A single tooltip tool covers the list window: TrackToolTip moves its
 * rectangle to the entry under the mouse, and WindowProc supplies the name on demand through
 * TTN_GETDISPINFOW.
 */
#include "processor/CWorkerListBox.h"

#include <commctrl.h>

#include "foundation/StringUtil.h"
#include "processor/ProcessorResources.h"

namespace velostra::ui::processor {

namespace {
// The pictures are 16 × 16 and the text starts 18 pixels in. A tooltip shows at most 79 characters
// of a name.
constexpr int kPictureSize = 16;
constexpr int kTextIndent = 18;
constexpr size_t kToolTipLength = 79;
}  // namespace

CWorkerListBox::CWorkerListBox() {
    strip_.reset(::LoadImageW(GetResourceModule(), MAKEINTRESOURCEW(IDB_ITEM_STATES), IMAGE_BITMAP, 0, 0,
                              LR_CREATEDIBSECTION));
}

CWorkerListBox::~CWorkerListBox() {
    // The tooltip is owned by the list, and owned windows are destroyed with their owner. IsWindow
    // keeps this from destroying a handle that is already gone.
    if (toolTip_ != nullptr && ::IsWindow(toolTip_)) {
        ::DestroyWindow(toolTip_);
    }
}

void CWorkerListBox::SetAdapters(const std::vector<WorkerAdapter*>& adapters) {
    states_.clear();
    for (WorkerAdapter* adapter : adapters) {
        // Entries are keyed by pointer, so a duplicate adapter adds a second entry but shares one
        // state.
        states_[adapter] = ItemState::Waiting;
        AddEntry(adapter->GetName(), reinterpret_cast<LPARAM>(adapter));
    }
    // The row height is 24 pixels, scaled to the screen's DPI.
    SetItemHeight(dpi_.ScaleY(24));
    // The tooltip is created only once the list has a window; EnsureToolTip returns early
    // otherwise.
    EnsureToolTip();
}

void CWorkerListBox::SetState(const WorkerAdapter* adapter, ItemState state) {
    const auto found = states_.find(adapter);
    if (found == states_.end()) {
        return;
    }
    found->second = state;
    // The whole list is repainted, not just the changed entry.
    Invalidate();
}

ItemState CWorkerListBox::GetState(const WorkerAdapter* adapter) const {
    const auto found = states_.find(adapter);
    // An adapter with no entry reports Waiting.
    return found == states_.end() ? ItemState::Waiting : found->second;
}

WorkerAdapter* CWorkerListBox::GetSelectedAdapter() const {
    const int index = GetCurSel();
    if (index < 0) {
        return nullptr;
    }
    const LPARAM data = GetItemData(index);
    return data == LB_ERR ? nullptr : reinterpret_cast<WorkerAdapter*>(data);
}

bool CWorkerListBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
    // An itemID of -1 means the list is empty and only the focus area would be drawn, so nothing
    // is drawn.
    if (item.itemID == static_cast<UINT>(-1)) {
        return true;
    }
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    DrawItemBackground(item.hDC, item.rcItem, selected);
    const auto* adapter = reinterpret_cast<const WorkerAdapter*>(item.itemData);
    if (strip_) {
        UniqueMemoryDc memory(::CreateCompatibleDC(item.hDC));
        SelectedObject bitmap(memory.get(), strip_.get());
        // The strip's top-left pixel is its transparent color.
        const COLORREF key = ::GetPixel(memory.get(), 0, 0);
        const int state = static_cast<int>(GetState(adapter));
        // Centers the picture vertically, e.g. a row from 0 to 24 gives (24 - 16) / 2 = 4, so the
        // picture spans 4 to 20.
        const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - kPictureSize) / 2;
        ::TransparentBlt(item.hDC, item.rcItem.left, top, kPictureSize, kPictureSize, memory.get(),
                         kPictureSize * state, 0, kPictureSize, kPictureSize, key);
    }
    RECT text = item.rcItem;
    text.left += kTextIndent;
    const std::wstring name = adapter != nullptr ? adapter->GetName() : std::wstring();
    DrawItemText(item.hDC, text, name.c_str(), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, selected);
    return true;
}

void CWorkerListBox::EnsureToolTip() {
    if (toolTip_ != nullptr || !IsAttached()) {
        return;
    }
    toolTip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetHandle(), nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    if (toolTip_ == nullptr) {
        return;
    }
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // TTF_SUBCLASS lets the tooltip watch the list's mouse messages itself, so no relaying is
    // needed.
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = GetHandle();
    tool.uId = 0;
    // With LPSTR_TEXTCALLBACKW the text is asked for each time through TTN_GETDISPINFOW. The
    // rectangle stays zero, so no tip shows until TrackToolTip sets one.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The one tool follows the entry under the mouse; outside any entry it has an
// empty rectangle, so no tip shows.
void CWorkerListBox::TrackToolTip(POINT point) {
    if (toolTip_ == nullptr) {
        return;
    }
    const LRESULT hit = Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    // A nonzero high word means the point lies outside the list's client area, which counts as no
    // entry.
    const int index = HIWORD(hit) != 0 ? -1 : static_cast<int>(LOWORD(hit));
    // An unchanged entry needs no work, so moving within one entry does not pop the tip.
    if (index == toolIndex_) {
        return;
    }
    toolIndex_ = index;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = GetHandle();
    tool.uId = 0;
    // For -1 the rectangle stays empty, so the tip cannot show.
    if (index >= 0) {
        Send(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tool.rect));
    }
    ::SendMessageW(toolTip_, TTM_POP, 0, 0);
    ::SendMessageW(toolTip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT CWorkerListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE) {
        // The coordinates are cast to short first, so negative positions keep their sign.
        TrackToolTip(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    } else if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->hwndFrom == toolTip_ && header->code == TTN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            toolText_.clear();
            // The index is checked against the current count before the item data is read.
            if (toolIndex_ >= 0 && toolIndex_ < GetCount()) {
                const auto* adapter = reinterpret_cast<const WorkerAdapter*>(GetItemData(toolIndex_));
                if (adapter != nullptr) {
                    toolText_ = adapter->GetName().substr(0, kToolTipLength);
                }
            }
            // The text lives in a member because the tooltip reads it after this handler returns.
            info->lpszText = toolText_.data();
            return 0;
        }
    }
    return DefaultProc(message, wParam, lParam);
}

}  // namespace velostra::ui::processor
