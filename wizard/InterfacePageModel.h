#pragma once
#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/network/NetworkServices.h"

namespace velostra::core {
class Interface;
class NetworkInterfaceWorker;
class RasEntry;
}  // namespace velostra::core

namespace velostra::ui::wizard {

class CWizardSession;

// One line of the interface page: an adapter or a dial-up entry.
struct InterfaceLine {
    core::Interface* networkInterface = nullptr;  // null for a dial-up entry
    const core::RasEntry* rasEntry = nullptr;     // null for an adapter
    std::wstring text;
    bool ticked = false;
    bool restore = false;  // the wireless connection is kept
};

// What the details beside the list show for the selected line.
struct InterfaceDetails {
    std::wstring name;
    std::wstring adapterStatus;
    std::wstring adapterAction;
    std::wstring connection;
    int connectionChoice = -1;  // 0 Restore, 1 Ignore, -1 none
    bool connectionChoiceEnabled = false;
    std::wstring ipv4;
    std::wstring ipv4Action;
    std::wstring ipv6;
    std::wstring ipv6Action;
};

// The interface page without its window: this PC's adapters and dial-up
// entries read once, their ticks and Restore/Ignore choices, the details of
// one line, and the choices they leave in the session.
class InterfacePageModel {
public:
    // services: what the adapters are read through (null members: the system's).
    explicit InterfacePageModel(core::NetworkServices services);
    ~InterfacePageModel();
    InterfacePageModel(const InterfacePageModel&) = delete;
    InterfacePageModel& operator=(const InterfacePageModel&) = delete;

    // Lists the Ethernet, Wi-Fi and mobile-broadband adapters with their
    // current state, then the dial-up entries.
    void Load();

    // On activation. Reached by Next: every line is ticked when connected,
    // then a configuration to replace unticks what it did not hold and keeps
    // the wireless choice it held. Returns the line to select (first ticked),
    // or -1.
    int OnSetActive(const CWizardSession& session);

    bool IsConnected(size_t index) const;
    void Toggle(size_t index);
    // The drop-down list changed: only adapters take it.
    void SetRestore(size_t index, bool restore);
    // Reads a wireless adapter's state afresh each time.
    InterfaceDetails Details(size_t index) const;
    // Next: one choice per adapter and one flag per dial-up entry.
    void StoreChoices(CWizardSession& session) const;

    const std::vector<InterfaceLine>& GetLines() const { return lines_; }

private:
    InterfaceDetails AdapterDetails(core::Interface& adapter, bool restore) const;
    InterfaceDetails RasEntryDetails(const core::RasEntry& entry) const;

    core::NetworkServices services_;
    std::unique_ptr<core::NetworkInterfaceWorker> worker_;
    std::vector<InterfaceLine> lines_;
};

}  // namespace velostra::ui::wizard
