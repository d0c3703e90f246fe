/*
 * Property page on which the user types or browses for the file of one target and, on apply, hands
 * it to that target. Edits of the field mark the page dirty, and initialization and a successful
 * apply clear that state again.
 */
#include "plugins/Tanglemoor.IniFile/CPluginPage.h"

#include <commdlg.h>

#include "plugins/Tanglemoor.IniFile/resource.h"
#include "plugins/support/PageControls.h"
#include "plugins/support/PathVariables.h"

const CLSID CLSID_TanglemoorIniFilePluginPage = {
    0x02EAFD14, 0x7860, 0x4B03, {0x9C, 0xE3, 0x9A, 0x65, 0x9A, 0x1C, 0x43, 0x88}};

CPluginPage::CPluginPage(std::shared_ptr<IniTarget> target)
    : PropertyPageBase(IDD_TARGET_PAGE), target_(std::move(target)) {
    RouteCommand(IDC_BROWSE, [this](WORD code) {
        if (code == BN_CLICKED) {
            OnBrowse();
        }
    });
    RouteCommand(IDC_TARGET_FILE, [this](WORD code) {
        if (code == EN_CHANGE) {
            SetDirty(true);
        }
    });
}

void* CPluginPage::FindInterface(REFIID iid) noexcept {
    return velostra::com::CastTo<IPropertyPage>(this, iid);
}

bool CPluginPage::OnInitDialog() {
    // Setting the text raises EN_CHANGE and so marks the page dirty; the SetDirty(false) below
    // undoes that, so an untouched page has nothing to apply.
    SetDlgItemTextW(GetHandle(), IDC_TARGET_FILE, L"");
    SetDlgItemTextW(GetHandle(), IDC_DESCRIPTION, target_ ? target_->GetDisplayName().c_str() : L"");
    SetDirty(false);
    return true;
}

std::wstring CPluginPage::EnteredText() const {
    return VelostraCppLib::WindowText(GetItem(IDC_TARGET_FILE));
}

HRESULT CPluginPage::OnApply() {
    const std::wstring entered = EnteredText();
    // S_FALSE leaves the target unchanged and the page still dirty.
    if (entered.empty() || !target_) {
        return S_FALSE;
    }
    // Whether the file exists is the capture's question.
    target_->SetFile(entered);
    SetDirty(false);
    return S_OK;
}

void CPluginPage::OnBrowse() {
    // The dialog opens in the folder of what is typed; a cancelled dialog returns empty and leaves
    // the field as it is.
    const std::wstring chosen = VelostraCppLib::ChooseFileToOpen(
        GetHandle(), VelostraCppLib::RemoveLastPathElement(EnteredText()), nullptr, OFN_PATHMUSTEXIST);
    if (!chosen.empty()) {
        SetDlgItemTextW(GetHandle(), IDC_TARGET_FILE, chosen.c_str());
    }
}
