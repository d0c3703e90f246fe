/*
 * Draws and toggles the capture's item lines held by an OptionListModel, which the page owns and
 * the list box only references. BuildItems loads the tick bitmap and shield icon, builds the model
 * from the session, then adds one entry per model line with a matching picture. Clicks and the
 * space key toggle lines in the model and repaint. Each time the page is shown it resyncs the
 * model from the session; Next stores the choices and lets PageFlow pick the following page.
 */
#include <winsock2.h>

#include "wizard/CSetOptionPage.h"

#include <windowsx.h>

#include "core/workers/PrinterWorker.h"
#include "platform/ui/Dialog.h"
#include "wizard/CWizardSession.h"
#include "wizard/PageFlow.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

// lineHeight is one text line in pixels; the page derives it from dialog units.
void COptionListBox::BuildItems(int lineHeight, const CWizardSession& session) {
    lineHeight_ = lineHeight;
    checkBoxes_.reset(::LoadImageW(ResourceInstance(), MAKEINTRESOURCEW(IDB_CHECKBOXES), IMAGE_BITMAP, 0, 0, 0));
    shield_.reset(static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ADMIN_SHIELD), IMAGE_ICON, 16, 16, 0)));
    model_.Build(session, core::PrinterWorker::IsLegacyDefaultPrinterMode());
    // Cleared so that picture indices line up with the model's lines again.
    pictures_.clear();
    for (const OptionLine& line : model_.GetLines()) {
        pictures_.push_back(line.pictureId != 0 ? Picture::FromResource(ResourceInstance(), line.pictureId)
                                                : Picture::FromFile(line.picturePath));
        // Item data is the picture index, which equals the line's index; OnDrawItem relies on
        // itemID being that same index.
        const int index = AddEntry(line.name, static_cast<LPARAM>(pictures_.size() - 1));
        // Room for three text lines plus 8 px; for example, a line height of 13 gives 47.
        Send(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), 3 * lineHeight_ + 8);
    }
}

bool COptionListBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
    // Also rejects itemID -1, which as an unsigned value exceeds any size.
    if (item.itemID >= model_.GetLines().size()) {
        return true;
    }
    const OptionLine& line = model_.GetLines()[item.itemID];
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const RECT& r = item.rcItem;
    DrawItemBackground(item.hDC, r, selected);
    const int middle = (r.top + r.bottom) / 2;
    // An unavailable line never shows a tick, even when the model marks it checked.
    DrawCheckBox(item.hDC, static_cast<HBITMAP>(checkBoxes_.get()), r.left, middle - 10, line.available && line.checked);
    pictures_[item.itemID].Draw(item.hDC, r.left + 22, middle - 16, 32);
    if (line.shield && shield_) {
        ::DrawIconEx(item.hDC, r.left + 38, middle, shield_.get(), 16, 16, 0, nullptr, DI_NORMAL);
    }
    RECT name{r.left + 59, r.top + 2, r.right, r.top + 2 + lineHeight_};
    // The description starts one line down and sits 10 px further right than the name.
    RECT description{r.left + 69, r.top + lineHeight_ + 4, r.right - 2, r.bottom - 2};
    const UINT descriptionFormat = DT_WORDBREAK | DT_WORD_ELLIPSIS;
    if (line.available) {
        DrawItemText(item.hDC, name, line.name.c_str(), DT_SINGLELINE, selected);
        DrawItemText(item.hDC, description, line.description.c_str(), descriptionFormat, selected);
    } else {
        DrawTextInColor(item.hDC, name, line.name.c_str(), DT_SINGLELINE, RGB(255, 0, 0));
        DrawTextInColor(item.hDC, description, line.description.c_str(), descriptionFormat, RGB(255, 0, 0));
    }
    return true;
}

void COptionListBox::Toggle(int index) {
    // A negative index means the point or caret hit no line.
    if (index >= 0) {
        model_.Toggle(static_cast<size_t>(index));
        Invalidate();
    }
}

LRESULT COptionListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        // The line toggles first, then the base class still handles the click, for example to
        // select it.
        Toggle(GetItemAtPoint(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
    } else if (message == WM_KEYDOWN && wParam == VK_SPACE) {
        // The space key toggles the line that has the keyboard caret.
        Toggle(static_cast<int>(Send(LB_GETCARETINDEX)));
    }
    return GradientListBox::WindowProc(message, wParam, lParam);
}

CSetOptionPage::CSetOptionPage(CWizardSession& session)
    : CWizardPage(IDD_SET_OPTION, IDS_OPTION_TITLE, IDS_OPTION_SUBTITLE, session), list_(model_) {}

bool CSetOptionPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    // 8 dialog units high, mapped to pixels, is one line of the dialog font.
    RECT line{0, 0, 4, 8};
    ::MapDialogRect(GetHandle(), &line);
    AttachControl(IDC_OPTION_LIST, list_, true);
    list_.BuildItems(line.bottom, Session());
    return true;
}

bool CSetOptionPage::OnSetActive() {
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    model_.OnSetActive(Session());
    list_.Invalidate();
    ShowMessage(MessageInformation, IDS_SHIELD_NOTE);
    return true;
}

LRESULT CSetOptionPage::OnWizardNext() {
    // True when plug-in pages follow; PageFlow uses it to choose the next page.
    const bool pluginPages = model_.StoreChoices(Session());
    return PageFlow::NextFromOptionPage(Session(), pluginPages);
}

}  // namespace velostra::ui::wizard
