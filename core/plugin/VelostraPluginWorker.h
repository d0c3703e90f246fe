#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/plugin/Plugin.h"
#include "core/plugin/PluginDatabase.h"
#include "core/workers/Worker.h"

namespace velostra::core {

// The plug-in item of a configuration: the plug-ins it names, built from the
// program's installed definitions.
class VelostraPluginWorker : public Worker {
public:
    // configurationFolder: where the plug-ins keep their private files.
    explicit VelostraPluginWorker(const std::wstring& configurationFolder);
    // Hosts that keep their plug-ins elsewhere (the tests) name the folder.
    VelostraPluginWorker(const std::wstring& pluginFolder, const std::wstring& locale,
                         const std::wstring& configurationFolder);

    // Builds and keeps the plug-in; none when the id does not name an
    // installed plug-in (the loader then skips what was stored for it).
    Plugin* AddPlugin(const std::wstring& pluginId);
    // Takes over a plug-in another host built and initialised (the wizard's
    // capture of a plug-in the user chose).
    Plugin* AdoptPlugin(std::unique_ptr<Plugin> plugin);
    // The first plug-in with exactly that id, or none.
    Plugin* FindPlugin(const std::wstring& pluginId) const;
    bool RequireAdministrator() const override;

    const std::vector<std::unique_ptr<Plugin>>& GetPlugins() const { return plugins_; }
    const PluginDatabase& GetDatabase() const { return database_; }

private:
    PluginDatabase database_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace velostra::core
