#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/plugin/Plugin.h"
#include "core/plugin/PluginDatabase.h"
#include "core/workers/CommandLine.h"

namespace velostra::core {
class Configuration;
}

namespace velostra::ui::wizard {

class CWizardThread;

// The setting items in the order a capture reads them.
enum SettingItem : int {
    NetworkDatabase = 0,
    NetworkInterface = 1,
    Domain = 2,
    SharedResource = 3,
    InternetOption = 4,
    NetworkRedirection = 5,
    Printer = 6,
    Desktop = 7,
    Execution = 8,
    Plugins = 9,
};

// The interface page's decision for one network interface.
struct InterfaceChoice {
    bool checked = false;   // captured at all
    bool keepWiFi = false;  // its Wi-Fi state goes into the capture
    bool keepMbn = false;   // its mobile-broadband state goes into the capture
};

// Everything the wizard's pages collect for one capture, and the installed
// plug-ins. The pages fill it on the user-interface thread; the capture
// thread reads it once, while the pages leave it alone.
class CWizardSession {
public:
    // Builds and initialises every installed plug-in (but the SYSTEM ones)
    // with its private files in the temporary folder, which is emptied first.
    explicit CWizardSession(CWizardThread* job);
    ~CWizardSession();
    CWizardSession(const CWizardSession&) = delete;
    CWizardSession& operator=(const CWizardSession&) = delete;

    CWizardThread* GetJob() const { return job_; }

    const std::wstring& GetName() const { return name_; }
    void SetName(const std::wstring& name) { name_ = name; }
    int GetIconId() const { return iconId_; }
    void SetIconId(int iconId) { iconId_ = iconId; }

    bool IsItemSelected(SettingItem item) const;
    void SetItemSelected(SettingItem item, bool selected);
    bool IsPluginSelected(const std::wstring& pluginId) const;
    void SetPluginSelected(const std::wstring& pluginId, bool selected);
    // Forgets the item and plug-in choices (the item page stores them anew).
    void ClearItemChoices();

    // Null when the interface page stored nothing for the id.
    const InterfaceChoice* FindInterfaceChoice(const std::wstring& interfaceId) const;
    void SetInterfaceChoice(const std::wstring& interfaceId, const InterfaceChoice& choice);
    bool IsRasEntrySelected(const std::wstring& entryName) const;
    void SetRasEntrySelected(const std::wstring& entryName, bool selected);

    const std::vector<core::CommandLine>& GetApplications() const { return applications_; }
    void SetApplications(std::vector<core::CommandLine> applications) { applications_ = std::move(applications); }

    // The plug-ins in the order of the plug-in folders; a slot is empty once
    // the capture took its plug-in.
    const std::vector<std::unique_ptr<core::Plugin>>& GetPlugins() const { return plugins_; }
    std::unique_ptr<core::Plugin> TakePlugin(size_t index);
    // Whether the plug-in is still one of ours (not taken by the capture).
    bool OwnsPlugin(const core::Plugin* plugin) const;

    core::Configuration* GetPreviousConfiguration() const { return previous_; }
    // The configuration to be replaced (not owned), or null for new settings.
    // Hands every usable plug-in its stored values from it. False when a
    // plug-in could not take them (logged; the others still got theirs).
    bool SetPreviousConfiguration(core::Configuration* configuration);

    // The pages that may be skipped, as visited; and how the last move went.
    void PushPage(int dialogId) { history_.push_back(dialogId); }
    // The last pushed page, or 0 when there is none.
    int PopPage();
    const std::vector<int>& GetHistory() const { return history_; }
    bool IsForward() const { return forward_; }
    void SetForward(bool forward) { forward_ = forward; }

private:
    CWizardThread* job_;
    std::wstring name_;
    int iconId_ = 0;
    std::map<SettingItem, bool> items_;
    std::map<std::wstring, bool> pluginChoices_;
    std::map<std::wstring, InterfaceChoice> interfaceChoices_;
    std::map<std::wstring, bool> rasEntryChoices_;
    core::PluginDatabase database_;
    std::vector<std::unique_ptr<core::Plugin>> plugins_;
    std::vector<core::CommandLine> applications_;
    core::Configuration* previous_ = nullptr;
    std::vector<int> history_;
    bool forward_ = false;
};

// The wizard's scratch folder "temp\" under the configuration root (with the
// trailing backslash); the plug-ins write their private files there during a
// capture.
std::wstring GetTempFolderPath();

// Deletes the folder and everything in it; false when the folder was not
// found or could not be removed. A junction or symbolic link inside (or the
// path itself being one) is removed as a link: what it points to is never
// touched.
bool DeleteDirectory(const std::wstring& path);

}  // namespace velostra::ui::wizard
