/*
 * Builds the item page's lines from a fixed table of built-in items and the session's plug-ins. It
 * then sets their ticks from the configuration being replaced, or from defaults, and writes the
 * final ticks into the session. Build must come first. OnSetActive reapplies ticks only when the
 * session's configuration pointer changes, so the user's toggles survive moving back and forth. An
 * unavailable line is never ticked and never stored as selected.
 */
#include <winsock2.h>

#include "wizard/OptionListModel.h"

#include "core/config/Configuration.h"
#include "core/plugin/VelostraPluginWorker.h"
#include "foundation/StringUtil.h"
#include "wizard/CWizardSession.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

namespace {

// One built-in item: its picture, name and description resource ids, and whether it starts ticked
// after Build.
struct BuiltInLine {
    SettingItem item;
    UINT picture;
    UINT name;
    UINT description;
    bool tickedWithoutConfiguration;
};

// The table order is the page order; Build inserts the NORMAL plug-ins just before Execution.
const BuiltInLine kBuiltIn[] = {
    {NetworkDatabase, 12293, 12289, 12290, false},
    {NetworkInterface, 12564, 12545, 12546, true},
    {Domain, 12806, 12801, 12802, false},
    {SharedResource, 13061, 13057, 13058, false},
    {InternetOption, 13327, 13313, 13314, true},
    {NetworkRedirection, 13574, 13569, 13570, true},
    {Printer, 13828, 13825, 13826, true},
    {Desktop, 14085, 14081, 14082, false},
    {Execution, 14343, 14337, 14338, false},
};

// Without a configuration to follow, only these are ticked.
bool TickedByDefault(int item) { return item == NetworkInterface || item == InternetOption || item == Printer; }

// The status texts 14598 to 14602 follow the status values 1 to 5.
constexpr UINT kStatusTextBase = 14597;

// Only the printer line can be unavailable; it then shows the managed-printer text and starts
// unticked.
OptionLine MakeLine(const BuiltInLine& entry, bool printerAvailable) {
    OptionLine line;
    line.item = entry.item;
    line.pictureId = entry.picture;
    line.name = LoadResourceString(entry.name);
    line.available = entry.item != Printer || printerAvailable;
    line.description = LoadResourceString(line.available ? entry.description : IDS_PRINTER_MANAGED);
    line.checked = line.available && entry.tickedWithoutConfiguration;
    return line;
}

// Status 0 means available; any other status n shows text kStatusTextBase + n, so 3 gives 14600.
// Plug-in lines start unticked.
OptionLine MakeLine(const core::Plugin& plugin) {
    OptionLine line;
    line.item = Plugins;
    line.pluginId = plugin.GetPluginId();
    line.picturePath = plugin.GetIconPath();
    line.shield = plugin.GetRequireAdministrator();
    line.name = plugin.GetName();
    const int status = static_cast<int>(plugin.GetStatus());
    line.available = status == 0;
    line.description =
        line.available ? plugin.GetDescription() : LoadResourceString(kStatusTextBase + static_cast<UINT>(status));
    return line;
}

// A built-in item is held when the configuration has that item's worker; unknown items count as
// not held.
bool Holds(const core::Configuration& configuration, int item) {
    switch (item) {
        case NetworkDatabase: return configuration.GetNetworkDatabaseWorker() != nullptr;
        case NetworkInterface: return configuration.GetNetworkInterfaceWorker() != nullptr;
        case Domain: return configuration.GetDomainWorker() != nullptr;
        case SharedResource: return configuration.GetSharedResourceWorker() != nullptr;
        case InternetOption: return configuration.GetInternetOptionWorker() != nullptr;
        case NetworkRedirection: return configuration.GetNetworkRedirectionWorker() != nullptr;
        case Printer: return configuration.GetPrinterWorker() != nullptr;
        case Desktop: return configuration.GetDesktopWorker() != nullptr;
        case Execution: return configuration.GetExecutionWorker() != nullptr;
        default: return false;
    }
}

}  // namespace

void OptionListModel::Build(const CWizardSession& session, bool printerAvailable) {
    lines_.clear();
    // Null plug-in entries are skipped, and within each type the plug-ins keep the session's
    // order.
    const auto addPlugins = [&](core::PluginType type) {
        for (const auto& plugin : session.GetPlugins()) {
            if (plugin && plugin->GetType() == type) {
                lines_.push_back(MakeLine(*plugin));
            }
        }
    };
    // BOOTSTRAP plug-ins come before every built-in item.
    addPlugins(core::PluginType::Bootstrap);
    for (const BuiltInLine& entry : kBuiltIn) {
        if (entry.item == Execution) {
            addPlugins(core::PluginType::Normal);
        }
        lines_.push_back(MakeLine(entry, printerAvailable));
    }
}

void OptionListModel::OnSetActive(const CWizardSession& session) {
    // applied_ starts null, so a first activation with no configuration to replace keeps Build's
    // ticks; only a change of pointer reapplies them.
    if (session.GetPreviousConfiguration() != applied_) {
        applied_ = session.GetPreviousConfiguration();
        ApplyPreviousConfiguration(applied_);
    }
}

void OptionListModel::ApplyPreviousConfiguration(const core::Configuration* previous) {
    const core::VelostraPluginWorker* plugins = previous != nullptr ? previous->GetVelostraPluginWorker() : nullptr;
    for (OptionLine& line : lines_) {
        if (line.item == Plugins) {
            // A plug-in is ticked only when the configuration's plug-in data names its id, so with
            // no configuration every plug-in is unticked.
            line.checked = line.available && plugins != nullptr && plugins->FindPlugin(line.pluginId) != nullptr;
        } else if (previous != nullptr) {
            line.checked = line.available && Holds(*previous, line.item);
        } else {
            line.checked = line.available && TickedByDefault(line.item);
        }
    }
}

void OptionListModel::Toggle(size_t index) {
    if (index < lines_.size()) {
        OptionLine& line = lines_[index];
        // An unavailable line stays unticked whatever its state.
        line.checked = line.available && !line.checked;
    }
}

bool OptionListModel::StoreChoices(CWizardSession& session) const {
    // Earlier choices are cleared first, so that only the lines listed now leave selections.
    session.ClearItemChoices();
    bool pluginPagesNeeded = false;
    for (const OptionLine& line : lines_) {
        // available is checked again, so nothing unavailable is stored as selected.
        const bool ticked = line.available && line.checked;
        if (line.item != Plugins) {
            session.SetItemSelected(static_cast<SettingItem>(line.item), ticked);
            continue;
        }
        // A plug-in line is stored only when the session lists a plug-in with that id; a ticked
        // one also selects the Plugins item, and if it has pages the result becomes true.
        for (const auto& plugin : session.GetPlugins()) {
            if (!plugin || plugin->GetPluginId() != line.pluginId) {
                continue;
            }
            session.SetPluginSelected(line.pluginId, ticked);
            if (ticked) {
                session.SetItemSelected(Plugins, true);
                pluginPagesNeeded = pluginPagesNeeded || !plugin->GetPages().empty();
            }
        }
    }
    return pluginPagesNeeded;
}

}  // namespace velostra::ui::wizard
