#pragma once
#include "plugins/Tanglemoor.Timezone/TimeZoneSystem.h"
#include "plugins/support/SiteContext.h"

// The time-zone plug-in's work: the nine fields of the dynamic time-zone
// record as Configuration entries, and the record set again from them.
class TimeZoneSettings {
public:
    explicit TimeZoneSettings(TimeZoneSystem& system = TimeZoneSystem::System()) : system_(system) {}

    // 1 when the zone was stored, 0 when it could not be read.
    long Capture(const VelostraCppLib::SiteContext& context);
    // 1 when the stored zone was set; 0 when an entry is missing (nothing
    // changes) or the system refused it.
    long Restore(const VelostraCppLib::SiteContext& context);

private:
    TimeZoneSystem& system_;
};
