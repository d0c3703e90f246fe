/*
 * Implements the system radio switch on top of uwp::RadioDevice. IsAvailable checks that the OS is
 * version 10.0 or later. GetState and SetState build a device for the named radio on each call and
 * pass the state across by a numeric cast, so State and uwp::RadioState must share their
 * numbering. RadioSwitch::System hands out one shared instance for the process.
 */
#include "core/network/SystemRadioSwitch.h"

#include "radio/RadioDevice.h"

namespace velostra::core {

bool SystemRadioSwitch::IsAvailable() {
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwMajorVersion = 10;
    version.dwMinorVersion = 0;
    version.wServicePackMajor = 0;
    DWORDLONG condition = 0;
    condition = ::VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
    condition = ::VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
    condition = ::VerSetConditionMask(condition, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return ::VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, condition) !=
           FALSE;
}

HRESULT SystemRadioSwitch::GetState(const std::wstring& radioName, State& state) {
    uwp::RadioDevice device(radioName.c_str());
    uwp::RadioState radioState = static_cast<uwp::RadioState>(Unknown);
    HRESULT hr = device.GetRadioState(radioState);
    // state is written only on success, so a failed query leaves the caller's value as it was.
    if (SUCCEEDED(hr)) {
        state = static_cast<State>(radioState);
    }
    return hr;
}

HRESULT SystemRadioSwitch::SetState(const std::wstring& radioName, State state) {
    uwp::RadioDevice device(radioName.c_str());
    return device.SetRadioState(static_cast<uwp::RadioState>(state));
}

std::shared_ptr<RadioSwitch> RadioSwitch::System() {
    // The function-local static is built once, on the first call, and every later call gets the
    // same instance.
    static const auto radio = std::make_shared<SystemRadioSwitch>();
    return radio;
}

}  // namespace velostra::core
