#pragma once
#include <string>

#include "core/plugin/PluginTypes.h"

namespace velostra::core {

// One text a plug-in reported through its site during a call.
struct PluginMessage {
    int priority = PromptInformation;  // PromptPriority: 0, 1 or 2
    std::wstring text;
};

}  // namespace velostra::core
