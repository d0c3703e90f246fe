#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/plugin/Plugin.h"
#include "foundation/DOMDocument.h"
#include "foundation/DOMElement.h"

namespace velostra::core {

// Finds and reads the definitions (plugin.xml, or plugin_<locale>.xml beside
// it) of the plug-ins installed in the folders under "plugins" and builds one
// Plugin per plug-in. Each definition is read once in the database's life: a
// configuration naming one plug-in in many items parses and validates its
// definition once, and every Plugin built for that id shares what it said.
// Not for concurrent use.
class PluginDatabase {
public:
    // A Windows version bound of a definition's TargetOS: major.minor-servicepack.
    struct Version {
        int major = 0;
        int minor = 0;
        int servicePack = 0;
    };

    // pluginFolder and privateFolder end with a backslash.
    PluginDatabase(const std::wstring& pluginFolder, const std::wstring& locale, const std::wstring& privateFolder);

    // A plug-in id names one folder directly under the plugins folder: no
    // path separators, no "..", no characters a folder name cannot hold.
    static bool IsValidPluginId(const std::wstring& pluginId);

    // The definition to read. An id that is not a valid folder name, or has no
    // definition, throws NotFoundException.
    std::wstring GetPluginXmlPath(const std::wstring& pluginId) const;
    bool IsInstalled(const std::wstring& pluginId) const;
    // The definition normalised to the 1.0 / 1.1 defaults; supported tells
    // whether its version is one this program understands.
    std::unique_ptr<DOMDocument> LoadPluginXml(const std::wstring& pluginId, bool& supported) const;
    // A new Plugin of its own (configuration, messages, object) on each call,
    // from the definition read on the first.
    std::unique_ptr<Plugin> CreatePlugin(const std::wstring& pluginId) const;
    static void LoadParameters(const DOMElement& module, Plugin::ValueMap& parameters);
    // Every installed plug-in but the SYSTEM ones (the wizard's list).
    std::vector<std::unique_ptr<Plugin>> CreateAll() const;

    static Version ParseVersion(const std::wstring& text);
    // Whether the running Windows lies within the TargetOS bounds.
    static bool IsWindowsSupported(const DOMElement& targetOs);

    const std::wstring& GetPluginFolder() const { return pluginFolder_; }

private:
    // What a definition says about its plug-in, the referenced module resolved.
    struct Definition {
        PluginType type = PluginType::Normal;
        std::wstring name;
        std::wstring description;
        std::wstring support;
        std::wstring iconPath;
        bool requireAdministrator = false;
        std::wstring classId;
        std::wstring modulePath;
        Plugin::ValueMap parameters;
        PluginStatus status = PluginStatus::Ready;
    };

    const Definition& GetDefinition(const std::wstring& pluginId) const;
    Definition ReadDefinition(const std::wstring& pluginId) const;

    std::wstring pluginFolder_;
    std::wstring locale_;
    std::wstring privateFolder_;
    mutable std::map<std::wstring, Definition> definitions_;
};

}  // namespace velostra::core
