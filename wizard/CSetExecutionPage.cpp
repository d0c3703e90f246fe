/*
 * Lets the user list the programs or files to start after a restore. CExecutionListBox draws each
 * command line with its file's small icon. Entries are owned by entries_, and each row keeps a
 * pointer to its Entry as item data. CExecutionDlg edits one path and its arguments through its
 * public fields. The page refills the list when the session's previous configuration changes and
 * stores the command lines in the session on Next.
 */
#include <winsock2.h>

#include "wizard/CSetExecutionPage.h"

#include <commdlg.h>
#include <shellapi.h>

#include "core/config/Configuration.h"
#include "core/workers/ExecutionWorker.h"
#include "foundation/StringUtil.h"
#include "wizard/CWizardSession.h"
#include "wizard/PageFlow.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

namespace {

// The caller owns the returned icon; nullptr when the shell gives none.
HICON SmallIconOf(const std::wstring& path) {
    SHFILEINFOW info{};
    if (::SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON) == 0) {
        return nullptr;
    }
    return info.hIcon;
}

std::wstring ItemText(HWND dialog, int id) {
    const int length = ::GetWindowTextLengthW(::GetDlgItem(dialog, id));
    // One extra character for the terminator that GetDlgItemTextW writes, trimmed again by the
    // resize.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::GetDlgItemTextW(dialog, id, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

// ------------------------------------------------------------ dialog 500

CExecutionDlg::CExecutionDlg() : Dialog(IDD_EXECUTION) {
    RouteCommand(IDC_BROWSE, [this](WORD) { OnBrowse(); });
    RouteCommand(IDOK, [this](WORD) { OnOK(); });
}

bool CExecutionDlg::OnInitDialog() {
    ::SetDlgItemTextW(GetHandle(), IDC_FILE_PATH, path.c_str());
    ::SetDlgItemTextW(GetHandle(), IDC_ARGUMENTS, arguments.c_str());
    return true;
}

void CExecutionDlg::OnBrowse() {
    // Zeroed because the dialog reads lpstrFile as the initial file name.
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW open{};
    open.lStructSize = sizeof(open);
    open.hwndOwner = GetHandle();
    open.lpstrFile = file;
    open.nMaxFile = MAX_PATH;
    open.Flags = OFN_FILEMUSTEXIST | OFN_EXPLORER;
    // Cancel leaves the path field unchanged.
    if (::GetOpenFileNameW(&open)) {
        ::SetDlgItemTextW(GetHandle(), IDC_FILE_PATH, file);
    }
}

// The fields are copied into the public members before EndDialog, so the caller can read them
// after DoModal returns.
void CExecutionDlg::OnOK() {
    path = ItemText(GetHandle(), IDC_FILE_PATH);
    arguments = ItemText(GetHandle(), IDC_ARGUMENTS);
    EndDialog(IDOK);
}

// ------------------------------------------------------------ the list

void CExecutionListBox::AddItem(const core::CommandLine& commandLine) {
    // The Entry lives on the heap, so the pointer stored as item data stays valid when entries_
    // grows. A null icon is allowed; drawing skips it.
    auto entry = std::make_unique<Entry>(Entry{commandLine, UniqueIcon(SmallIconOf(commandLine.GetCommand()))});
    AddEntry(commandLine.ToString(), reinterpret_cast<LPARAM>(entry.get()));
    entries_.push_back(std::move(entry));
}

// The row's string is not updated; drawing reads the text from the entry. When the new path yields
// no icon, the old one is kept.
void CExecutionListBox::SetItem(Entry& entry, const core::CommandLine& commandLine) {
    entry.commandLine = commandLine;
    if (HICON icon = SmallIconOf(commandLine.GetCommand())) {
        entry.icon.reset(icon);
    }
}

// Removes only the rows; their entries stay in entries_.
void CExecutionListBox::RemoveAll() { Send(LB_RESETCONTENT); }

CExecutionListBox::Entry* CExecutionListBox::GetEntry(int index) const {
    // LB_ERR (-1) from an empty selection gives nullptr.
    return index >= 0 ? reinterpret_cast<Entry*>(GetItemData(index)) : nullptr;
}

std::vector<core::CommandLine> CExecutionListBox::GetCommandLines() const {
    std::vector<core::CommandLine> lines;
    for (int i = 0; i < GetCount(); ++i) {
        // Row order is the order the command lines are stored in. Each row added through AddItem
        // carries its entry.
        lines.push_back(GetEntry(i)->commandLine);
    }
    return lines;
}

bool CExecutionListBox::OnMeasureItem(MEASUREITEMSTRUCT& item) {
    // A 24-pixel row fits the 16-pixel icon at offset 1 and the text starting at 25.
    item.itemHeight = 24;
    return true;
}

bool CExecutionListBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
    // itemID is -1 when an empty list draws only its focus.
    if (item.itemID == static_cast<UINT>(-1)) {
        return true;
    }
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    DrawItemBackground(item.hDC, item.rcItem, selected);
    const Entry* entry = reinterpret_cast<const Entry*>(item.itemData);
    if (entry == nullptr) {
        return true;
    }
    if (entry->icon) {
        ::DrawIconEx(item.hDC, item.rcItem.left + 1, item.rcItem.top + 1, entry->icon.get(), 16, 16, 0, nullptr,
                     DI_NORMAL);
    }
    RECT text = item.rcItem;
    text.left += 25;
    const std::wstring shown = entry->commandLine.ToString();
    // Long paths are shortened in the middle, keeping the file name visible.
    DrawItemText(item.hDC, text, shown.c_str(), DT_VCENTER | DT_SINGLELINE | DT_PATH_ELLIPSIS, selected);
    return true;
}

