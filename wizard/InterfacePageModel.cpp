/*
 * Backs the interface page with data. Load builds one InterfaceLine per Ethernet, Wi-Fi or
 * mobile-broadband adapter and per dial-up entry, each pointing at objects reached through
 * worker_. OnSetActive sets the ticks from the current connection state and, when the session
 * holds a configuration to replace, from what that configuration saved. Details turns one line
 * into display strings, reading wireless adapters afresh. StoreChoices writes the ticks and
 * Restore choices into the session. Load must run before the other methods, since every line's
 * pointers come from the worker it creates.
 */
#include "wizard/InterfacePageModel.h"

#include <algorithm>

#include "core/config/Configuration.h"
#include "core/network/Interface.h"
#include "core/network/MbnAdapter.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/network/RasEntry.h"
#include "core/network/WiFiAdapter.h"
#include "foundation/Exception.h"
#include "foundation/Guid.h"
#include "foundation/StringUtil.h"
#include "wizard/CWizardSession.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

namespace {

// Values for InterfaceDetails::connectionChoice, the index in the connection drop-down; -1 there
// means no choice is shown.
constexpr int kChoiceRestore = 0;
constexpr int kChoiceIgnore = 1;

// An adapter counts as wireless when Wi-Fi or mobile-broadband data was found on it; this sets the
// starting Restore choice of its line.
bool HasWireless(const core::Interface& adapter) { return adapter.GetWiFi() != nullptr || adapter.GetMbn() != nullptr; }

// An empty network name yields the bare connected text; otherwise the name is appended in
// parentheses.
std::wstring Connected(const std::wstring& network) {
    const std::wstring connected = LoadResourceString(IDS_CONNECTED);
    return network.empty() ? connected : connected + FormatPrintf(L" (%s)", network.c_str());
}

// "Automatically", the first address, or "Disabled" with "Ignore" when the
// family is off.
void FamilyDetails(const core::IPSettings* settings, std::wstring& shown, std::wstring& action) {
    if (settings == nullptr) {
        shown = LoadResourceString(IDS_DISABLED);
        action = LoadResourceString(IDS_IGNORE);
        return;
    }
    // A nonzero dhcp means automatic addressing; otherwise only the first static address is shown,
    // or an empty string when the list is empty.
    if (settings->dhcp != 0) {
        shown = LoadResourceString(IDS_AUTOMATICALLY);
    } else {
        shown = settings->addresses.empty() ? std::wstring() : settings->addresses.front().ipAddress;
    }
    // Any family that is on gets the Restore action, whether it uses DHCP or static addresses.
    action = LoadResourceString(IDS_RESTORE);
}

}  // namespace

// services_ is used for the worker made in Load and for the wireless readers built on each
// AdapterDetails call.
InterfacePageModel::InterfacePageModel(core::NetworkServices services) : services_(std::move(services)) {}

InterfacePageModel::~InterfacePageModel() = default;

void InterfacePageModel::Load() {
    // The old lines are dropped before the old worker is replaced, so no line keeps pointers into
    // a worker that is about to be destroyed.
    lines_.clear();
    auto worker = std::make_unique<core::NetworkInterfaceWorker>(services_);
    // A phone book that cannot be listed fails the page before anything is listed.
    worker->GetSystemRasEntries();
    // The worker is stored only after the phone-book call returned; if that call throws, worker_
    // is unchanged and lines_ stays empty.
    worker_ = std::move(worker);
    for (const core::InterfaceIdentity& identity : worker_->GetSystemInterfaces()) {
        // A null result skips the identity.
        core::Interface* adapter = worker_->AddInterface(identity.GetId());
        if (adapter == nullptr) {
            continue;
        }
        const core::InterfaceType type = adapter->GetInterfaceType();
        // Any other interface type is left off the page.
        if (type != core::InterfaceType_Ethernet && type != core::InterfaceType_WiFi &&
            type != core::InterfaceType_MobileBroadband) {
            continue;
        }
        // The system configuration is read only for adapters that will be listed; the IP families
        // in Details come from this read.
        adapter->LoadSystemConfiguration();
        InterfaceLine line;
        line.networkInterface = adapter;
        line.text = adapter->GetName();
        // Wireless adapters start with Restore; wired adapters have no connection choice, so their
        // flag stays false.
        line.restore = HasWireless(*adapter);
        lines_.push_back(line);
    }
    // Dial-up entries are listed after all adapters and always start with restore true.
    for (const core::RasEntry& entry : worker_->GetSystemRasEntries()) {
        InterfaceLine line;
        line.rasEntry = &entry;
        line.text = entry.GetName();
        line.restore = true;
        lines_.push_back(line);
    }
}

