/*
 * Implements the host's end of a plug-in site. COM reference counting keeps the object alive for
 * as long as the site holds it. OnPrompt turns each prompt into a PluginMessage and hands it to
 * every observer registered under a cookie. DetachOwner cuts the link to the Plugin, so prompts
 * that arrive later reach nobody. Registration and delivery share the observers_ map without a
 * lock.
 */
#include "core/plugin/PluginSiteObserver.h"

namespace velostra::core {

PluginSiteObserver::PluginSiteObserver(Plugin* owner) : owner_(owner) {}

HRESULT PluginSiteObserver::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPluginSiteObserver)) {
        *object = static_cast<IPluginSiteObserver*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG PluginSiteObserver::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG PluginSiteObserver::Release() {
    const LONG left = InterlockedDecrement(&references_);
    // The object deletes itself when the last reference is released; the destructor is private, so
    // this is the only way it ends.
    if (left == 0) {
        delete this;
    }
    return static_cast<ULONG>(left);
}

HRESULT PluginSiteObserver::OnPrompt(long priority, BSTR message) {
    PluginMessage copy;
    // Up to the first zero: plug-ins are not all careful to pass a real BSTR.
    copy.text = message != nullptr ? std::wstring(message) : std::wstring();
    // Any other priority, such as 7 or -1, becomes information, so observers only ever see
    // warning, error or information.
    copy.priority = (priority == PromptWarning || priority == PromptError) ? priority : PromptInformation;
    if (owner_ == nullptr) {
        return S_OK;
    }
    // A snapshot, so an observer may unregister itself while being told.
    for (IPluginObserver* observer : GetObservers()) {
        observer->OnMessage(owner_, copy);
    }
    return S_OK;
}

unsigned long PluginSiteObserver::AddObserver(IPluginObserver* observer) {
    // Cookies count up from 0 and are never handed out twice, so a stale cookie cannot remove a
    // later observer.
    const unsigned long cookie = nextCookie_++;
    observers_[cookie] = observer;
    return cookie;
}

void PluginSiteObserver::RemoveObserver(unsigned long cookie) {
    observers_.erase(cookie);
}

std::vector<IPluginObserver*> PluginSiteObserver::GetObservers() const {
    std::vector<IPluginObserver*> snapshot;
    snapshot.reserve(observers_.size());
    for (const auto& entry : observers_) {
        snapshot.push_back(entry.second);
    }
    return snapshot;
}

void PluginSiteObserver::DetachOwner() {
    owner_ = nullptr;
    observers_.clear();
}

}  // namespace velostra::core
