/*
 * Steps through the property pages of ready plug-ins inside one wizard page, showing only pages of
 * plug-ins the session still owns and has selected. Create activates every page hidden, and Select
 * moves current_ and subscribes to the shown plug-in so its messages reach the view. Next and Back
 * move within the sequence first and hand over to PageFlow only when they run off an end.
 */
#include "wizard/PluginPageSequence.h"

#include "core/plugin/Plugin.h"
#include "wizard/CWizardSession.h"
#include "wizard/PageFlow.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

PluginPageSequence::PluginPageSequence(CWizardSession& session, IPluginPageView& view)
    : session_(session), view_(view) {}

PluginPageSequence::~PluginPageSequence() { Close(); }

// Null and not-Ready plug-ins get no pages; reentered_ is reset so that the next activation starts
// at the first page.
void PluginPageSequence::Create(HWND parent, const RECT& area) {
    for (const auto& plugin : session_.GetPlugins()) {
        if (!plugin || plugin->GetStatus() != core::PluginStatus::Ready) {
            continue;
        }
        for (const auto& page : plugin->GetPages()) {
            page->Activate(parent, &area, FALSE);
            page->Show(SW_HIDE);
            pairs_.push_back(Pair{plugin.get(), page});
        }
    }
    reentered_ = false;
}

void PluginPageSequence::Close() {
    Unregister();
    for (Pair& pair : pairs_) {
        pair.page->Deactivate();
    }
    pairs_.clear();
    current_ = -1;
}

// The && order keeps GetPluginId from being called on a plug-in the session no longer owns.
bool PluginPageSequence::Counts(const Pair& pair) const {
    // A plug-in the capture took is no longer the session's to choose.
    return session_.OwnsPlugin(pair.plugin) && session_.IsPluginSelected(pair.plugin->GetPluginId());
}

bool PluginPageSequence::IsShown() const { return current_ >= 0 && current_ < static_cast<int>(pairs_.size()); }

const core::Plugin* PluginPageSequence::GetShownPlugin() const { return IsShown() ? pairs_[current_].plugin : nullptr; }

// registered_ is cleared even when the plug-in is no longer owned, so a repeated call does
// nothing.
void PluginPageSequence::Unregister() {
    if (registered_ != nullptr && session_.OwnsPlugin(registered_)) {
        registered_->RemoveObserver(cookie_);
    }
    registered_ = nullptr;
}

void PluginPageSequence::HideShown() {
    if (IsShown()) {
        pairs_[current_].page->Show(SW_HIDE);
    }
    Unregister();
}

// With three pairs, current_ 0 and only pair 2 counting, Next tests index 1, skips it and stops at
// 2; Previous from there ends at -1 and returns false.
bool PluginPageSequence::Select(Mode mode) {
    if (pairs_.empty()) {
        return false;
    }
    const int count = static_cast<int>(pairs_.size());
    int index = current_;
    int step = 1;
    switch (mode) {
        case Mode::First: index = -1; break;
        case Mode::Last: index = count; step = -1; break;
        case Mode::Next: HideShown(); break;
        case Mode::Previous: HideShown(); step = -1; break;
    }
    do {
        index += step;
    } while (index >= 0 && index < count && !Counts(pairs_[index]));
    // A scan leaves the range by one step, or starts past the end (Next from count), so
    // out-of-range results clamp to -1 or count.
    current_ = index < 0 ? -1 : (index >= count ? count : index);
    if (!IsShown()) {
        return false;
    }
    Pair& pair = pairs_[current_];
    view_.ShowPluginHeader(*pair.plugin);
    // Cleared so that the generic warning in OnWizardNext applies until the new plug-in sends a
    // message of its own.
    lastMessage_.clear();
    view_.HideMessage();
    // Stored so that HideShown and Close can unregister from this plug-in later.
    cookie_ = pair.plugin->AddObserver(this);
    registered_ = pair.plugin;
    pair.page->Show(SW_SHOW);
    return true;
}

void PluginPageSequence::OnSetActive() {
    // reentered_ is consumed here, so only the first activation after leaving forward starts at
    // the last page.
    Select(reentered_ ? Mode::Last : Mode::First);
    reentered_ = false;
}

int PluginPageSequence::OnWizardNext() {
    if (IsShown()) {
        const HRESULT hr = pairs_[current_].page->Apply();
        // A refusal (S_FALSE) and a failure both keep the user on the page.
        if (hr == S_FALSE || FAILED(hr)) {
            if (lastMessage_.empty()) {
                view_.ShowMessage(PageMessage::Id(MessageWarning, IDS_ILLEGAL_SETTING));
            }
            return -1;
        }
    }
    if (Select(Mode::Next)) {
        return -1;
    }
    // Set so that returning to this wizard page resumes at its last plug-in page.
    reentered_ = true;
    return PageFlow::NextFromPluginPage(session_);
}

int PluginPageSequence::OnWizardBack() {
    if (Select(Mode::Previous)) {
        return -1;
    }
    return PageFlow::Back(session_);
}

// An empty text clears the message area and re-enables the generic warning.
void PluginPageSequence::OnMessage(core::Plugin*, const core::PluginMessage& message) {
    lastMessage_ = message.text;
    if (!lastMessage_.empty()) {
        view_.ShowMessage(PageMessage::Text(MessageWarning, lastMessage_));
    } else {
        view_.HideMessage();
    }
}

}  // namespace velostra::ui::wizard