// An adapter line asks its adapter and any other line asks its dial-up entry; lines_.at throws
// std::out_of_range for an index past the end.
bool InterfacePageModel::IsConnected(size_t index) const {
    const InterfaceLine& line = lines_.at(index);
    if (line.networkInterface != nullptr) {
        return line.networkInterface->GetStatus() == core::InterfaceStatus_Connected;
    }
    return line.rasEntry->GetCurrentStatus() == core::RasConnectionStatus_Connected;
}

int InterfacePageModel::OnSetActive(const CWizardSession& session) {
    // Ticks are reset only on a forward arrival; after Back the user's earlier ticks are kept.
    if (session.IsForward()) {
        for (size_t i = 0; i < lines_.size(); ++i) {
            // By default, exactly the lines that are connected now are ticked.
            lines_[i].ticked = IsConnected(i);
        }
        const core::Configuration* previous = session.GetPreviousConfiguration();
        const core::NetworkInterfaceWorker* saved =
            previous != nullptr ? previous->GetNetworkInterfaceWorker() : nullptr;
        // A saved configuration only narrows the ticks: a line it did not hold is unticked, and an
        // unticked line is never ticked by being found.
        if (saved != nullptr) {
            for (InterfaceLine& line : lines_) {
                if (line.networkInterface != nullptr) {
                    const auto& held = saved->GetInterfaces();
                    // Adapters are matched by id; dial-up entries below are matched by name.
                    const auto found = std::find_if(held.begin(), held.end(), [&](const auto& candidate) {
                        return candidate->GetId() == line.networkInterface->GetId();
                    });
                    if (found != held.end()) {
                        // For example, an adapter that has Wi-Fi data now but none in the saved
                        // copy gets Ignore.
                        line.restore = HasWireless(**found);
                    } else {
                        line.ticked = false;
                    }
                } else {
                    const auto& held = saved->GetRasEntries();
                    if (std::none_of(held.begin(), held.end(), [&](const core::RasEntry& entry) {
                            return entry.GetName() == line.rasEntry->GetName();
                        })) {
                        line.ticked = false;
                    }
                }
            }
        }
    }
    // This runs in both directions, so Back also reselects the first ticked line.
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].ticked) {
            return static_cast<int>(i);
        }
    }
    // -1 when nothing is ticked, which includes an empty list.
    return -1;
}

// Out-of-range indexes are ignored here and in SetRestore, whereas Details and IsConnected throw.
void InterfacePageModel::Toggle(size_t index) {
    if (index < lines_.size()) {
        lines_[index].ticked = !lines_[index].ticked;
    }
}

void InterfacePageModel::SetRestore(size_t index, bool restore) {
    // Dial-up lines keep their flag; their drop-down is fixed at Restore by RasEntryDetails.
    if (index < lines_.size() && lines_[index].networkInterface != nullptr) {
        lines_[index].restore = restore;
    }
}

InterfaceDetails InterfacePageModel::Details(size_t index) const {
    const InterfaceLine& line = lines_.at(index);
    // The line's restore flag is passed so that the drop-down shows the user's current choice.
    return line.networkInterface != nullptr ? AdapterDetails(*line.networkInterface, line.restore)
                                            : RasEntryDetails(*line.rasEntry);
}

