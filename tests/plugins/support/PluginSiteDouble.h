#pragma once
#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <utility>
#include <vector>

#include "pluginlib/VelostraLib.h"

namespace velostra::test {

// The host's side of Prompt for plug-in tests: keeps every call.
class PromptRecorder : public IPluginSiteObserver {
public:
    struct Prompt {
        long priority;
        std::wstring text;
        bool operator==(const Prompt& other) const { return priority == other.priority && text == other.text; }
    };

    void* FindInterface(REFIID iid) noexcept;
    STDMETHODIMP OnPrompt(long priority, BSTR message) override;

    std::vector<Prompt> prompts;
};

// A PluginSite of the installed VelostraLib.dll, as a host sets it up: its
// observer records the prompts, its Parameter dictionary holds the pairs.
struct PluginSiteDouble {
    explicit PluginSiteDouble(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> parameters = {});

    Microsoft::WRL::ComPtr<IDictionary> Parameter() const;
    Microsoft::WRL::ComPtr<IDictionary> Configuration() const;
    Microsoft::WRL::ComPtr<IDictionary> PreviousConfiguration() const;
    std::wstring ConfigurationXml() const;
    void SetConfigurationXml(const std::wstring& xml) const;
    const std::vector<PromptRecorder::Prompt>& Prompts() const { return recorder->prompts; }

    Microsoft::WRL::ComPtr<IPluginSite> site;
    PromptRecorder* recorder = nullptr;
    Microsoft::WRL::ComPtr<IPluginSiteObserver> observer;
};

}  // namespace velostra::test
