#pragma once
#include <windows.h>
#include <mmdeviceapi.h>
#include <devicetopology.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "plugins/Tanglemoor.Sound/CoreAudioApi.h"

namespace velostra::test {

// One part of an adapter's topology: a connector or a subunit with the
// controls a test gives it. Sets change the state unless refused.
struct FakePart {
    UINT id = 0;
    std::wstring name;
    PartType type = Subunit;
    DataFlow flow = In;  // of a connector
    std::shared_ptr<FakePart> connectedTo;
    std::vector<std::shared_ptr<FakePart>> outgoing;
    std::vector<std::shared_ptr<FakePart>> incoming;

    bool hasSelector = false;
    UINT selection = 0;
    HRESULT selectResult = S_OK;
    bool hasLevel = false;
    std::vector<float> levels;
    UINT readableLevels = UINT_MAX;  // channels from this one on fail to read
    HRESULT levelResult = S_OK;
    bool hasMute = false;
    BOOL muted = FALSE;
    HRESULT muteResult = S_OK;
};

// One endpoint device: its connector 0 (joined to the adapter's side) and
// its own volume control.
struct FakeEndpoint {
    std::wstring id;
    std::wstring name;
    std::shared_ptr<FakePart> connector;
    bool hasTopology = true;

    bool hasVolume = true;
    bool muteReadable = true;
    BOOL muted = FALSE;
    std::vector<float> levels;
    UINT readableLevels = UINT_MAX;
    HRESULT levelResult = S_OK;
    HRESULT muteResult = S_OK;
};

std::shared_ptr<FakePart> MakePart(UINT id, const std::wstring& name, PartType type = Subunit);
// from's outgoing list gets to, to's incoming list gets from.
void Link(const std::shared_ptr<FakePart>& from, const std::shared_ptr<FakePart>& to);
// An endpoint whose connector has the flow and joins adapter.
std::shared_ptr<FakeEndpoint> MakeEndpoint(const std::wstring& id, const std::wstring& name, DataFlow flow,
                                           const std::shared_ptr<FakePart>& adapter);

// The device enumerator over the endpoints a test lists.
struct FakeAudioSystem {
    std::vector<std::shared_ptr<FakeEndpoint>> endpoints;
    HRESULT createResult = S_OK;
    HRESULT enumerateResult = S_OK;

    CoreAudioApi::EnumeratorFactory Factory();
};

}  // namespace velostra::test
