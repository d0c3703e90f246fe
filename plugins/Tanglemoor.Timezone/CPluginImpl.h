/*
 * Declares the time zone plug-in's COM class. SettingsPlugin over TimeZoneSettings does the work,
 * FindInterface answers interface queries through CastTo with IPlugin, and the three identifiers
 * are defined in Exports.cpp.
 */
#pragma once
#include <windows.h>

#include "platform/com/ComObject.h"
#include "plugins/Tanglemoor.Timezone/TimeZoneSettings.h"
#include "plugins/support/SettingsPlugin.h"

extern const CLSID CLSID_TanglemoorTimezonePluginImpl;
extern const GUID LIBID_TanglemoorTimezone;
extern const GUID APPID_TanglemoorTimezone;

class CPluginImpl : public VelostraCppLib::SettingsPlugin<TimeZoneSettings> {
public:
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPlugin>(this, iid); }

protected:
    ~CPluginImpl() override = default;
};
