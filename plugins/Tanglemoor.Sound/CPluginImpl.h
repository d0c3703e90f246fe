#pragma once
#include <windows.h>

#include <memory>

#include "platform/com/ComObject.h"
#include "plugins/Tanglemoor.Sound/SoundApi.h"
#include "plugins/support/PluginBase.h"

extern const CLSID CLSID_TanglemoorSoundPluginImpl;
extern const GUID LIBID_TanglemoorSound;
extern const GUID APPID_TanglemoorSound;

// The sound plug-in: one back-end, chosen by the Windows version when the
// object is made, does the work on the site it is handed.
class CPluginImpl : public VelostraCppLib::PluginBase {
public:
    CPluginImpl();

    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPlugin>(this, iid); }

protected:
    ~CPluginImpl() override = default;

private:
    HRESULT OnInitialize() override;
    long Capture() override;
    long Restore() override;
    long Forward(HRESULT (SoundApi::*operation)(long*));

    std::unique_ptr<SoundApi> api_;
};
