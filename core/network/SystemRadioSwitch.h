#pragma once
#include "core/network/RadioSwitch.h"

namespace velostra::core {

// The radio library velostra.core.uwp, bound on first use: it is reached only
// on Windows 10 and later, where the radio interfaces exist.
class SystemRadioSwitch : public RadioSwitch {
public:
    bool IsAvailable() override;
    HRESULT GetState(const std::wstring& radioName, State& state) override;
    HRESULT SetState(const std::wstring& radioName, State state) override;
};

}  // namespace velostra::core
