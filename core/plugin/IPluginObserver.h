#pragma once
#include "core/plugin/PluginMessage.h"

namespace velostra::core {

class Plugin;

// Receives the messages a plug-in reports while it is registered on the
// plug-in's site observer.
class IPluginObserver {
public:
    virtual void OnMessage(Plugin* plugin, const PluginMessage& message) = 0;

protected:
    ~IPluginObserver() = default;
};

}  // namespace velostra::core
