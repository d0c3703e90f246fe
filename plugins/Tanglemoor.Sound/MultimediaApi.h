#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <wrl/client.h>

#include <vector>

#include "plugins/Tanglemoor.Sound/SoundApi.h"
#include "plugins/Tanglemoor.Sound/WaveMixer.h"

// The waveform-mixer back-end: every mixer as a "Device" element, its
// destination lines as "Destination" and their source lines as "Source",
// each with the line's volume and mute, and the source its destination's
// input selector has selected marked "mux".
class MultimediaApi : public SoundApi {
public:
    explicit MultimediaApi(WaveMixer& mixer = WaveMixer::System()) : mixer_(mixer) {}

    HRESULT GetSystemConfiguration(long* result) override;
    HRESULT SetSystemConfiguration(long* result) override;

    // Each answers false when the line has no such control or a call fails.
    // A control that is uniform over the channels is read and set as one.
    bool GetVolume(HMIXER mixer, DWORD lineId, DWORD channels, DWORD& left, DWORD& right);
    // The first channel gets left, the second right; further channels keep
    // their values.
    bool SetVolume(HMIXER mixer, DWORD lineId, DWORD channels, DWORD left, DWORD right);
    bool GetMute(HMIXER mixer, DWORD lineId, bool& muted);
    bool SetMute(HMIXER mixer, DWORD lineId, bool muted);
    // The line id of the first selected item of the destination's selector.
    bool GetMuxSelection(HMIXER mixer, DWORD destinationLineId, DWORD& sourceLineId);
    // Selects exactly the items of that source line.
    bool SetMuxSelection(HMIXER mixer, DWORD destinationLineId, DWORD sourceLineId);

private:
    long Capture();
    long Restore();
    // A destination line, or with a source index one of its source lines.
    bool ReadLine(HMIXER mixer, DWORD destination, DWORD source, MIXERLINEW& line);
    // The line as ReadLine reads it and the element stored for it under
    // parent; no element when either is missing.
    Microsoft::WRL::ComPtr<IXMLDOMElement> StoredLine(HMIXER mixer, DWORD destination, DWORD source,
                                                      IXMLDOMElement* parent, MIXERLINEW& line);
    bool FindControl(HMIXER mixer, DWORD lineId, DWORD type, MIXERCONTROLW& control);
    // The destination's input selector and its items (each item's line id in
    // dwParam1); false when it has none or they cannot be read.
    bool ReadMuxItems(HMIXER mixer, DWORD destinationLineId, MIXERCONTROLW& control,
                      std::vector<MIXERCONTROLDETAILS_LISTTEXTW>& items);
    bool CaptureLine(HMIXER mixer, const MIXERLINEW& line, IXMLDOMElement* element);
    void RestoreLine(HMIXER mixer, const MIXERLINEW& line, IXMLDOMElement* stored, bool& success);

    WaveMixer& mixer_;
};
