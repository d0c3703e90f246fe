/*
 * Shows the saved configurations in an owner-drawn list and runs the name page around it.
 * LoadConfigurationItems puts a new-settings entry at index 0 with item data 0, then adds one
 * entry per loadable configuration. The entry's item data is the raw Configuration pointer:
 * configurations_ owns the object and pictures_ keys its icon by that pointer. The page hands
 * selection changes, icon clicks and Next to NamePageModel, then draws the model's View with
 * ShowView. The list calls back through page_, which LoadConfigurationItems sets, to report
 * shortcut or delete failures and to resync the page after a delete.
 */
#include <winsock2.h>

#include "wizard/CSetNamePage.h"

#include <comdef.h>
#include <windowsx.h>

#include "core/config/AutoMappingDocument.h"
#include "core/config/Configuration.h"
#include "engine/IconResourceId.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PopupMenu.h"
#include "wizard/CWizardSession.h"
#include "wizard/NameRules.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

namespace {
// Unscaled entry height. dpi_.ScaleY turns it into pixels, used both by OnMeasureItem and by the
// per-entry LB_SETITEMHEIGHT, so every entry is measured the same way.
constexpr int kItemHeight = 24;
// Strip at the right of each entry kept for the menu marker. Text stops short of it, and a left
// click inside it opens the menu.
constexpr int kMarkerRoom = 20;
// The page's icon radio buttons. The constructor's command routes and OnInitDialog's icon loading
// both walk this array.
const int kIconButtons[] = {IDC_ICON_HOME, IDC_ICON_OFFICE, IDC_ICON_SCHOOL, IDC_ICON_OUTDOOR};
// Filled with the configuration's path first, then the error text.
constexpr wchar_t kLoadFailed[] =
    L"CConfigurationListBox::LoadConfigurationItems: Failed to load configuration. [%s]\n%s";

// What a COM error says about itself; the system's text for its code when it
// carries no description.
std::wstring ComErrorDescription(const _com_error& e) {
    // The _bstr_t is kept in a local so the pointer taken from it stays valid until it is copied
    // into the returned string.
    const _bstr_t description = e.Description();
    const wchar_t* text = static_cast<const wchar_t*>(description);
    if (text != nullptr && *text != L'\0') {
        return text;
    }
    // Falls back to the system text when the description is null or empty.
    const wchar_t* message = e.ErrorMessage();
    return message != nullptr ? message : L"";
}
}  // namespace

// ------------------------------------------------------------ the list

CConfigurationListBox::~CConfigurationListBox() = default;

// Sets page_ first, so later menu commands can report on the page. One configuration that fails to
// load is logged and skipped, and the rest still load.
void CConfigurationListBox::LoadConfigurationItems(CSetNamePage* page) {
    page_ = page;
    marker_.reset(::LoadImageW(ResourceInstance(), MAKEINTRESOURCEW(IDB_MENU_MARKER), IMAGE_BITMAP, 0, 0, 0));
    // Selects the new-settings entry, so the page starts with new settings whatever loads below.
    SetCurSel(AddEntry(LoadResourceString(IDS_NEW_SETTINGS), 0));
    // Computed once and used for every entry's height and for its icon size.
    const int height = dpi_.ScaleY(kItemHeight);
    for (const auto& [folder, path] : VelostraProfile::GetConfigurations()) {
        try {
            // Each configuration gets its own object, built with the wizard's temp folder path.
            auto configuration = std::make_unique<core::Configuration>(GetTempFolderPath());
            configuration->Load(path);
            // A configuration without a name gets no entry; its unique_ptr frees it at continue.
            if (configuration->GetName().empty()) {
                continue;
            }
            // The list stores only the pointer; ownership moves into configurations_ at the end of
            // this block.
            const int index = AddEntry(configuration->GetName(), reinterpret_cast<LPARAM>(configuration.get()));
            Send(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), height);
            // The icon is 2 px smaller than the row, so it fits inside it. A failed load stores an
            // empty handle, which OnDrawItem skips.
            pictures_[configuration.get()].reset(static_cast<HICON>(
                ::LoadImageW(ResourceInstance(), MAKEINTRESOURCEW(GetIconResourceId(configuration->GetIconId())),
                             IMAGE_ICON, height - 2, height - 2, 0)));
            // Moving the unique_ptr keeps the object at the same address, so the pointer held by
            // the list and by pictures_ stays valid.
            configurations_.push_back(std::move(configuration));
        } catch (const Exception& e) {
            ErrorLog::WriteMessage(FormatPrintf(kLoadFailed, path.c_str(), e.GetMessageText().c_str()));
        } catch (const _com_error& e) {
            ErrorLog::WriteMessage(FormatPrintf(kLoadFailed, path.c_str(), ComErrorDescription(e).c_str()));
        } catch (...) {
            ErrorLog::WriteMessage(FormatPrintf(
                L"CConfigurationListBox::LoadConfigurationItems: Unexpected exception occured while loading "
                L"configuration. [%s]",
                path.c_str()));
        }
    }
}

