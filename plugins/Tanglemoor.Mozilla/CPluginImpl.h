#pragma once
#include <windows.h>
#include <ocidl.h>

#include <string>

#include "platform/com/ComObject.h"
#include "platform/ui/PropertyPageBase.h"
#include "pluginlib/VelostraLib.h"
#include "plugins/support/PluginBase.h"

// {7DB2257E-2315-4FA3-88E9-61243F2A9F69}
extern const CLSID CLSID_TanglemoorMozillaPluginImpl;
// {F779E3C7-34B0-4D75-8F1F-2CDE6981CD90}: type library and application id.
extern const GUID LIBID_TanglemoorMozilla;

// The Mozilla preferences plug-in, its own property page: the user picks the
// profile folder on the page; capture stores the folder and the preferences
// the definition's "Target" names; restore writes them back into the
// profile, refusing while the browser runs.
class CPluginImpl : public VelostraCppLib::PluginBase,
                    public velostra::ui::PropertyPageBase,
                    public IProvideClassInfo {
public:
    CPluginImpl();

    void* FindInterface(REFIID iid) noexcept;

    // IProvideClassInfo
    STDMETHODIMP GetClassInfo(ITypeInfo** info) override;

protected:
    ~CPluginImpl() override = default;

    HRESULT OnInitialize() override;
    long Capture() override;
    long Restore() override;

    HRESULT OnApply() override;
    void OnShowPage(UINT showCommand) override;

private:
    void OnBrowse();
    std::wstring EnteredText() const;

    std::wstring targetList_;
    std::wstring executableName_;
    std::wstring inputPrompt_;
    std::wstring profilesPath_;
    std::wstring profilePath_;
};
