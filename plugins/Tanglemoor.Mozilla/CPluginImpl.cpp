/*
 * Implements the Mozilla preferences plug-in together with its property page. OnInitialize reads
 * the executable name, the target list, the prompt and the profiles folder for this Windows
 * version from the parameters, then adds the page. The page's Apply turns the entered path into
 * the profile folder kept in profilePath_. Capture opens that profile and stores the folder under
 * "*ProfilePath" along with the preferences it finds. Restore reopens the stored folder, refuses
 * while the executable runs, applies the stored entries while reporting each one, and saves.
 */
#include "plugins/Tanglemoor.Mozilla/CPluginImpl.h"

#include <comdef.h>

#include "plugins/Tanglemoor.Mozilla/MozillaConfig.h"
#include "plugins/Tanglemoor.Mozilla/MozillaPrefsEntries.h"
#include "plugins/Tanglemoor.Mozilla/MozillaProfileFolder.h"
#include "plugins/Tanglemoor.Mozilla/resource.h"
#include "plugins/support/DictionaryEntries.h"
#include "plugins/support/Exception.h"
#include "plugins/support/FormatDictionaryText.h"
#include "plugins/support/PageControls.h"

const CLSID CLSID_TanglemoorMozillaPluginImpl = {
    0x7DB2257E, 0x2315, 0x4FA3, {0x88, 0xE9, 0x61, 0x24, 0x3F, 0x2A, 0x9F, 0x69}};
const GUID LIBID_TanglemoorMozilla = {
    0xF779E3C7, 0x34B0, 0x4D75, {0x8F, 0x1F, 0x2C, 0xDE, 0x69, 0x81, 0xCD, 0x90}};

namespace {

// Configuration key of the profile folder, written by Capture and read back by Restore and by the
// page.
constexpr wchar_t kProfilePathEntry[] = L"*ProfilePath";
// Open-file filter of one description/pattern pair, each ended by a NUL; the string literal
// supplies the final NUL.
constexpr wchar_t kPrefsFilter[] = L"prefs.js\0prefs.js\0";

// Turns a failed HRESULT into a thrown _com_error, so COM failures leave Capture and Restore as
// exceptions.
void Check(HRESULT hr) {
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
}

// A dictionary's value as stored (a folder name may hold "%%").
std::wstring ItemOf(IDictionary* dictionary, const std::wstring& key) {
    _bstr_t value;
    Check(dictionary->get_Item(_bstr_t(key.c_str()), value.GetAddress()));
    // An empty BSTR gives an empty string instead of building one from a possibly null pointer.
    return value.length() != 0 ? std::wstring(static_cast<const wchar_t*>(value), value.length()) : L"";
}

void Prompt(IPluginSite* site, PromptPriority priority, const std::wstring& text) {
    // Without a site the message is dropped.
    if (site != nullptr) {
        site->Prompt(priority, _bstr_t(text.c_str()));
    }
}

DWORD WindowsMajorVersion() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    // Answers 0 when the call fails, which makes OnInitialize look up ProfilesPath.0.
    return GetVersionExW(&version) ? version.dwMajorVersion : 0;
}

}  // namespace

CPluginImpl::CPluginImpl()
    : PluginBase(Dictionaries::WithPreviousConfiguration), PropertyPageBase(IDD_PROFILE_PAGE) {
    // A Browse click opens the file chooser, and any edit of the path marks the page dirty so
    // Apply runs.
    RouteCommand(IDC_BROWSE, [this](WORD code) {
        if (code == BN_CLICKED) {
            OnBrowse();
        }
    });
    RouteCommand(IDC_PROFILE_PATH, [this](WORD code) {
        if (code == EN_CHANGE) {
            SetDirty(true);
        }
    });
}

void* CPluginImpl::FindInterface(REFIID iid) noexcept {
    return velostra::com::CastTo<IPlugin, IPropertyPage, IProvideClassInfo>(this, iid);
}

STDMETHODIMP CPluginImpl::GetClassInfo(ITypeInfo** info) {
    return velostra::com::ComModule::LoadTypeInfo(CLSID_TanglemoorMozillaPluginImpl, info);
}