// Index 0 (new settings) and a negative result (nothing selected) both give null.
core::Configuration* CConfigurationListBox::GetSelectedConfiguration() const {
    const int selected = GetCurSel();
    return selected > 0 ? reinterpret_cast<core::Configuration*>(GetItemData(selected)) : nullptr;
}

// Only configurations that loaded and are still listed, in load order; the new-settings entry is
// not among them.
std::vector<std::wstring> CConfigurationListBox::GetNames() const {
    std::vector<std::wstring> names;
    for (const auto& configuration : configurations_) {
        names.push_back(configuration->GetName());
    }
    return names;
}

bool CConfigurationListBox::OnMeasureItem(MEASUREITEMSTRUCT& item) {
    item.itemHeight = static_cast<UINT>(dpi_.ScaleY(kItemHeight));
    return true;
}

// itemID is -1 when the list has no entries; there is then nothing to draw.
bool CConfigurationListBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.itemID == static_cast<UINT>(-1)) {
        return true;
    }
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    DrawItemBackground(item.hDC, item.rcItem, selected);
    const auto* configuration = reinterpret_cast<const core::Configuration*>(item.itemData);
    // Vertical centre of the entry: the 24 px icon starts 12 above it and the 16 px marker starts
    // 8 above it.
    const int middle = (item.rcItem.top + item.rcItem.bottom) / 2;
    const auto picture = pictures_.find(configuration);
    // The new-settings entry has item data 0, which has no map entry, so it is drawn without a
    // picture.
    if (picture != pictures_.end() && picture->second) {
        ::DrawIconEx(item.hDC, item.rcItem.left + 1, middle - 12, picture->second.get(), 24, 24, 0, nullptr, DI_NORMAL);
    }
    RECT text = item.rcItem;
    // 26 px leaves room for the icon drawn at left + 1.
    text.left += 26;
    text.right -= kMarkerRoom;
    wchar_t name[256] = {};
    Send(LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(name));
    DrawItemText(item.hDC, text, name, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, selected);
    // Only saved configurations (index above 0) get the marker, which matches ShowMenuAt ignoring
    // index 0.
    if (item.itemID > 0 && marker_) {
        UniqueMemoryDc memory(::CreateCompatibleDC(item.hDC));
        SelectedObject bitmap(memory.get(), marker_.get());
        // The bitmap's top-left pixel is the colour TransparentBlt leaves out.
        const COLORREF key = ::GetPixel(memory.get(), 0, 0);
        ::TransparentBlt(item.hDC, item.rcItem.right - kMarkerRoom, middle - 8, 16, 16, memory.get(), 0, 0, 16, 16,
                         key);
    }
    return true;
}

void CConfigurationListBox::ShowMenuAt(POINT point) {
    const int index = GetItemAtPoint(point);
    // Covers the new-settings entry and any negative index for a point that hits no entry.
    if (index <= 0) {
        return;
    }
    // Selecting first makes the menu commands, which read GetSelectedConfiguration, act on the
    // clicked entry.
    SetCurSel(index);
    // The menu is placed in screen coordinates, while the mouse point is in client coordinates.
    POINT screen = point;
    ::ClientToScreen(GetHandle(), &screen);
    PopupMenu menu(ResourceInstance(), IDR_CONFIGURATION_MENU, 0);
    // The chosen command comes back to this list as WM_COMMAND.
    menu.Track(GetHandle(), screen, TPM_LEFTALIGN | TPM_LEFTBUTTON);
}

