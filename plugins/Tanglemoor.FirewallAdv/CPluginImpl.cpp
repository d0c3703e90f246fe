/*
 * Runs the firewall plug-in's property page and passes capture and restore on to FirewallSettings.
 * OnInitialize resets the selection and adds the object as its own page. OnInitDialog builds the
 * three columns and loads selection_ from the previous configuration only once. The first
 * non-hidden OnShowPage fills the list from a fresh policy and ticks the rules that match
 * selection_. OnApply turns the ticks back into selection_, which Capture then stores. rules_
 * keeps each listed rule at its item index so OnApply can read back the ticked ones.
 */
#include "plugins/Tanglemoor.FirewallAdv/CPluginImpl.h"

#include <comdef.h>
#include <commctrl.h>

#include "plugins/Tanglemoor.FirewallAdv/FirewallSettings.h"
#include "plugins/Tanglemoor.FirewallAdv/resource.h"
#include "plugins/support/FormatDictionaryText.h"

using Microsoft::WRL::ComPtr;
using VelostraCppLib::FormatDictionaryText;

// The identifiers CPluginImpl.h declares extern are defined here, and Exports.cpp's class table
// uses them.
const CLSID CLSID_TanglemoorFirewallAdvPluginImpl = {
    0xB9A32A82, 0xCC49, 0x4FD0, {0x85, 0x8A, 0x5F, 0x2E, 0x8D, 0xF4, 0x4B, 0x03}};
const GUID LIBID_TanglemoorFirewallAdv = {
    0x0A3D627A, 0x1903, 0x4F20, {0x9D, 0xD2, 0xE8, 0x56, 0x20, 0x80, 0x57, 0x9A}};
const GUID APPID_TanglemoorFirewallAdv = {
    0xACE63824, 0xF190, 0x4BAB, {0xAE, 0x22, 0x5C, 0x71, 0x6F, 0x57, 0xBC, 0x2F}};

namespace {

constexpr int kProfileColumnWidth = 150;
constexpr int kEnabledColumnWidth = 60;

// The column's sub-item index is the same as its position, so the columns' order matches the text
// indices 0 to 2 that FillList sets.
void InsertColumn(HWND list, int index, const std::wstring& header, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(header.c_str());
    column.cx = width;
    column.iSubItem = index;
    ListView_InsertColumn(list, index, &column);
}

struct RuleState {
    std::wstring name;
    long profiles = 0;
    bool enabled = false;
};

// Reads name, profile mask and enabled state, stopping at the first failure and returning that
// HRESULT. state is still filled: an unread name comes out empty and an unread state comes out
// false.
HRESULT ReadRule(INetFwRule* rule, RuleState& state) {
    _bstr_t name;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    HRESULT hr = rule->get_Name(name.GetAddress());
    if (SUCCEEDED(hr)) {
        hr = rule->get_Profiles(&state.profiles);
    }
    if (SUCCEEDED(hr)) {
        hr = rule->get_Enabled(&enabled);
    }
    // A null or empty BSTR becomes an empty name, so no wstring is ever built from a null pointer.
    state.name = name.length() != 0 ? std::wstring(static_cast<const wchar_t*>(name)) : std::wstring();
    state.enabled = enabled != VARIANT_FALSE;
    return hr;
}

}  // namespace

// Uses the system's NetFwPolicy2 factory.
CPluginImpl::CPluginImpl() : CPluginImpl(SystemFirewallPolicy()) {}

CPluginImpl::CPluginImpl(FirewallPolicyFactory factory)
    : PluginBase(Dictionaries::WithPreviousConfiguration),
      PropertyPageBase(IDD_FIREWALL_PAGE),
      factory_(std::move(factory)) {
    // Registers the list-view classes so the dialog's rule list can be created.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
}

HRESULT CPluginImpl::OnInitialize() {
    // Dropping the flag makes the next OnInitDialog read the previous configuration again.
    selection_.clear();
    selectionRead_ = false;
    return AddPropertyPage(this);
}

long CPluginImpl::Capture() {
    long result = 0;
    // A FirewallSettings is built for each call around the current site. A failing HRESULT is
    // thrown as _com_error instead of being returned.
    const HRESULT hr = FirewallSettings(Site(), factory_).Capture(selection_, &result);
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
    return result;
}

long CPluginImpl::Restore() {
    long result = 0;
    const HRESULT hr = FirewallSettings(Site(), factory_).Restore(&result);
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
    return result;
}

