#pragma once
#include <windows.h>
#include <wrl/client.h>

#include <string>

#include "pluginlib/VelostraLib.h"

namespace velostra::test {

// A Dictionary object of the installed VelostraLib.dll, created the way hosts
// create it (no registration), filled with the given pairs.
Microsoft::WRL::ComPtr<IDictionary> CreateDictionary(
    std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs = {});

// A PluginSite of the installed VelostraLib.dll, initialised without an
// observer: its prompts go nowhere.
Microsoft::WRL::ComPtr<IPluginSite> CreatePluginSite();

// The value under key, empty when the dictionary has none.
std::wstring DictionaryValue(IDictionary* dictionary, const wchar_t* key);

}  // namespace velostra::test
