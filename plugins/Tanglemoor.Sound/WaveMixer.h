#pragma once
#include <windows.h>
#include <mmsystem.h>

// The waveform-mixer functions the sound plug-in calls, one to one; tests
// hand in a fake mixer. Calls on an open mixer take its handle.
class WaveMixer {
public:
    virtual ~WaveMixer() = default;

    virtual UINT GetDeviceCount() = 0;
    virtual MMRESULT GetCaps(UINT device, MIXERCAPSW& caps) = 0;
    virtual MMRESULT Open(UINT device, HMIXER& mixer) = 0;
    virtual MMRESULT Close(HMIXER mixer) = 0;
    // flags: MIXER_GETLINEINFOF_DESTINATION or MIXER_GETLINEINFOF_SOURCE.
    virtual MMRESULT GetLineInfo(HMIXER mixer, MIXERLINEW& line, DWORD flags) = 0;
    // flags: MIXER_GETLINECONTROLSF_ONEBYTYPE.
    virtual MMRESULT GetLineControls(HMIXER mixer, MIXERLINECONTROLSW& controls, DWORD flags) = 0;
    // flags: MIXER_GETCONTROLDETAILSF_VALUE or MIXER_GETCONTROLDETAILSF_LISTTEXT.
    virtual MMRESULT GetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS& details, DWORD flags) = 0;
    virtual MMRESULT SetControlDetails(HMIXER mixer, MIXERCONTROLDETAILS& details) = 0;

    static WaveMixer& System();
};
