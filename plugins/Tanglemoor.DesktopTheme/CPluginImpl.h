/*
 * Wraps DesktopThemeSettings as a COM plug-in: SettingsPlugin supplies capture and restore,
 * FindInterface exposes IPlugin through CastTo, and the protected destructor keeps outside code
 * from deleting it directly.
 */
#pragma once
#include <windows.h>

#include "platform/com/ComObject.h"
#include "plugins/Tanglemoor.DesktopTheme/DesktopThemeSettings.h"
#include "plugins/support/SettingsPlugin.h"

extern const CLSID CLSID_TanglemoorDesktopThemePluginImpl;
extern const GUID LIBID_TanglemoorDesktopTheme;
extern const GUID APPID_TanglemoorDesktopTheme;

class CPluginImpl : public VelostraCppLib::SettingsPlugin<DesktopThemeSettings> {
public:
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPlugin>(this, iid); }

protected:
    ~CPluginImpl() override = default;
};