LRESULT CConfigurationListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A high word of 0 marks a menu command, as opposed to an accelerator or a control
    // notification.
    if (message == WM_COMMAND && HIWORD(wParam) == 0) {
        if (LOWORD(wParam) == ID_CREATE_SHORTCUT) {
            OnCreateDesktopShortcut();
            return 0;
        }
        if (LOWORD(wParam) == ID_DELETE_CONFIGURATION) {
            OnDelete();
            return 0;
        }
    } else if (message == WM_RBUTTONDOWN) {
        ShowMenuAt(point);
    } else if (message == WM_LBUTTONDOWN) {
        // The marker opens the menu; the click then goes on to the list box
        // like any other, which selects the entry and tells the page, so the
        // page shows the configuration the menu acted on.
        RECT client{};
        ::GetClientRect(GetHandle(), &client);
        // For example, with a client width of 300, clicks at x 280 or more open the menu.
        if (point.x >= client.right - kMarkerRoom) {
            ShowMenuAt(point);
        }
    }
    // Menu commands return above; every other message, mouse clicks included, still reaches the
    // base list box.
    return GradientListBox::WindowProc(message, wParam, lParam);
}

// Does nothing for new settings. A failure is logged and shown as a warning on the page.
void CConfigurationListBox::OnCreateDesktopShortcut() {
    core::Configuration* configuration = GetSelectedConfiguration();
    if (configuration == nullptr) {
        return;
    }
    try {
        configuration->CreateShortCut(LoadResourceString(IDS_SHORTCUT_DESCRIPTION), true);
    } catch (const Exception& e) {
        ErrorLog::WriteMessage(FormatPrintf(L"CConfigurationListBox::OnCreateDesktopShortcut: Exception occured. [%s]",
                                            e.GetMessageText().c_str()));
        page_->ShowMessage(MessageWarning, IDS_SHORTCUT_FAILED);
    }
}

