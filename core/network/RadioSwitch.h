#pragma once
#include <windows.h>

#include <memory>
#include <string>

namespace velostra::core {

// The on/off switch of a Wi-Fi radio, found by the adapter's name. The system's
// implementation reaches the radio library, which exists only on Windows 10
// and later and is loaded on first use.
class RadioSwitch {
public:
    // The radio library's states.
    enum State : int { Unknown = 0, On = 1, Off = 2, Disabled = 3 };

    virtual ~RadioSwitch() = default;

    // False where radios cannot be reached: nothing else may then be called.
    virtual bool IsAvailable() = 0;
    virtual HRESULT GetState(const std::wstring& radioName, State& state) = 0;
    virtual HRESULT SetState(const std::wstring& radioName, State state) = 0;

    static std::shared_ptr<RadioSwitch> System();
};

}  // namespace velostra::core