HRESULT CPluginImpl::OnInitialize() {
    executableName_ = VelostraCppLib::FormatDictionaryText(Parameter(), L"ExeFileName");
    targetList_ = VelostraCppLib::FormatDictionaryText(Parameter(), L"Target");
    inputPrompt_ = VelostraCppLib::FormatDictionaryText(Parameter(), L"InputPrompt");
    // For major version 10 this looks up ProfilesPath.10; without that parameter profilesPath_
    // stays empty.
    const std::wstring profilesKey = L"ProfilesPath." + std::to_wstring(WindowsMajorVersion());
    VARIANT_BOOL exists = VARIANT_FALSE;
    Check(Parameter()->IsExist(_bstr_t(profilesKey.c_str()), &exists));
    profilesPath_ = exists != VARIANT_FALSE ? ItemOf(Parameter(), profilesKey) : L"";
    return AddPropertyPage(this);
}

long CPluginImpl::Capture() {
    // Constructing the config throws when profilePath_ is empty or lacks prefs.js, so nothing is
    // stored without a chosen profile.
    const MozillaConfig config(executableName_, profilePath_);
    Check(Configuration()->put_Item(_bstr_t(kProfilePathEntry), _bstr_t(profilePath_.c_str())));
    for (const auto& entry : CapturePrefs(config, targetList_)) {
        Check(Configuration()->put_Item(_bstr_t(entry.first.c_str()), _bstr_t(entry.second.c_str())));
    }
    return 1;
}

long CPluginImpl::Restore() {
    // The folder comes from the stored configuration, not from the page, so restore targets the
    // captured profile.
    MozillaConfig config(executableName_, ItemOf(Configuration(), kProfilePathEntry));
    // Checked before any preference is applied or saved.
    if (config.IsProcessRunning()) {
        throw VelostraCppLib::Exception(L"ProcessRunning", executableName_);
    }
    ApplyPrefs(config, VelostraCppLib::ReadDictionaryEntries(Configuration()),
               [this](const std::wstring& name, const std::wstring& value) {
                   Prompt(Site(), PromptPriorityInformation, name + L"=" + value);
               });
    // No file changes until here; Save replaces prefs.js and user.js together or throws.
    config.Save();
    return 1;
}

std::wstring CPluginImpl::EnteredText() const {
    return VelostraCppLib::WindowText(GetItem(IDC_PROFILE_PATH));
}

HRESULT CPluginImpl::OnApply() {
    const std::wstring entered = EnteredText();
    // An empty field keeps the earlier folder and reports S_FALSE.
    if (entered.empty()) {
        return S_FALSE;
    }
    const std::wstring folder = ProfileFolderOf(entered);
    // An entry that gives no folder is reported and leaves profilePath_ and the dirty state
    // unchanged.
    if (folder.empty()) {
        Prompt(Site(), PromptPriorityError,
               VelostraCppLib::FormatDictionaryText(Parameter(), L"NotFoundDirectory", entered));
        return S_FALSE;
    }
    profilePath_ = folder;
    SetDirty(false);
    return S_OK;
}

void CPluginImpl::OnShowPage(UINT) {
    std::wstring shown = profilePath_;
    // Before any Apply, the page shows the previous configuration's folder, when there is one.
    if (shown.empty() && PreviousConfiguration() != nullptr) {
        shown = ItemOf(PreviousConfiguration(), kProfilePathEntry);
    }
    SetDlgItemTextW(GetHandle(), IDC_PROFILE_PATH, shown.c_str());
    SetDlgItemTextW(GetHandle(), IDC_INPUT_PROMPT, inputPrompt_.c_str());
}

void CPluginImpl::OnBrowse() {
    const std::wstring chosen =
        VelostraCppLib::ChooseFileToOpen(GetHandle(), BrowseStartFolder(EnteredText(), profilesPath_), kPrefsFilter,
                                         OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    // A cancelled dialog leaves the field as it was; only an existing file can be chosen.
    if (!chosen.empty()) {
        SetDlgItemTextW(GetHandle(), IDC_PROFILE_PATH, chosen.c_str());
    }
}
