/*
 * Picks one sound back-end from the Windows major version when the plug-in is made and passes
 * Initialize, Capture and Restore on to it. A failed HRESULT from the back-end is thrown as a COM
 * error.
 */
#include "plugins/Tanglemoor.Sound/CPluginImpl.h"

#include <comdef.h>

namespace {

DWORD WindowsMajorVersion() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    // Without the version, the newer back-end is the safer guess.
    return GetVersionExW(&version) ? version.dwMajorVersion : 6;
}

}  // namespace

CPluginImpl::CPluginImpl() : api_(CreateSoundApi(WindowsMajorVersion())) {}

HRESULT CPluginImpl::OnInitialize() {
    return api_ ? api_->Initialize(Site()) : S_OK;
}

long CPluginImpl::Capture() {
    return Forward(&SoundApi::GetSystemConfiguration);
}

long CPluginImpl::Restore() {
    return Forward(&SoundApi::SetSystemConfiguration);
}

// Without a back-end, Initialize reports S_OK, but Capture and Restore throw E_FAIL.
long CPluginImpl::Forward(HRESULT (SoundApi::*operation)(long*)) {
    if (!api_) {
        _com_issue_error(E_FAIL);
    }
    long result = 0;
    const HRESULT hr = (api_.get()->*operation)(&result);
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
    return result;
}