bool CPluginImpl::OnInitDialog() {
    const HWND list = GetItem(IDC_RULE_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    RECT bounds{};
    ::GetWindowRect(list, &bounds);
    // The name column gets whatever width is left after both edges, a vertical scroll bar and the
    // two fixed columns. For example, a list 500 wide with 2-pixel edges and a 17-pixel bar gives
    // 500 - 4 - 17 - 150 - 60 = 269.
    const int nameWidth = (bounds.right - bounds.left) - 2 * ::GetSystemMetrics(SM_CXEDGE) -
                          ::GetSystemMetrics(SM_CXVSCROLL) - kProfileColumnWidth - kEnabledColumnWidth;
    InsertColumn(list, 0, FormatDictionaryText(Parameter(), L"String.Name"), nameWidth);
    InsertColumn(list, 1, FormatDictionaryText(Parameter(), L"String.Profile"), kProfileColumnWidth);
    InsertColumn(list, 2, FormatDictionaryText(Parameter(), L"String.Enabled"), kEnabledColumnWidth);
    // A new window has an empty list; the rules it showed are let go.
    rules_.clear();
    filled_ = false;
    // What the page applied outlives its window; the configuration being
    // replaced only gives the first ticks.
    if (!selectionRead_) {
        selection_ = FirewallSettings::ReadSelection(PreviousConfiguration());
        selectionRead_ = true;
    }
    return true;
}

void CPluginImpl::OnShowPage(UINT showCommand) {
    // The list is filled when the page is first shown, and only once per window. A failed fill
    // leaves filled_ false, so the next showing tries again.
    if (filled_ || showCommand == SW_HIDE || GetHandle() == nullptr) {
        return;
    }
    const HRESULT hr = FillList();
    // Site() may be null here, so the prompt is only sent when there is a site.
    if (FAILED(hr) && Site() != nullptr) {
        Site()->Prompt(PromptPriorityError, _bstr_t(FormatDictionaryText(Parameter(), L"UnknownError").c_str()));
    }
}

HRESULT CPluginImpl::FillList() {
    ComPtr<INetFwPolicy2> policy;
    // A fresh policy and rule list are used for each fill. If enumeration fails, the list is left
    // untouched. If a ReadRule fails later, items have already been inserted, but rules_ and
    // filled_ stay unchanged, so the next showing clears the list and refills it.
    HRESULT hr = factory_(policy.GetAddressOf());
    std::vector<ComPtr<INetFwRule>> rules;
    if (SUCCEEDED(hr)) {
        hr = EnumerateFirewallRules(policy.Get(), rules);
    }
    if (FAILED(hr)) {
        return hr;
    }
    const HWND list = GetItem(IDC_RULE_LIST);
    ListView_DeleteAllItems(list);
    const std::wstring yes = FormatDictionaryText(Parameter(), L"String.Yes");
    const std::wstring no = FormatDictionaryText(Parameter(), L"String.No");
    for (size_t i = 0; i < rules.size(); ++i) {
        RuleState state;
        hr = ReadRule(rules[i].Get(), state);
        if (FAILED(hr)) {
            return hr;
        }
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        // Inserting at i keeps each list index equal to its index in rules, and OnApply relies on
        // that.
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<wchar_t*>(state.name.c_str());
        const int index = ListView_InsertItem(list, &item);
        std::wstring profiles = ProfileText(Parameter(), state.profiles);
        ListView_SetItemText(list, index, 1, const_cast<wchar_t*>(profiles.c_str()));
        ListView_SetItemText(list, index, 2, const_cast<wchar_t*>((state.enabled ? yes : no).c_str()));
        for (const FirewallRuleRecord& kept : selection_) {
            // A rule is ticked when a kept record has the same profile mask and an equal name. The
            // stored enabled state plays no part in the tick.
            if (kept.profiles == state.profiles && SameRuleName(kept.name, state.name)) {
                ListView_SetCheckState(list, index, TRUE);
                break;
            }
        }
    }
    rules_ = std::move(rules);
    filled_ = true;
    return S_OK;
}

HRESULT CPluginImpl::OnApply() {
    const HWND list = GetItem(IDC_RULE_LIST);
    // Before the list is filled there are no ticks to read, so selection_ keeps what OnInitDialog
    // loaded.
    if (list == nullptr || !filled_) {
        return S_OK;
    }
    std::vector<FirewallRuleRecord> selection;
    for (size_t i = 0; i < rules_.size(); ++i) {
        if (!ListView_GetCheckState(list, static_cast<int>(i))) {
            continue;
        }
        RuleState state;
        // Each record takes the rule's current enabled state. A ticked rule whose read fails is
        // left out of the selection without a prompt.
        if (SUCCEEDED(ReadRule(rules_[i].Get(), state))) {
            selection.push_back({state.name, state.profiles, state.enabled});
        }
    }
    selection_ = std::move(selection);
    return S_OK;
}
