#pragma once
#include "plugins/support/PluginBase.h"
#include "plugins/support/SiteContext.h"

namespace VelostraCppLib {

// The IPlugin object of a plug-in whose work is one settings class with
// Capture and Restore over the site:
//
//   class CPluginImpl : public VelostraCppLib::SettingsPlugin<TimeZoneSettings> {
//   public:
//       void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPlugin>(this, iid); }
//   };
template <class Settings>
class SettingsPlugin : public PluginBase {
protected:
    SettingsPlugin() = default;
    ~SettingsPlugin() override = default;

private:
    long Capture() override { return settings_.Capture(Context()); }
    long Restore() override { return settings_.Restore(Context()); }
    SiteContext Context() const { return SiteContext(Site(), Configuration(), Parameter()); }

    Settings settings_;
};

}  // namespace VelostraCppLib
