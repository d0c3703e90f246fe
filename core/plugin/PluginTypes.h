#pragma once
#include "pluginlib/VelostraLib.h"

namespace velostra::core {

// When a plug-in item is restored; read from the definition's "type".
enum class PluginType : int {
    System = 0,     // never offered by the wizard, never restored
    Bootstrap = 1,  // restored before every built-in item
    Normal = 2,     // restored after the desktop item
};

// Whether a plug-in can run here. The values are stored next to user texts
// (string id 14597 + status), so 3 stays unassigned.
enum class PluginStatus : int {
    Ready = 0,
    NotSupported = 1,          // definition version unknown to this program
    WindowsNotSupported = 2,   // outside the definition's TargetOS bounds
    InstantiationFailed = 4,   // the plug-in object could not be created
    InitializeFailed = 5,      // IPlugin::Initialize answered a failure
};

// Priority of a plug-in's Prompt, as the contract defines it; any other value
// a plug-in sends counts as information.
using PromptPriority = ::PromptPriority;
constexpr PromptPriority PromptInformation = PromptPriorityInformation;
constexpr PromptPriority PromptWarning = PromptPriorityWarning;
constexpr PromptPriority PromptError = PromptPriorityError;

}  // namespace velostra::core
