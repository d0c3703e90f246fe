/*
 * Keeps one run's choices in maps, owns the installed plug-ins and records the visited pages.
 * Lookups of ids never set read as false or null. The capture later takes plug-ins out by index,
 * leaving empty slots behind. The file also holds the temp folder helper and a recursive folder
 * delete that removes links without following them.
 */
#include "wizard/CWizardSession.h"

#include <comdef.h>

#include "core/config/Configuration.h"
#include "core/plugin/VelostraPluginWorker.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "foundation/VelostraProfile.h"

namespace velostra::ui::wizard {

// The database is built in the initialiser list. Plug-ins are created, the temp folder is emptied,
// and only then is each plug-in initialised.
CWizardSession::CWizardSession(CWizardThread* job)
    : job_(job),
      database_(VelostraProfile::GetPluginFolderPath(), VelostraProfile::GetLocale(), GetTempFolderPath()) {
    plugins_ = database_.CreateAll();
    // Files of an earlier run must not be taken for this run's plug-in files.
    DeleteDirectory(GetTempFolderPath());
    for (const auto& plugin : plugins_) {
        plugin->Initialize();
    }
}

CWizardSession::~CWizardSession() = default;

bool CWizardSession::IsItemSelected(SettingItem item) const {
    // A key that was never set reads as not selected.
    const auto found = items_.find(item);
    return found != items_.end() && found->second;
}

void CWizardSession::SetItemSelected(SettingItem item, bool selected) { items_[item] = selected; }

bool CWizardSession::IsPluginSelected(const std::wstring& pluginId) const {
    const auto found = pluginChoices_.find(pluginId);
    return found != pluginChoices_.end() && found->second;
}

void CWizardSession::SetPluginSelected(const std::wstring& pluginId, bool selected) {
    pluginChoices_[pluginId] = selected;
}

void CWizardSession::ClearItemChoices() {
    items_.clear();
    pluginChoices_.clear();
}

const InterfaceChoice* CWizardSession::FindInterfaceChoice(const std::wstring& interfaceId) const {
    const auto found = interfaceChoices_.find(interfaceId);
    // The pointer stays valid while the entry exists; setting the same id again overwrites it in
    // place.
    return found != interfaceChoices_.end() ? &found->second : nullptr;
}

void CWizardSession::SetInterfaceChoice(const std::wstring& interfaceId, const InterfaceChoice& choice) {
    interfaceChoices_[interfaceId] = choice;
}

bool CWizardSession::IsRasEntrySelected(const std::wstring& entryName) const {
    const auto found = rasEntryChoices_.find(entryName);
    return found != rasEntryChoices_.end() && found->second;
}

void CWizardSession::SetRasEntrySelected(const std::wstring& entryName, bool selected) {
    rasEntryChoices_[entryName] = selected;
}

std::unique_ptr<core::Plugin> CWizardSession::TakePlugin(size_t index) {
    // An index out of range gives null. A taken slot stays in the vector as an empty pointer, so
    // other plug-ins keep their indices.
    return index < plugins_.size() ? std::move(plugins_[index]) : nullptr;
}

bool CWizardSession::OwnsPlugin(const core::Plugin* plugin) const {
    // Null is never owned; taken slots hold null, so a taken plug-in no longer matches.
    if (plugin == nullptr) {
        return false;
    }
    for (const auto& owned : plugins_) {
        if (owned.get() == plugin) {
            return true;
        }
    }
    return false;
}

bool CWizardSession::SetPreviousConfiguration(core::Configuration* configuration) {
    const wchar_t* where = L"CWizardSession::SetPreviousConfiguration";
    previous_ = configuration;
    // Without a previous configuration, every usable plug-in is handed null.
    core::VelostraPluginWorker* stored = configuration != nullptr ? configuration->GetVelostraPluginWorker() : nullptr;
    bool allTaken = true;
    for (const auto& plugin : plugins_) {
        // Skips taken slots and plug-ins that are not Ready.
        if (!plugin || plugin->GetStatus() != core::PluginStatus::Ready) {
            continue;
        }
        try {
            // Each plug-in gets the stored entry found by its own plug-in id.
            plugin->SetPreviousConfiguration(stored != nullptr ? stored->FindPlugin(plugin->GetPluginId()) : nullptr);
        } catch (const Exception& e) {
            ErrorLog::Write(where, e.GetMessageText());
            allTaken = false;
        } catch (const _com_error& e) {
            ErrorLog::Write(where, FormatPrintf(L"%s: COM error 0x%08x", plugin->GetName().c_str(),
                                                static_cast<unsigned>(e.Error())));
            allTaken = false;
        }
    }
    return allTaken;
}

int CWizardSession::PopPage() {
    if (history_.empty()) {
        return 0;
    }
    const int page = history_.back();
    history_.pop_back();
    return page;
}

// The caller gets the path with a trailing backslash.
std::wstring GetTempFolderPath() { return VelostraProfile::GetConfigRootPath(L"temp\\"); }

namespace {

bool IsLink(DWORD attributes) {
    // An unreadable path counts as no link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

bool DeleteDirectory(const std::wstring& path) {
    std::wstring folder = path;
    while (!folder.empty() && folder.back() == L'\\') {
        folder.pop_back();
    }
    // "" or "\" would list the current drive's root.
    if (folder.empty()) {
        return false;
    }
    // A link at the top is removed itself and never searched.
    if (IsLink(::GetFileAttributesW(folder.c_str()))) {
        return ::RemoveDirectoryW(path.c_str()) != FALSE;
    }
    {
        WIN32_FIND_DATAW found = {};
        UniqueFindHandle search(::FindFirstFileW((folder + L"\\*.*").c_str(), &found));
        // A folder that cannot be listed, for example a missing one, returns false.
        if (!search) {
            return false;
        }
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring full = folder + L"\\" + name;
            // A failure on a single entry is not returned; anything left behind makes the final
            // RemoveDirectoryW fail instead.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                ::DeleteFileW(full.c_str());
            } else if (IsLink(found.dwFileAttributes)) {
                // Removes the link, not the folder it leads to.
                ::RemoveDirectoryW(full.c_str());
            } else {
                // A real subfolder is emptied by recursion before it is removed.
                DeleteDirectory(full);
            }
        } while (::FindNextFileW(search.get(), &found));
    }
    return ::RemoveDirectoryW(path.c_str()) != FALSE;
}

}  // namespace velostra::ui::wizard
