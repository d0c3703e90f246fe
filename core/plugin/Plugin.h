#pragma once
#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <map>
#include <string>
#include <vector>

#include "core/plugin/IPluginObserver.h"
#include "core/plugin/PluginMessage.h"
#include "core/plugin/PluginSiteObserver.h"
#include "core/plugin/PluginTypes.h"
#include "pluginlib/VelostraLib.h"

namespace velostra::core {

// One installed plug-in as a configuration uses it: its definition, its site
// and object once initialised, and the name/value pairs and XML text it
// captured or is to restore. The plug-in's library and VelostraLib.dll are
// loaded by path and never registered.
class Plugin : public IPluginObserver {
public:
    using ValueMap = std::map<std::wstring, std::wstring>;

    Plugin(const std::wstring& pluginId, PluginType type, const std::wstring& classId,
           const std::wstring& modulePath, const std::wstring& name, const std::wstring& description,
           const std::wstring& support, const std::wstring& iconPath, bool requireAdministrator,
           const ValueMap& parameters, const std::wstring& locale, const std::wstring& privateFolder);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Creates the site and the plug-in object and calls IPlugin::Initialize.
    // Failures of the plug-in itself end in status 4 or 5; failures of
    // VelostraLib.dll throw. Does nothing unless the status is Ready.
    void Initialize();
    // Capture: 1 when the plug-in captured its settings, else 0.
    int GetPluginConfiguration();
    // Restore: 1 done, 2 done but a restart is needed, 0 failed.
    int SetPluginConfiguration();

    void SetConfigurationValue(const std::wstring& name, const std::wstring& value);
    void SetConfigurationXml(const std::wstring& xml) { configurationXml_ = xml; }
    // Hands the plug-in the pairs of the configuration being replaced (none
    // empties them).
    void SetPreviousConfiguration(const Plugin* previous);

    unsigned long AddObserver(IPluginObserver* observer);
    void RemoveObserver(unsigned long cookie);
    void OnMessage(Plugin* plugin, const PluginMessage& message) override;

    // Creates a COM object from a library loaded by path, without registration.
    static Microsoft::WRL::ComPtr<IUnknown> CreateObject(const std::wstring& libraryPath, REFCLSID classId,
                                                         REFIID interfaceId);
    // An object of VelostraLib.dll.
    Microsoft::WRL::ComPtr<IUnknown> CreateLibraryObject(REFCLSID classId, REFIID interfaceId) const;
    Microsoft::WRL::ComPtr<IPlugin> CreatePluginObject() const;

    // VelostraLib.dll of the program folder unless a host keeps it elsewhere.
    void SetLibraryPath(const std::wstring& path) { libraryPath_ = path; }
    const std::wstring& GetLibraryPath() const { return libraryPath_; }

    PluginStatus GetStatus() const { return status_; }
    void SetStatus(PluginStatus status) { status_ = status; }
    std::wstring GetPluginId() const { return pluginId_; }
    PluginType GetType() const { return type_; }
    std::wstring GetClassId() const { return classId_; }
    std::wstring GetModulePath() const { return modulePath_; }
    std::wstring GetName() const { return name_; }
    std::wstring GetDescription() const { return description_; }
    std::wstring GetSupport() const { return support_; }
    std::wstring GetIconPath() const { return iconPath_; }
    bool GetRequireAdministrator() const { return requireAdministrator_; }
    ValueMap GetParameters() const { return parameters_; }
    std::wstring GetLocale() const { return locale_; }
    std::wstring GetPrivateFilePathPrefix() const { return privateFilePathPrefix_; }
    const ValueMap& GetConfiguration() const { return configuration_; }
    const std::vector<PluginMessage>& GetMessages() const { return messages_; }
    std::wstring GetConfigurationXml() const { return configurationXml_; }
    const std::vector<Microsoft::WRL::ComPtr<IPropertyPage>>& GetPages() const { return pages_; }
    IPluginSite* GetSite() const { return site_.Get(); }

private:
    Microsoft::WRL::ComPtr<IDictionary> GetSiteDictionary(HRESULT (STDMETHODCALLTYPE IPluginSite::*get)(IDictionary**)) const;
    void CreateSite();
    void InitializePluginObject();
    void TakePages();
    void ReadCapturedPairs(IDictionary* dictionary);
    long CallPlugin(HRESULT (STDMETHODCALLTYPE IPlugin::*call)(long*), HRESULT& hr);

    PluginStatus status_ = PluginStatus::Ready;
    std::wstring pluginId_;
    PluginType type_;
    std::wstring classId_;
    std::wstring modulePath_;
    std::wstring name_;
    std::wstring description_;
    std::wstring support_;
    std::wstring iconPath_;
    bool requireAdministrator_;
    ValueMap parameters_;
    std::wstring locale_;
    std::wstring privateFilePathPrefix_;
    ValueMap configuration_;
    std::vector<PluginMessage> messages_;
    std::wstring configurationXml_;
    Microsoft::WRL::ComPtr<PluginSiteObserver> siteObserver_;
    Microsoft::WRL::ComPtr<IPluginSite> site_;
    Microsoft::WRL::ComPtr<IPlugin> plugin_;
    std::vector<Microsoft::WRL::ComPtr<IPropertyPage>> pages_;
    std::wstring libraryPath_;
};

}  // namespace velostra::core
