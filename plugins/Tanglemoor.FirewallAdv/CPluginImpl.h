#pragma once
#include <windows.h>
#include <wrl/client.h>

#include <vector>

#include "plugins/Tanglemoor.FirewallAdv/FirewallPolicy.h"
#include "plugins/Tanglemoor.FirewallAdv/FirewallRuleRecord.h"
#include "plugins/support/PluginBase.h"
#include "platform/com/ComObject.h"
#include "platform/ui/PropertyPageBase.h"

// {B9A32A82-CC49-4FD0-858A-5F2E8DF44B03}
extern const CLSID CLSID_TanglemoorFirewallAdvPluginImpl;
// {0A3D627A-1903-4F20-9DD2-E8562080579A}
extern const GUID LIBID_TanglemoorFirewallAdv;
// {ACE63824-F190-4BAB-AE22-5C716F57BC2F}
extern const GUID APPID_TanglemoorFirewallAdv;

// The firewall plug-in: captures the profiles' on/off states and excluded
// interfaces and, for the rules ticked on its page, whether each is enabled;
// restores them. The object is its own property page: a check-box list of
// the firewall's rules.
class CPluginImpl : public VelostraCppLib::PluginBase, public velostra::ui::PropertyPageBase {
public:
    CPluginImpl();
    // With another firewall than the system's (tests).
    explicit CPluginImpl(FirewallPolicyFactory factory);

    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPlugin, IPropertyPage>(this, iid); }

protected:
    long Capture() override;
    long Restore() override;
    HRESULT OnInitialize() override;
    bool OnInitDialog() override;
    void OnShowPage(UINT showCommand) override;
    HRESULT OnApply() override;

private:
    HRESULT FillList();

    FirewallPolicyFactory factory_;
    // The rules to keep: from the configuration being replaced until the
    // page is applied, then the ticked ones.
    std::vector<FirewallRuleRecord> selection_;
    // The rules the list shows, by item index; held by the object so that
    // no list item owns a reference.
    std::vector<Microsoft::WRL::ComPtr<INetFwRule>> rules_;
    bool filled_ = false;
    bool selectionRead_ = false;
};