// Steps run in order: confirm, remove the shortcut, remove the folder, remove the auto-mapping
// entry, then drop the entry from the list. A failure before the folder is gone leaves the list
// untouched; a failed auto-mapping removal only warns.
void CConfigurationListBox::OnDelete() {
    // Read before the dialog and deletions, so LB_DELETESTRING removes the entry that was acted
    // on.
    const int selected = GetCurSel();
    core::Configuration* configuration = GetSelectedConfiguration();
    // A configuration whose file is already missing is left alone without a message.
    if (configuration == nullptr || ::GetFileAttributesW(configuration->GetPath().c_str()) == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    const std::wstring caption = LoadResourceString(IDS_CAPTION);
    if (::MessageBoxW(page_->GetHandle(), LoadResourceString(IDS_CONFIRM_DELETE).c_str(), caption.c_str(),
                      MB_YESNO) != IDYES) {
        return;
    }
    try {
        configuration->DeleteShortCut();
    } catch (const Exception& e) {
        ErrorLog::WriteMessage(
            FormatPrintf(L"CConfigurationListBox::OnDelete: DeleteShortCut failed. [%s]", e.GetMessageText().c_str()));
        page_->ShowMessage(MessageWarning, IDS_DELETE_FAILED);
        return;
    }
    const std::wstring path = configuration->GetPath();
    // The configuration's folder is its path up to the last backslash; for example, C:\a\b\x.xml
    // gives C:\a\b. A path without a backslash is taken whole.
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    if (!DeleteDirectory(folder)) {
        ErrorLog::WriteMessage(FormatPrintf(L"CConfigurationListBox::OnDelete: DeleteDirectory(%s) failed. [lastError:%d]",
                                            folder.c_str(), static_cast<int>(::GetLastError())));
        page_->ShowMessage(MessageWarning, IDS_DELETE_FAILED);
        return;
    }
    try {
        // Needs the configuration's name, so it runs while the object is still owned by the list.
        core::AutoMappingDocument().DeleteAutoMapping(configuration->GetName());
    } catch (const Exception& e) {
        // The configuration is gone; only its agent.xml entry stays behind.
        ErrorLog::WriteMessage(FormatPrintf(L"CConfigurationListBox::OnDelete: DeleteAutoMapping failed. [%s]",
                                            e.GetMessageText().c_str()));
        page_->ShowMessage(MessageWarning, IDS_DELETE_FAILED);
    }
    Send(LB_DELETESTRING, static_cast<WPARAM>(selected));
    pictures_.erase(configuration);
    // Keeps the removed configuration alive until the function returns, so the page can still see
    // it in the two calls below.
    std::unique_ptr<core::Configuration> deleted;
    for (auto it = configurations_.begin(); it != configurations_.end(); ++it) {
        if (it->get() == configuration) {
            deleted = std::move(*it);
            configurations_.erase(it);
            break;
        }
    }
    // Back to new settings while the deleted configuration still exists: the
    // session may point at it as the one to replace.
    SetCurSel(0);
    // The page re-reads the names and the selection, so the model no longer counts the deleted
    // name.
    page_->OnSelectConfiguration();
}

// ------------------------------------------------------------ the page

CSetNamePage::CSetNamePage(CWizardSession& session)
    : CWizardPage(IDD_SET_NAME, IDS_NAME_TITLE, IDS_NAME_SUBTITLE, session), model_(session) {
    // The list's selection changes and the icon buttons' clicks reach the page through these
    // routes.
    RouteCommand(IDC_CONFIGURATION_LIST, [this](WORD code) {
        if (code == LBN_SELCHANGE) {
            OnSelectConfiguration();
        }
    });
    for (const int button : kIconButtons) {
        // button is captured by value, so each lambda knows which button it belongs to.
        RouteCommand(button, [this, button](WORD code) {
            if (code == BN_CLICKED) {
                OnSelectIcon(button);
            }
        });
    }
}

// Calls the base first, so the message area is attached before anything here can show a message.
bool CSetNamePage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    ::SendDlgItemMessageW(GetHandle(), IDC_NAME, EM_LIMITTEXT, 50, 0);
    for (const int button : kIconButtons) {
        const int iconId = NameRules::IconIdOf(button);
        UniqueIcon icon(static_cast<HICON>(::LoadImageW(
            ResourceInstance(), MAKEINTRESOURCEW(GetIconResourceId(iconId)), IMAGE_ICON, 48, 48, 0)));
        ::SendDlgItemMessageW(GetHandle(), button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon.get()));
        // The icons are kept for the page's lifetime, because a button does not destroy an image
        // set with BM_SETIMAGE.
        icons_.push_back(std::move(icon));
    }
    // Attached before loading, since loading sends messages to the list's window.
    AttachControl(IDC_CONFIGURATION_LIST, list_, true);
    list_.LoadConfigurationItems(this);
    model_.SetListedNames(list_.GetNames());
    return true;
}

// Resyncs the model with the list every time the page is shown.
bool CSetNamePage::OnSetActive() {
    OnSelectConfiguration();
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return true;
}

void CSetNamePage::OnSelectConfiguration() {
    // Names are refreshed before the selection, so the model sees the list as it is now, for
    // example after a delete.
    model_.SetListedNames(list_.GetNames());
    model_.OnSelectConfiguration(list_.GetSelectedConfiguration());
    ShowView();
}

void CSetNamePage::OnSelectIcon(int button) {
    // 64 characters is more than the 50 that OnInitDialog allows in the edit control.
    wchar_t text[64] = {};
    ::GetDlgItemTextW(GetHandle(), IDC_NAME, text, 64);
    model_.OnSelectIcon(button, text);
    ShowView();
}

void CSetNamePage::ShowView() {
    const NamePageModel::View& view = model_.GetView();
    ::SetDlgItemTextW(GetHandle(), IDC_NAME, view.name.c_str());
    ::EnableWindow(GetItem(IDC_NAME), view.nameEnabled);
    ::CheckRadioButton(GetHandle(), IDC_ICON_HOME, IDC_ICON_OUTDOOR, view.iconButton);
    ShowMessage(view.message);
}

LRESULT CSetNamePage::OnWizardNext() {
    wchar_t text[64] = {};
    ::GetDlgItemTextW(GetHandle(), IDC_NAME, text, 64);
    // The model checks the typed name. 0 lets the sheet move on and -1 keeps this page. ShowView
    // runs in both cases, so a rejection shows its message.
    const bool accepted = model_.OnWizardNext(text);
    ShowView();
    return accepted ? 0 : -1;
}

}  // namespace velostra::ui::wizard