LRESULT CExecutionListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DROPFILES) {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        // Index 0xFFFFFFFF asks for the number of files dropped.
        const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Each path at its own length: a drop may carry paths longer than
            // MAX_PATH.
            const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
            // The length excludes the terminator, hence the extra character; the resize trims to
            // the characters actually copied.
            std::wstring file(static_cast<size_t>(length) + 1, L'\0');
            file.resize(::DragQueryFileW(drop, i, file.data(), length + 1));
            // A dropped file gets empty arguments.
            AddItem(core::CommandLine(file, L""));
        }
        // The base handler runs before DragFinish because DragFinish frees the drop handle.
        const LRESULT result = GradientListBox::WindowProc(message, wParam, lParam);
        ::DragFinish(drop);
        Invalidate();
        return result;
    }
    return GradientListBox::WindowProc(message, wParam, lParam);
}

// ------------------------------------------------------------ the page

CSetExecutionPage::CSetExecutionPage(CWizardSession& session)
    : CWizardPage(IDD_SET_EXECUTION, IDS_EXECUTION_TITLE, IDS_EXECUTION_SUBTITLE, session) {
    RouteCommand(IDC_ADD, [this](WORD) { OnAdd(); });
    RouteCommand(IDC_EDIT, [this](WORD) { OnEdit(); });
    RouteCommand(IDC_DELETE, [this](WORD) { OnDelete(); });
    // A double click on a row edits it, like the Edit button.
    RouteCommand(IDC_EXECUTION_LIST, [this](WORD code) {
        if (code == LBN_DBLCLK) {
            OnEdit();
        }
    });
}

bool CSetExecutionPage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    AttachControl(IDC_EXECUTION_LIST, list_, true);
    ::DragAcceptFiles(list_.GetHandle(), TRUE);
    return true;
}

bool CSetExecutionPage::OnSetActive() {
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    ShowMessage(MessageInformation, IDS_EXECUTION_NOTE);
    const core::Configuration* previous = Session().GetPreviousConfiguration();
    // Comparing pointers keeps the user's edits when they come back with the same previous
    // configuration; a different one replaces the whole list.
    if (previous != applied_) {
        applied_ = previous;
        list_.RemoveAll();
        if (previous != nullptr && previous->GetExecutionWorker() != nullptr) {
            for (const core::CommandLine& line : previous->GetExecutionWorker()->GetCommandLines()) {
                list_.AddItem(line);
            }
        }
    }
    return true;
}

void CSetExecutionPage::OnAdd() {
    // Cleared so that the dialog opens empty; OnInitDialog shows whatever the fields hold.
    dialog_.path.clear();
    dialog_.arguments.clear();
    if (dialog_.DoModal(GetHandle()) == IDOK) {
        list_.AddItem(core::CommandLine(dialog_.path, dialog_.arguments));
        list_.Invalidate();
    }
}

void CSetExecutionPage::OnEdit() {
    CExecutionListBox::Entry* entry = list_.GetEntry(list_.GetCurSel());
    // Nothing is selected.
    if (entry == nullptr) {
        return;
    }
    dialog_.path = entry->commandLine.GetCommand();
    dialog_.arguments = entry->commandLine.GetArgument();
    if (dialog_.DoModal(GetHandle()) == IDOK) {
        list_.SetItem(*entry, core::CommandLine(dialog_.path, dialog_.arguments));
        list_.Invalidate();
    }
}

void CSetExecutionPage::OnDelete() {
    const int selected = list_.GetCurSel();
    if (selected >= 0) {
        // The row goes, but its entry stays in entries_ until the list is destroyed.
        list_.Send(LB_DELETESTRING, static_cast<WPARAM>(selected));
        list_.Invalidate();
    }
}

LRESULT CSetExecutionPage::OnWizardNext() {
    // Stored before PageFlow chooses the next page, whose id is returned.
    Session().SetApplications(list_.GetCommandLines());
    return PageFlow::NextFromExecutionPage(Session());
}

LRESULT CSetExecutionPage::OnWizardBack() { return PageFlow::Back(Session()); }

}  // namespace velostra::ui::wizard
