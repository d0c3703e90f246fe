/*
 * Lets the user choose, for each network interface, whether it is taken up and how its connection
 * is handled. InterfacePageModel holds the lines, ticks and details. CInterfaceListBox draws the
 * rows by index from the model, with a check box and bold text for connected lines, and toggles
 * ticks on click or Space. The page loads the model once in OnInitDialog, asks it for the
 * selection on each activation, shows the selected line's details and Restore/Ignore choice, and
 * stores the choices in the session on Next.
 */
#include <winsock2.h>

#include "wizard/CSetInterfacePage.h"

#include <windowsx.h>

#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "platform/ui/Dialog.h"
#include "wizard/CWizardSession.h"
#include "wizard/PageFlow.h"
#include "wizard/WizardPictures.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

namespace {
constexpr int kItemHeight = 24;
}

void CInterfaceListBox::Fill() {
    // Rows carry no item data; row index equals the index into the model's lines.
    checkBoxes_.reset(::LoadImageW(ResourceInstance(), MAKEINTRESOURCEW(IDB_CHECKBOXES), IMAGE_BITMAP, 0, 0, 0));
    for (const InterfaceLine& line : model_.GetLines()) {
        const int index = AddEntry(line.text, 0);
        // Each row gets the DPI-scaled height, for example 24 pixels at 100% and 36 at 150%.
        Send(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), dpi_.ScaleY(kItemHeight));
    }
}

bool CInterfaceListBox::OnMeasureItem(MEASUREITEMSTRUCT& item) {
    item.itemHeight = static_cast<UINT>(dpi_.ScaleY(kItemHeight));
    return true;
}

bool CInterfaceListBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
    // Also catches itemID -1, which as an unsigned value exceeds any line count.
    if (item.itemID >= model_.GetLines().size()) {
        return true;
    }
    const InterfaceLine& line = model_.GetLines()[item.itemID];
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    DrawItemBackground(item.hDC, item.rcItem, selected);
    const int band = dpi_.ScaleY(kItemHeight);
    // The 20-pixel box is centred in the band: 24 gives an offset of 2, and 36 gives 8.
    DrawCheckBox(item.hDC, static_cast<HBITMAP>(checkBoxes_.get()), item.rcItem.left,
                 item.rcItem.top + (band - 20) / 2, line.ticked);
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(Send(WM_GETFONT)), sizeof(font), &font);
    bool connected = false;
    try {
        // A line whose state cannot be read is drawn in normal weight.
        connected = model_.IsConnected(item.itemID);
    } catch (const Exception&) {
    }
    font.lfWeight = connected ? FW_BOLD : FW_NORMAL;
    UniqueGdiObject weighted(::CreateFontIndirectW(&font));
    // Declared after weighted, so the previous font is reselected before weighted deletes its
    // font.
    SelectedObject selectedFont(item.hDC, weighted.get());
    RECT text = item.rcItem;
    text.left += 30;
    DrawItemText(item.hDC, text, line.text.c_str(), DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, selected);
    return true;
}

void CInterfaceListBox::Toggle(int index) {
    // LB_ERR (-1), meaning no row, is ignored.
    if (index >= 0) {
        model_.Toggle(static_cast<size_t>(index));
        Invalidate();
    }
}

LRESULT CInterfaceListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Only a click in the left 20 pixels, over the check box, toggles. The message still
        // reaches the base class, so the row is selected too.
        if (point.x <= 20) {
            Toggle(GetItemAtPoint(point));
        }
    } else if (message == WM_KEYDOWN && wParam == VK_SPACE) {
        // Space toggles the row with the caret.
        Toggle(static_cast<int>(Send(LB_GETCARETINDEX)));
    }
    return GradientListBox::WindowProc(message, wParam, lParam);
}

CSetInterfacePage::CSetInterfacePage(CWizardSession& session, const core::NetworkServices& services)
    : CWizardPage(IDD_SET_INTERFACE, IDS_INTERFACE_TITLE, IDS_INTERFACE_SUBTITLE, session),
      model_(services),
      list_(model_) {
    RouteCommand(IDC_INTERFACE_LIST, [this](WORD code) {
        if (code == LBN_SELCHANGE) {
            ShowDetails();
        }
    });
    RouteCommand(IDC_CONNECTION_ACTION, [this](WORD code) {
        if (code == CBN_SELCHANGE) {
            OnConnectionChoice();
        }
    });
}

