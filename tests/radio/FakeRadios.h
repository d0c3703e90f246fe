#pragma once
#include <windows.h>

#include "platform/radios/windows.devices.radios.h"

// The test double of the Windows.Devices.Radios.Radio class: a DLL that the
// test prefix registers as the class's activation factory, steered by the test
// program through this interface.
namespace velostra::test {

using ABI::Windows::Devices::Radios::RadioAccessStatus;
using ABI::Windows::Devices::Radios::RadioKind;
using ABI::Windows::Devices::Radios::RadioState;

class IFakeRadios {
public:
    // No radios; answers come at once; a switch is allowed.
    virtual void Reset() = 0;
    virtual void AddRadio(const wchar_t* name, RadioKind kind, RadioState state) = 0;
    // The state of the first radio of that name (exact case), as a switch left it.
    virtual RadioState GetState(const wchar_t* name) = 0;
    // How many switches were asked for.
    virtual int SetStateCalls() = 0;
    // The radio list's GetResults fails with hr.
    virtual void FailRadioList(HRESULT hr) = 0;
    // What the switch's GetResults gives.
    virtual void AnswerSwitch(HRESULT hr, RadioAccessStatus status) = 0;
    // Operations keep their completion handlers instead of calling them.
    virtual void HoldAnswers() = 0;
    // Calls the held handlers from a thread of the fake's own and waits until
    // they have returned; answers from then on come at once. Returns the
    // number of handlers called.
    virtual int ReleaseAnswers() = 0;
    // Waits until the caller has released every fake object (the factory
    // excluded), at most the given time, and returns how many are left. The
    // caller's helper thread may still be letting go after the answer.
    virtual long WaitForRelease(DWORD milliseconds) = 0;

protected:
    ~IFakeRadios() = default;
};

}  // namespace velostra::test

// Exported by the fake DLL.
using GetFakeRadiosFunction = velostra::test::IFakeRadios* (*)();
