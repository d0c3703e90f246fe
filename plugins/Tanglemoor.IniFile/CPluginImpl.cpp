/*
 * Ties the INI-file plug-in to its host. Initialization loads the targets from the Parameter
 * dictionary, reports each incomplete one and adds a page of this module for every target that
 * HasNoPaths. Capture writes the collected entries into Configuration, and restore reads them back
 * from it. Messages of both go to the site's Prompt, and COM failures in these methods become
 * exceptions through Check.
 */
#include "plugins/Tanglemoor.IniFile/CPluginImpl.h"

#include <comdef.h>
#include <wrl/client.h>

#include "plugins/Tanglemoor.IniFile/CPluginPage.h"
#include "plugins/support/DictionaryEntries.h"
#include "plugins/support/FormatDictionaryText.h"

const CLSID CLSID_TanglemoorIniFilePluginImpl = {
    0x56845F60, 0xE28A, 0x4DAA, {0x97, 0x05, 0x41, 0x22, 0x6C, 0x73, 0x36, 0x63}};
const GUID LIBID_TanglemoorIniFile = {
    0x3419E6CD, 0xED88, 0x4DD3, {0xB6, 0xBD, 0x33, 0x58, 0xFF, 0x7B, 0xD0, 0x1B}};

namespace {

// Throws a _com_error for a failed HRESULT, so a failing page creation or dictionary write leaves
// the method at once instead of going unnoticed.
void Check(HRESULT hr) {
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
}

}  // namespace

void* CPluginImpl::FindInterface(REFIID iid) noexcept {
    return velostra::com::CastTo<IPlugin, IProvideClassInfo>(this, iid);
}

STDMETHODIMP CPluginImpl::GetClassInfo(ITypeInfo** info) {
    return velostra::com::ComModule::LoadTypeInfo(CLSID_TanglemoorIniFilePluginImpl, info);
}

HRESULT CPluginImpl::OnInitialize() {
    targets_.LoadTargets(VelostraCppLib::ReadDictionaryEntries(Parameter()));
    for (const std::wstring& name : targets_.GetIncompleteTargets()) {
        ReportError(L"__NotFoundSchema", {name});
    }
    for (const auto& named : targets_.GetTargets()) {
        // Only targets without candidate paths need a page; the others find their files from their
        // own paths.
        if (!named.second->HasNoPaths()) {
            continue;
        }
        // The page class of this very module, whatever the registry says.
        Microsoft::WRL::ComPtr<IPropertyPage> page;
        Check(velostra::com::ComObject<CPluginPage>::Create(page, named.second));
        Check(AddPropertyPage(page.Get()));
    }
    return S_OK;
}

long CPluginImpl::Capture() {
    IniEntryList entries;
    // Entries gathered before a failing target are still written below; only the returned 0 tells
    // of the failure.
    const bool captured = CaptureIniTargets(targets_, entries, *this);
    for (const auto& entry : entries) {
        Check(Configuration()->put_Item(_bstr_t(entry.first.c_str()), _bstr_t(entry.second.c_str())));
    }
    return captured ? 1 : 0;
}

long CPluginImpl::Restore() {
    return RestoreIniTargets(VelostraCppLib::ReadDictionaryEntries(Configuration()), targets_, *this) ? 1 : 0;
}

void CPluginImpl::ReportError(const std::wstring& key, const std::vector<std::wstring>& values) {
    const std::vector<VelostraCppLib::FormatArgument> arguments(values.begin(), values.end());
    const std::wstring text = VelostraCppLib::FormatDictionaryTextWith(Parameter(), key, arguments);
    Site()->Prompt(PromptPriorityError, _bstr_t(text.c_str()));
}

void CPluginImpl::ReportProgress(const std::wstring& text) {
    Site()->Prompt(PromptPriorityInformation, _bstr_t(text.c_str()));
}
