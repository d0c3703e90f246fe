/*
 * Holds the plug-ins that a configuration's plug-in item names. Each id is checked as a folder
 * name and against the installed definitions before the database builds a Plugin. The worker then
 * owns that Plugin for its whole life. Lookups and the administrator question walk the owned list
 * in the order plug-ins were added.
 */
#include "core/plugin/VelostraPluginWorker.h"

#include "foundation/ErrorLog.h"
#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"

namespace velostra::core {

namespace {

// An empty path is passed on unchanged; any other path goes through AddBackslash, because the
// database expects its folders to end with a backslash.
std::wstring AsFolder(const std::wstring& path) {
    return path.empty() ? path : VelostraProfile::AddBackslash(path);
}

}  // namespace

VelostraPluginWorker::VelostraPluginWorker(const std::wstring& configurationFolder)
    : VelostraPluginWorker(VelostraProfile::GetPluginFolderPath(), VelostraProfile::GetLocale(),
                           configurationFolder) {}

VelostraPluginWorker::VelostraPluginWorker(const std::wstring& pluginFolder, const std::wstring& locale,
                                           const std::wstring& configurationFolder)
    : database_(AsFolder(pluginFolder), locale, AsFolder(configurationFolder)) {}

Plugin* VelostraPluginWorker::AddPlugin(const std::wstring& pluginId) {
    // The id is checked before the database is asked anything, so an id such as ..\x is logged and
    // refused here.
    if (!PluginDatabase::IsValidPluginId(pluginId)) {
        ErrorLog::Write(L"VelostraPluginWorker::AddPlugin",
                        FormatPrintf(L"Refused plugin id '%s': not a folder name.", pluginId.c_str()));
        return nullptr;
    }
    if (!database_.IsInstalled(pluginId)) {
        return nullptr;
    }
    // CreatePlugin builds a new Plugin on each call, so adding the same id twice keeps two
    // Plugins, and FindPlugin returns the first.
    plugins_.push_back(database_.CreatePlugin(pluginId));
    return plugins_.back().get();
}

Plugin* VelostraPluginWorker::AdoptPlugin(std::unique_ptr<Plugin> plugin) {
    if (!plugin) {
        return nullptr;
    }
    plugins_.push_back(std::move(plugin));
    return plugins_.back().get();
}

Plugin* VelostraPluginWorker::FindPlugin(const std::wstring& pluginId) const {
    for (const auto& plugin : plugins_) {
        if (plugin->GetPluginId() == pluginId) {
            return plugin.get();
        }
    }
    return nullptr;
}

// Returns true as soon as any one owned plug-in needs administrator rights; with no plug-ins it
// returns false.
bool VelostraPluginWorker::RequireAdministrator() const {
    for (const auto& plugin : plugins_) {
        if (plugin->GetRequireAdministrator()) {
            return true;
        }
    }
    return false;
}

}  // namespace velostra::core
