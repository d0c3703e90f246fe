#pragma once
#include <windows.h>

#include "platform/ui/DialogWindow.h"

namespace velostra::ui {

// A modeless dialog from a template: a child page inside another window
// (DS_CONTROL | WS_CHILD templates) or a hidden top-level window such as the
// agent's. The object owns its window: Destroy or the destructor ends it.
// A top-level modeless dialog needs IsDialogMessageW in the message loop
// (MessageLoop::AddDialog) for its keyboard interface.
class ModelessDialog : public DialogWindow {
public:
    // module: where the template lives; null for the current resource module
    // (a plug-in passes its own DLL).
    explicit ModelessDialog(UINT templateId, HINSTANCE module = nullptr);
    ~ModelessDialog() override;

    // Creates the window, hidden unless the template says WS_VISIBLE; throws
    // when the system refuses. A window still open is destroyed first.
    void Create(HWND parent);
    void Destroy();

    UINT GetTemplateId() const { return templateId_; }
    HINSTANCE GetModule() const;

private:
    UINT templateId_;
    HINSTANCE module_;
};

}  // namespace velostra::ui