InterfaceDetails InterfacePageModel::AdapterDetails(core::Interface& adapter, bool restore) const {
    InterfaceDetails details;
    details.name = adapter.GetName();
    details.adapterAction = LoadResourceString(IDS_RESTORE);
    // A disabled adapter shows only its name, Disabled and Restore; its connection and address
    // fields stay empty and connectionChoice stays -1.
    if (!adapter.GetEnabled()) {
        details.adapterStatus = LoadResourceString(IDS_DISABLED);
        return details;
    }
    const core::InterfaceType type = adapter.GetInterfaceType();
    // The string id is parsed into the GUID that the wireless readers are built from.
    const GUID guid = Guid::Parse(adapter.GetId());
    if (type == core::InterfaceType_Ethernet) {
        // Ethernet shows the adapter's status with the choice fixed at Ignore;
        // connectionChoiceEnabled stays false, so the user cannot change it.
        details.connection = LoadResourceString(adapter.GetStatus() == core::InterfaceStatus_Connected
                                                    ? IDS_CONNECTED
                                                    : IDS_DISCONNECTED);
        details.connectionChoice = kChoiceIgnore;
    } else {
        // A wireless adapter that cannot be read shows no connection, but its
        // choice can still be made.
        try {
            if (type == core::InterfaceType_MobileBroadband) {
                // A fresh reader is built and loaded on each call, so the text follows the live
                // state rather than the state Load read.
                core::MbnAdapter mbn(guid, services_.mbn);
                mbn.LoadSystemConfiguration();
                // For example, connecting with profile P shows the connected text followed by "
                // (P)"; any other connect mode shows Disconnected.
                details.connection = mbn.GetConnect() == core::ConnectMode_Connect
                                         ? Connected(mbn.GetProfile())
                                         : LoadResourceString(IDS_DISCONNECTED);
            } else if (type == core::InterfaceType_WiFi) {
                core::WiFiAdapter wifi(guid, adapter.GetName(), services_.wlan, services_.radio);
                wifi.LoadSystemConfiguration();
                if (wifi.GetConnect() == core::ConnectMode_Connect) {
                    details.connection = Connected(wifi.GetSsid());
                } else {
                    // A Wi-Fi adapter that is not set to connect shows Off when its radio is
                    // powered down, and Disconnected otherwise.
                    details.connection = LoadResourceString(wifi.GetPowerOn() ? IDS_DISCONNECTED : IDS_OFF);
                }
            }
        } catch (const RuntimeException&) {
            // Whichever step threw, the connection text ends up empty; exceptions of other types
            // propagate.
            details.connection.clear();
        }
        // The drop-down follows the line's restore flag and stays enabled even when reading the
        // adapter failed.
        details.connectionChoice = restore ? kChoiceRestore : kChoiceIgnore;
        details.connectionChoiceEnabled = true;
    }
    details.adapterStatus = LoadResourceString(IDS_ENABLED);
    // Both address families are filled for every enabled adapter, wired or wireless.
    FamilyDetails(adapter.GetIPv4(), details.ipv4, details.ipv4Action);
    FamilyDetails(adapter.GetIPv6(), details.ipv6, details.ipv6Action);
    return details;
}

InterfaceDetails InterfacePageModel::RasEntryDetails(const core::RasEntry& entry) const {
    InterfaceDetails details;
    details.name = entry.GetName();
    details.adapterAction = LoadResourceString(IDS_RESTORE);
    // The status is read once, so the disabled check and the connected text agree.
    const int status = entry.GetCurrentStatus();
    // A NoDevice status is shown like a disabled adapter, with no connection text, and
    // connectionChoice stays -1.
    if (status == core::RasConnectionStatus_NoDevice) {
        details.adapterStatus = LoadResourceString(IDS_DISABLED);
        return details;
    }
    details.adapterStatus = LoadResourceString(IDS_ENABLED);
    details.connection =
        LoadResourceString(status == core::RasConnectionStatus_Connected ? IDS_CONNECTED : IDS_DISCONNECTED);
    // A dial-up entry's choice is fixed at Restore, and the drop-down stays disabled because
    // connectionChoiceEnabled is left false.
    details.connectionChoice = kChoiceRestore;
    return details;
}

void InterfacePageModel::StoreChoices(CWizardSession& session) const {
    for (const InterfaceLine& line : lines_) {
        // Dial-up entries are stored by name with only their tick; their restore flag is not
        // stored.
        if (line.rasEntry != nullptr) {
            session.SetRasEntrySelected(line.rasEntry->GetName(), line.ticked);
            continue;
        }
        InterfaceChoice choice;
        choice.checked = line.ticked;
        // The restore flag is split by wireless kind: Wi-Fi data keeps Wi-Fi and mobile-broadband
        // data keeps that, while a wired adapter keeps neither whatever its flag says.
        choice.keepWiFi = line.restore && line.networkInterface->GetWiFi() != nullptr;
        choice.keepMbn = line.restore && line.networkInterface->GetMbn() != nullptr;
        session.SetInterfaceChoice(line.networkInterface->GetId(), choice);
    }
}

}  // namespace velostra::ui::wizard
