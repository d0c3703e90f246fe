#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "engine/WorkerAdapter.h"
#include "platform/ui/GdiHandles.h"
#include "platform/ui/GradientListBox.h"
#include "platform/ui/ScreenDpi.h"
#include "processor/RestoreDialogModel.h"

namespace velostra::ui::processor {

// The restore dialog's item list: one entry per adapter in run order with a
// state picture (waiting, running, done, failed) from the strip bitmap 5129
// and the item's name; a tooltip shows the name of the entry under the mouse.
class CWorkerListBox : public GradientListBox {
public:
    CWorkerListBox();
    ~CWorkerListBox() override;

    // Once, on the empty list: every adapter waiting.
    void SetAdapters(const std::vector<WorkerAdapter*>& adapters);
    // An adapter that is not in the list is ignored.
    void SetState(const WorkerAdapter* adapter, ItemState state);
    ItemState GetState(const WorkerAdapter* adapter) const;
    // The adapter of the selected entry, or null.
    WorkerAdapter* GetSelectedAdapter() const;

    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void EnsureToolTip();
    void TrackToolTip(POINT point);

    std::map<const WorkerAdapter*, ItemState> states_;
    ScreenDpi dpi_;
    UniqueGdiObject strip_;
    HWND toolTip_ = nullptr;
    int toolIndex_ = -1;
    std::wstring toolText_;
};

}  // namespace velostra::ui::processor
