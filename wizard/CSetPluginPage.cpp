/*
 * Hosts the chosen plug-ins' own pages through a PluginPageSequence. The page gives the sequence
 * its window and the area of the placeholder control, forwards activation, Next and Back to it,
 * and lets it change the header and messages through the view interface.
 */
#include <winsock2.h>

#include "wizard/CSetPluginPage.h"

#include "core/plugin/Plugin.h"
#include "platform/ui/Dialog.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

CSetPluginPage::CSetPluginPage(CWizardSession& session)
    : CWizardPage(IDD_SET_PLUGIN, IDS_PLUGIN_TITLE, IDS_PLUGIN_SUBTITLE, session), sequence_(session, *this) {
    // The plug-ins' pages are children of this window: they are let go
    // before it is gone, and this page stops listening to their plug-ins.
    RouteMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
        sequence_.Close();
        return 0;
    });
}

bool CSetPluginPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    AttachControl(IDC_PLUGIN_ICON, icon_, true);
    icon_.SetBitmap(ResourceInstance(), IDB_HEADER, 32, 32);
    RECT area{};
    ::GetWindowRect(GetItem(IDC_PLUGIN_AREA), &area);
    ::MapWindowPoints(nullptr, GetHandle(), reinterpret_cast<POINT*>(&area), 2);
    sequence_.Create(GetHandle(), area);
    return true;
}

bool CSetPluginPage::OnSetActive() {
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    sequence_.OnSetActive();
    return true;
}

LRESULT CSetPluginPage::OnWizardNext() { return sequence_.OnWizardNext(); }

LRESULT CSetPluginPage::OnWizardBack() { return sequence_.OnWizardBack(); }

void CSetPluginPage::ShowPluginHeader(const core::Plugin& plugin) {
    // Shows the current plug-in's icon and name in the header, replacing the default bitmap.
    icon_.LoadFromFile(plugin.GetIconPath(), 32, 32);
    ::SetDlgItemTextW(GetHandle(), IDC_PLUGIN_NAME, plugin.GetName().c_str());
    Invalidate();
}

}  // namespace velostra::ui::wizard
