#pragma once
#include <windows.h>

#include <map>
#include <vector>

#include "core/plugin/IPluginObserver.h"
#include "pluginlib/VelostraLib.h"

namespace velostra::core {

class Plugin;

// The host's end of a plug-in site: the site forwards every Prompt of the
// plug-in here, and the observer hands it to whoever is registered at that
// moment (the Plugin itself during a call, the wizard's page while it shows
// the plug-in). Reference counted because the site, and through it the
// plug-in, may keep it beyond the Plugin's life.
class PluginSiteObserver : public IPluginSiteObserver {
public:
    // Starts with one reference, which the creator owns.
    explicit PluginSiteObserver(Plugin* owner);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IPluginSiteObserver
    HRESULT STDMETHODCALLTYPE OnPrompt(long priority, BSTR message) override;

    // The returned cookie removes the observer again.
    unsigned long AddObserver(IPluginObserver* observer);
    void RemoveObserver(unsigned long cookie);
    // Registered observers in cookie order.
    std::vector<IPluginObserver*> GetObservers() const;

    // Called by the owner when it goes away: prompts that arrive later (from
    // a plug-in still holding its site) reach nobody.
    void DetachOwner();

private:
    ~PluginSiteObserver() = default;

    Plugin* owner_;
    volatile LONG references_ = 1;
    unsigned long nextCookie_ = 0;
    std::map<unsigned long, IPluginObserver*> observers_;
};

}  // namespace velostra::core
