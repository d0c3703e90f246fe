#pragma once
#include <windows.h>
#include <mmdeviceapi.h>
#include <devicetopology.h>

#include <functional>

#include "plugins/Tanglemoor.Sound/SoundApi.h"

// The Core Audio back-end: every active or unplugged endpoint as an
// "EndPoint" element with its own mute and channel levels, and the input
// selectors, level and mute controls of its adapter's topology as "Part"
// elements below it.
class CoreAudioApi : public SoundApi {
public:
    // Makes the device enumerator; tests hand in a fake.
    using EnumeratorFactory = std::function<HRESULT(IMMDeviceEnumerator** enumerator)>;

    explicit CoreAudioApi(EnumeratorFactory factory = SystemEnumerator());

    HRESULT GetSystemConfiguration(long* result) override;
    HRESULT SetSystemConfiguration(long* result) override;

    // Appends a "Part" element for the part when it is a subunit with a
    // control, then walks on in the flow's direction; true when anything was
    // appended.
    bool AppendPart(IXMLDOMDocument2* document, IXMLDOMElement* endpoint, DataFlow flow, IPart* part);
    // The part with the local id, depth first from start in the flow's
    // direction; null when there is none.
    Microsoft::WRL::ComPtr<IPart> FindPart(DataFlow flow, UINT localId, IPart* start);

    static EnumeratorFactory SystemEnumerator();

private:
    long Capture();
    long Restore();
    Microsoft::WRL::ComPtr<IMMDeviceCollection> Endpoints();
    void RestorePart(IXMLDOMElement* endpoint, IXMLDOMElement* stored, IPart* part, bool& success);
    void RestoreEndpointControls(IMMDevice* device, IXMLDOMElement* stored, const std::wstring& name,
                                 bool& success);

    EnumeratorFactory factory_;
};
