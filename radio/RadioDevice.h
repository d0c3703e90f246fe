#pragma once
#include <windows.h>

#include "platform/radios/windows.devices.radios.h"

#ifdef VELOSTRA_BUILDING_RADIO
#define VELOSTRA_RADIO_API __declspec(dllexport)
#else
#define VELOSTRA_RADIO_API __declspec(dllimport)
#endif

namespace velostra::core::uwp {

using RadioState = ABI::Windows::Devices::Radios::RadioState;

// The Wi-Fi radio that carries a given name, read and switched through the
// Windows Runtime radio interfaces. Each request runs on a helper thread of
// its own; the caller waits at most the time limit for the answer, and a
// request that takes longer is logged to the program's error log and fails.
//
// The name is borrowed, not copied: the caller keeps the text alive as long
// as the object is used (copies share it). Every member is defined in the
// library, so a program that binds it on first use references no data of it.
class VELOSTRA_RADIO_API RadioDevice {
public:
    static constexpr DWORD kDefaultTimeoutMilliseconds = 30000;

    // Waits at most kDefaultTimeoutMilliseconds for each answer. Its own
    // export, as the programs that bind the library call it.
    explicit RadioDevice(const wchar_t* name);
    RadioDevice(const wchar_t* name, DWORD timeoutMilliseconds);
    RadioDevice(const RadioDevice& other);
    RadioDevice& operator=(const RadioDevice& other);
    virtual ~RadioDevice();

    // S_OK and the radio's state; state is written only when the radio was
    // found and answered. HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when no
    // Wi-Fi radio has that name (ignoring case), E_FAIL when the platform did
    // not answer in time, else the platform's failure.
    long GetRadioState(RadioState& state);
    // S_OK when switched; E_ACCESSDENIED when the platform refused the
    // change; the other results as for GetRadioState.
    long SetRadioState(RadioState state);

private:
    static long AccessRadioState(const wchar_t* name, RadioState* state, bool get, DWORD timeoutMilliseconds);

    const wchar_t* name_;
    DWORD timeoutMilliseconds_;
};

}  // namespace velostra::core::uwp
