/*
 * The power plug-in's COM class: a SettingsPlugin over PowerSchemeSettings that answers only
 * IPlugin, with a protected destructor so only derived types can destroy it.
 */
#pragma once
#include <windows.h>

#include "platform/com/ComObject.h"
#include "plugins/Tanglemoor.Power/PowerSchemeSettings.h"
#include "plugins/support/SettingsPlugin.h"

extern const CLSID CLSID_TanglemoorPowerPluginImpl;
extern const GUID LIBID_TanglemoorPower;
extern const GUID APPID_TanglemoorPower;

class CPluginImpl : public VelostraCppLib::SettingsPlugin<PowerSchemeSettings> {
public:
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPlugin>(this, iid); }

protected:
    ~CPluginImpl() override = default;
};