bool CSetInterfacePage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    AttachControl(IDC_INTERFACE_LIST, list_, true);
    try {
        model_.Load();
        // When loading fails, loaded_ stays false and the list is filled with whatever lines the
        // model holds; OnSetActive shows a warning.
        loaded_ = true;
    } catch (const Exception& e) {
        ErrorLog::Write(L"CSetInterfacePage::OnInitDialog", e.GetMessageText());
    }
    list_.Fill();
    // Combo index 0 is Restore and 1 is Ignore; OnConnectionChoice relies on this order.
    for (const UINT text : {IDS_RESTORE, IDS_IGNORE}) {
        ::SendDlgItemMessageW(GetHandle(), IDC_CONNECTION_ACTION, CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(LoadResourceString(text).c_str()));
    }
    return true;
}

bool CSetInterfacePage::OnSetActive() {
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    int selected = -1;
    try {
        // On failure the selection is -1 and no row is selected.
        selected = model_.OnSetActive(Session());
    } catch (const Exception& e) {
        ErrorLog::Write(L"CSetInterfacePage::OnSetActive", e.GetMessageText());
    }
    list_.SetCurSel(selected);
    list_.Invalidate();
    ShowDetails();
    if (loaded_) {
        ShowMessage(MessageInformation, IDS_INTERFACE_NOTE);
    } else {
        ShowMessage(MessageWarning, IDS_UNEXPECTED_ERROR);
    }
    return true;
}

void CSetInterfacePage::ShowDetails() {
    // Stays default-constructed when nothing is selected or the model throws.
    InterfaceDetails details;
    const int selected = list_.GetCurSel();
    if (selected >= 0) {
        try {
            details = model_.Details(static_cast<size_t>(selected));
        } catch (const Exception& e) {
            ErrorLog::Write(L"CSetInterfacePage::ShowDetails", e.GetMessageText());
            ShowMessage(MessageWarning, IDS_UNEXPECTED_ERROR);
        }
    }
    // References into details, which lives until the end of this method.
    const struct {
        int id;
        const std::wstring& text;
    } fields[] = {{IDC_INTERFACE_NAME, details.name}, {IDC_ADAPTER_STATUS, details.adapterStatus},
                  {IDC_ADAPTER_ACTION, details.adapterAction}, {IDC_CONNECTION, details.connection},
                  {IDC_IPV4, details.ipv4}, {IDC_IPV4_ACTION, details.ipv4Action},
                  {IDC_IPV6, details.ipv6}, {IDC_IPV6_ACTION, details.ipv6Action}};
    for (const auto& field : fields) {
        ::SetDlgItemTextW(GetHandle(), field.id, field.text.c_str());
    }
    ::SendDlgItemMessageW(GetHandle(), IDC_CONNECTION_ACTION, CB_SETCURSEL, static_cast<WPARAM>(details.connectionChoice),
                          0);
    ::EnableWindow(GetItem(IDC_CONNECTION_ACTION), details.connectionChoiceEnabled);
}

void CSetInterfacePage::OnConnectionChoice() {
    const int selected = list_.GetCurSel();
    if (selected >= 0) {
        const LRESULT choice = ::SendDlgItemMessageW(GetHandle(), IDC_CONNECTION_ACTION, CB_GETCURSEL, 0, 0);
        // Any choice other than index 0 (Restore), including CB_ERR, stores false.
        model_.SetRestore(static_cast<size_t>(selected), choice == 0);
    }
}

LRESULT CSetInterfacePage::OnWizardNext() {
    // Stored before PageFlow chooses the next page.
    model_.StoreChoices(Session());
    return PageFlow::NextFromInterfacePage(Session());
}

LRESULT CSetInterfacePage::OnWizardBack() { return PageFlow::Back(Session()); }

}  // namespace velostra::ui::wizard
