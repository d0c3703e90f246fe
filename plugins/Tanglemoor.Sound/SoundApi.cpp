/*
 * Shared plumbing of the sound back-ends. Initialize fetches the site's Parameter and
 * Configuration dictionaries, which Context bundles for prompts. The profile travels as the site's
 * ConfigurationXml text: GetConfigurationXml and LoadStoredProfile read and parse it, and
 * PutConfigurationXml writes it back. CreateSoundApi picks the back-end by major version.
 */
#include "plugins/Tanglemoor.Sound/SoundApi.h"

#include <comdef.h>

#include "plugins/Tanglemoor.Sound/CoreAudioApi.h"
#include "plugins/Tanglemoor.Sound/MultimediaApi.h"

HRESULT SoundApi::Initialize(IPluginSite* site) {
    if (site != site_.Get()) {
        site_ = site;
    }
    // Both dictionaries are cleared before the site check, so a call with a null site leaves none
    // from an earlier site.
    parameter_.Reset();
    configuration_.Reset();
    if (!site_) {
        return E_POINTER;
    }
    HRESULT hr = site_->get_Parameter(parameter_.GetAddressOf());
    if (SUCCEEDED(hr)) {
        // Configuration is fetched only after Parameter succeeds, and the first failing HRESULT is
        // returned.
        hr = site_->get_Configuration(configuration_.GetAddressOf());
    }
    return hr;
}

std::wstring SoundApi::GetConfigurationXml() const {
    BSTR text = nullptr;
    if (!site_) {
        return std::wstring();
    }
    const HRESULT hr = site_->get_ConfigurationXml(&text);
    // With false the _bstr_t takes the BSTR over without copying, so it is freed on every path,
    // including the throw below.
    const _bstr_t owned(text, false);
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
    // A null BSTR becomes the empty string, and SysStringLen keeps embedded zeros.
    return text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

void SoundApi::PutConfigurationXml(const std::wstring& text) const {
    // No site gives E_POINTER, which is raised as a _com_error just like a failing put.
    const HRESULT hr = site_ ? site_->put_ConfigurationXml(_bstr_t(text.c_str())) : E_POINTER;
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
}

Microsoft::WRL::ComPtr<IXMLDOMElement> SoundApi::LoadStoredProfile() {
    Microsoft::WRL::ComPtr<IXMLDOMDocument2> document = sound_xml::CreateDocument();
    Microsoft::WRL::ComPtr<IXMLDOMElement> profile = sound_xml::LoadProfile(document.Get(), GetConfigurationXml());
    if (!profile) {
        // Both text that is not XML and XML without a Profile element land here, because
        // LoadProfile answers null for both.
        Context().PromptText(PromptPriorityError, L"ParseError");
    }
    return profile;
}

void SoundApi::ReportSet(bool done, const wchar_t* succeeded, const wchar_t* failed, const std::wstring& name,
                         bool& success) const {
    if (done) {
        Context().PromptText(PromptPriorityInformation, succeeded, name);
    } else {
        // Success is only ever cleared, never set, so a caller starting it at true ends with true
        // only if every report succeeded.
        Context().PromptText(PromptPriorityError, failed, name);
        success = false;
    }
}

std::unique_ptr<SoundApi> CreateSoundApi(DWORD majorVersion) {
    // Versions 0 to 5 get the waveform mixer. For example, 5 gives MultimediaApi and 10 gives
    // CoreAudioApi.
    if (majorVersion < 6) {
        return std::make_unique<MultimediaApi>();
    }
    return std::make_unique<CoreAudioApi>();
}
