#pragma once
#include <windows.h>
#include <wrl/client.h>

#include <memory>
#include <string>

#include "plugins/Tanglemoor.Sound/SoundXml.h"
#include "plugins/support/SiteContext.h"
#include "pluginlib/VelostraLib.h"

// A back-end of the sound plug-in: captures the audio devices' controls into
// one XML profile (the site's ConfigurationXml, root "Profile") and sets them
// again from it. COM failures come back as the HRESULT; device failures are
// prompted with the Parameter templates.
class SoundApi {
public:
    SoundApi() = default;
    virtual ~SoundApi() = default;
    SoundApi(const SoundApi&) = delete;
    SoundApi& operator=(const SoundApi&) = delete;

    // Keeps the site and fetches its Parameter and Configuration. No site
    // gives E_POINTER; a failing site call is passed on.
    HRESULT Initialize(IPluginSite* site);
    virtual HRESULT GetSystemConfiguration(long* result) = 0;
    virtual HRESULT SetSystemConfiguration(long* result) = 0;

protected:
    VelostraCppLib::SiteContext Context() const {
        return VelostraCppLib::SiteContext(site_.Get(), configuration_.Get(), parameter_.Get());
    }
    std::wstring GetConfigurationXml() const;
    void PutConfigurationXml(const std::wstring& text) const;
    // The stored profile's "Profile" element in a new document; null, and
    // "ParseError" prompted, when the text is no profile.
    Microsoft::WRL::ComPtr<IXMLDOMElement> LoadStoredProfile();
    // Prompts the outcome of one set with the part's or line's name; a
    // failure clears success.
    void ReportSet(bool done, const wchar_t* succeeded, const wchar_t* failed, const std::wstring& name,
                   bool& success) const;

    // The body of a restore that reads a stored profile: a profile that
    // cannot be read prompts "ParseError" and answers 0.
    template <class Body>
    long ReportingParseErrors(Body&& body) {
        try {
            return body();
        } catch (const sound_xml::ProfileError&) {
            Context().PromptText(PromptPriorityError, L"ParseError");
            return 0;
        }
    }

private:
    Microsoft::WRL::ComPtr<IPluginSite> site_;
    Microsoft::WRL::ComPtr<IDictionary> configuration_;
    Microsoft::WRL::ComPtr<IDictionary> parameter_;
};

// The back-end for a Windows major version: the waveform mixer before 6,
// Core Audio from 6 on.
std::unique_ptr<SoundApi> CreateSoundApi(DWORD majorVersion);
