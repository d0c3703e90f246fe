#include "wizard/CWizardSheet.h"

#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

CWizardSheet::CWizardSheet(CWizardSession& session) : WizardSheet(IDS_CAPTION), session_(session) {
    SetWatermark(IDB_WATERMARK);
    SetHeader(IDB_HEADER);
    SetIcon(IDI_VELOSTRA);
    SetSheetFont(L"Segoe UI", 9);
}

}  // namespace velostra::ui::wizard
