#pragma once
#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "core/plugin/IPluginObserver.h"
#include "wizard/PageMessage.h"

namespace velostra::core {
class Plugin;
}

namespace velostra::ui::wizard {

class CWizardSession;

// What the plug-in page shows around the plug-ins' own property pages.
class IPluginPageView {
public:
    // The plug-in whose page is now shown: its icon and name.
    virtual void ShowPluginHeader(const core::Plugin& plugin) = 0;
    virtual void ShowMessage(const PageMessage& message) = 0;
    virtual void HideMessage() = 0;

protected:
    ~IPluginPageView() = default;
};

// The plug-in page without its wizard window: the property pages of the
// chosen plug-ins one after another in one area, the plug-in's prompts in
// the message area while its page is shown, Apply before moving on.
class PluginPageSequence : private core::IPluginObserver {
public:
    PluginPageSequence(CWizardSession& session, IPluginPageView& view);
    ~PluginPageSequence();
    PluginPageSequence(const PluginPageSequence&) = delete;
    PluginPageSequence& operator=(const PluginPageSequence&) = delete;

    // Activates every page of every usable plug-in in the area of parent,
    // hidden.
    void Create(HWND parent, const RECT& area);
    // Unregisters from the shown plug-in and deactivates every page. Never
    // touches a plug-in the capture has taken out of the session.
    void Close();

    enum class Mode { First, Next, Previous, Last };
    // Moves to the nearest page of a chosen plug-in; false when there is none
    // that way (nothing is shown then).
    bool Select(Mode mode);

    // The wizard page became active: the first page, or the last one when the
    // user comes back to it from a later wizard page.
    void OnSetActive();
    // -1 to stay (the plug-in refused its input, or its next page is shown),
    // else the page that follows.
    int OnWizardNext();
    // -1 to stay (the previous plug-in page is shown), else the page to go
    // back to.
    int OnWizardBack();

    // The index of the shown page among all pages, -1 or past the end when none.
    int GetCurrent() const { return current_; }
    size_t GetPageCount() const { return pairs_.size(); }
    const core::Plugin* GetShownPlugin() const;

private:
    struct Pair {
        core::Plugin* plugin;
        Microsoft::WRL::ComPtr<IPropertyPage> page;
    };

    void OnMessage(core::Plugin* plugin, const core::PluginMessage& message) override;
    bool Counts(const Pair& pair) const;
    bool IsShown() const;
    void HideShown();
    void Unregister();

    CWizardSession& session_;
    IPluginPageView& view_;
    std::vector<Pair> pairs_;
    int current_ = -1;
    std::wstring lastMessage_;
    core::Plugin* registered_ = nullptr;
    unsigned long cookie_ = 0;
    bool reentered_ = false;
};

}  // namespace velostra::ui::wizard
