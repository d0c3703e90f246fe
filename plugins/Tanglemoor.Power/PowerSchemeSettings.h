#pragma once
#include <string>

#include "plugins/Tanglemoor.Power/PowerSchemes.h"
#include "plugins/support/SiteContext.h"

// The power-scheme plug-in's work: the active scheme's id as the entry
// "PowerSchemeId", and that scheme activated again on restore. Its failure
// texts are fixed, not taken from the definition.
class PowerSchemeSettings {
public:
    explicit PowerSchemeSettings(PowerSchemes& schemes = PowerSchemes::System()) : schemes_(schemes) {}

    // 1 when an id was stored.
    long Capture(const VelostraCppLib::SiteContext& context);
    // 1 when the stored scheme was activated.
    long Restore(const VelostraCppLib::SiteContext& context);

    // The active scheme as 36 lower-case characters without braces; empty
    // (and reported) when it cannot be read.
    std::wstring GetActiveSchemeText(const VelostraCppLib::SiteContext& context);
    bool ApplyScheme(const VelostraCppLib::SiteContext& context, const std::wstring& text);

private:
    PowerSchemes& schemes_;
};
