#pragma once
#include <windows.h>
#include <ocidl.h>

#include <optional>
#include <string>

#include "plugins/Tanglemoor.RemoteAssistance/SmtpSettings.h"
#include "plugins/support/DictionaryEntries.h"
#include "plugins/support/Exception.h"
#include "plugins/support/PluginBase.h"
#include "platform/com/ComObject.h"
#include "platform/ui/PropertyPageBase.h"

// {509DE022-001C-4369-9758-C105FFA24C08}
extern const CLSID CLSID_TanglemoorRemoteAssistancePluginImpl;
// {188CC22D-1FA5-4860-99C1-DA9C61EF9BFC}
extern const GUID LIBID_TanglemoorRemoteAssistance;
// {327457CD-0308-4219-827A-BDEEDAB5FE1A}
extern const GUID APPID_TanglemoorRemoteAssistance;

// The remote-assistance plug-in: captures the mail settings entered on its
// page; a restore starts Remote Assistance for an invitation and mails it
// with the PC's network information to the assistant.
class CPluginImpl : public VelostraCppLib::PluginBase,
                    public velostra::ui::PropertyPageBase,
                    public IProvideClassInfo {
public:
    CPluginImpl();

    void* FindInterface(REFIID iid) noexcept {
        return velostra::com::CastTo<IPlugin, IPropertyPage, IProvideClassInfo>(this, iid);
    }

    STDMETHODIMP GetClassInfo(ITypeInfo** info) override;

protected:
    long Capture() override;
    long Restore() override;
    HRESULT OnInitialize() override;
    bool OnInitDialog() override;
    HRESULT OnApply() override;
    void OnShowPage(UINT showCommand) override;

private:
    // The settings a page starts from: the configuration being replaced,
    // else the definition's defaults. A stored password that cannot be read
    // is left empty, and why is kept for the user.
    struct StartSettings {
        SmtpSettings settings;
        std::optional<VelostraCppLib::Exception> unreadable;
    };
    StartSettings LoadStartSettings() const;
    // Whether the page was filled from the configuration that is being
    // replaced now (the wizard swaps it when the user picks another one).
    bool FilledFromCurrentConfiguration() const;
    SmtpSettings ReadPage() const;
    void FillPage(const SmtpSettings& settings);
    void OnSmtpAuth();
    void OnSendTest();
    void RunRemoteAssistance(const SmtpSettings& settings, bool testMode);
    void Prompt(long priority, const std::wstring& text);

    // What the page was last filled from, and the verdict on that fill's
    // stored password, told on every show until the page is applied.
    std::optional<VelostraCppLib::DictionaryEntryList> filledFrom_;
    std::optional<VelostraCppLib::Exception> unreadable_;
    // What the page was applied with, valid while applied_.
    SmtpSettings appliedSettings_;
    bool applied_ = false;
};
