/*
 * Declares the plug-in's identifiers and CPluginImpl, which reuses SettingsPlugin for
 * DefaultProgramAssociations and answers only IPlugin.
 */
#pragma once
#include <windows.h>

#include "platform/com/ComObject.h"
#include "plugins/Tanglemoor.DefaultProgram/DefaultProgramAssociations.h"
#include "plugins/support/SettingsPlugin.h"

extern const CLSID CLSID_TanglemoorDefaultProgramPluginImpl;
extern const GUID LIBID_TanglemoorDefaultProgram;
extern const GUID APPID_TanglemoorDefaultProgram;

class CPluginImpl : public VelostraCppLib::SettingsPlugin<DefaultProgramAssociations> {
public:
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPlugin>(this, iid); }

protected:
    /* The protected destructor keeps outside code from deleting an instance directly. */
    ~CPluginImpl() override = default;
};
