// The agent's reading side of agent.xml: which saved configuration matches
// the network this PC is on now.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <shlwapi.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "core/config/AutoMappingDocument.h"
#include "core/config/Configuration.h"
#include "core/network/Interface.h"
#include "core/network/MbnAdapter.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/network/RasConnectionStatus.h"
#include "core/network/RasEntry.h"
#include "core/network/WiFiAdapter.h"
#include "foundation/Exception.h"
#include "foundation/VelostraProfile.h"

namespace velostra::core {

namespace {

const wchar_t kMatching[] = L"MATCHING";
const wchar_t kPriority[] = L"PRIORITY";
// What a gateway that does not answer resolves to.
const wchar_t kUnresolvedMac[] = L"00:00:00:00:00:00";

// Weights of an element that agrees with the live network.
constexpr int kMobileProfileWeight = 1;
constexpr int kDialUpWeight = 2;
constexpr int kWiFiNetworkWeight = 4;
constexpr int kWiFiGatewayWeight = 5;
constexpr int kGatewayWeight = 6;

// A name from the file stands for a configuration only when it is one plain
// folder name and that folder still holds its config.xml: anything else could
// point the restore program at a file outside the configuration root.
class SavedConfigurations {
public:
    // The root is read once: a recognition asks for every entry of the file.
    SavedConfigurations() : root_(VelostraProfile::GetConfigRootPath(std::wstring())) {}

    bool Has(const std::wstring& name) const {
        return Configuration::IsPlainFileName(name) &&
               ::PathFileExistsW((root_ + name + L"\\config.xml").c_str());
    }

private:
    std::wstring root_;
};

void SetMatch(DOMElement& element, bool matching, int priority) {
    element.SetAttributeAsBoolean(kMatching, matching);
    element.SetAttributeAsInteger(kPriority, priority);
}

struct Score {
    unsigned positive = 0;
    unsigned negative = 0;
    unsigned prioritySum = 0;
    unsigned unmatched = 0;

    // Ties go to the challenger, so the later configuration in the file wins.
    bool AtLeast(const Score& best) const {
        const auto matched = [](const Score& s) { return std::tie(s.positive, s.negative, s.prioritySum); };
        return matched(*this) > matched(best) || (matched(*this) == matched(best) && unmatched <= best.unmatched);
    }
};

// A configuration's Interface and RasEntry elements, each with the attribute
// that says whether the configuration wants it on.
using Elements = std::vector<std::pair<DOMElement, const wchar_t*>>;

Score ScoreOf(const Elements& elements) {
    Score score;
    for (const auto& [element, flag] : elements) {
        if (!element.GetAttributeAsBoolean(kMatching)) {
            ++score.unmatched;
        } else if (element.GetAttributeAsBoolean(flag)) {
            ++score.positive;
            score.prioritySum += static_cast<unsigned>(element.GetAttributeAsInteger(kPriority));
        } else {
            ++score.negative;
        }
    }
    return score;
}

// One recognition's view of the live adapters: each neighbour is asked once,
// however many configurations store it.
class LiveAdapter {
public:
    explicit LiveAdapter(Interface& adapter) : adapter_(adapter) {
        const InterfaceStatus status = adapter.GetStatus();
        type_ = adapter.GetInterfaceType();
        adapter.LoadSystemConfiguration();
        if (status == InterfaceStatus_Connected) {
            if (adapter.GetWiFi() != nullptr) {
                name_ = adapter.GetWiFi()->GetSsid();
            } else if (adapter.GetMbn() != nullptr) {
                name_ = adapter.GetMbn()->GetProfile();
            }
        }
    }

    void Compare(DOMElement& element) {
        const bool stored = element.GetAttributeAsBoolean(L"status");
        if (stored != adapter_.GetEnabled()) {
            return;
        }
        if (!stored) {
            SetMatch(element, true, 0);
            return;
        }
        if (type_ == InterfaceType_MobileBroadband) {
            const DOMElement mbn = element.SelectSingleNode(L"Mbn");
            if (!mbn.IsNull() && mbn.GetAttribute(L"profile") == name_) {
                SetMatch(element, true, kMobileProfileWeight);
            }
            return;
        }
        int gatewayWeight = kGatewayWeight;
        if (type_ == InterfaceType_WiFi) {
            const DOMElement wifi = element.SelectSingleNode(L"WiFi");
            if (!wifi.IsNull() && wifi.GetAttribute(L"ssid") == name_) {
                SetMatch(element, true, kWiFiNetworkWeight);
            }
            gatewayWeight = kWiFiGatewayWeight;
        }
        for (const auto& [path, family] : {std::pair{L"IPv4/DefaultGateway/Gateway", AF_INET},
                                           std::pair{L"IPv6/DefaultGateway/Gateway", AF_INET6}}) {
            for (const DOMElement& gateway : element.SelectNodes(path)) {
                if (Answers(family, gateway.GetAttribute(L"ipAddress"), gateway.GetAttribute(L"macAddress"))) {
                    SetMatch(element, true, gatewayWeight);
                    break;
                }
            }
        }
    }

private:
    // A gateway that does not answer now matches nothing, also not a stored
    // unresolved one: else every network without an answering gateway would
    // look like each place recorded the same way.
    bool Answers(int family, const std::wstring& address, const std::wstring& storedMac) {
        auto key = std::make_pair(family, address);
        auto found = macs_.find(key);
        if (found == macs_.end()) {
            found = macs_.emplace(key, adapter_.ResolveMacAddress(family, address)).first;
        }
        return found->second != kUnresolvedMac && found->second == storedMac;
    }

    Interface& adapter_;
    InterfaceType type_ = InterfaceType_Unknown;
    std::wstring name_;
    std::map<std::pair<int, std::wstring>, std::wstring> macs_;
};

}  // namespace

std::wstring AutoMappingDocument::GetCurrentConfiguration() {
    DOMDocument* document = Load();
    if (document == nullptr) {
        return std::wstring();
    }
    const std::wstring name =
        FindAutoMapping(*document, L"AutoMappingDocument::GetCurrentConfiguration").GetAttribute(L"currentConfiguration");
    return !name.empty() && SavedConfigurations().Has(name) ? name : std::wstring();
}

std::wstring AutoMappingDocument::Recognize(NetworkServices services) {
    DOMDocument* document = Load();
    if (document == nullptr) {
        return std::wstring();
    }
    const std::wstring current = GetCurrentConfiguration();
    DOMElement autoMapping = FindAutoMapping(*document, L"AutoMappingDocument::Recognize");

    // Every mark of an earlier run goes first: an adapter or entry that is
    // gone since then must not count with what it matched then.
    std::map<std::wstring, std::vector<DOMElement>> interfacesById;
    std::map<std::wstring, std::vector<DOMElement>> entriesByName;
    std::vector<std::pair<std::wstring, Elements>> candidates;
    std::set<std::wstring> candidateIds;
    std::set<std::wstring> candidateEntries;
    const SavedConfigurations saved;
    for (const DOMElement& configuration : autoMapping.SelectNodes(L"Configuration")) {
        const std::wstring name = configuration.GetAttribute(L"name");
        const bool candidate = saved.Has(name);
        Elements elements;
        for (DOMElement& element : configuration.SelectNodes(L"NetworkInterface/Interface")) {
            SetMatch(element, false, 0);
            const std::wstring id = element.GetAttribute(L"id");
            interfacesById[id].push_back(element);
            if (candidate) {
                candidateIds.insert(id);
                elements.emplace_back(element, L"status");
            }
        }
        for (DOMElement& element : configuration.SelectNodes(L"NetworkInterface/RasEntry")) {
            SetMatch(element, false, 0);
            const std::wstring entry = element.GetAttribute(L"name");
            entriesByName[entry].push_back(element);
            if (candidate) {
                candidateEntries.insert(entry);
                elements.emplace_back(element, L"connect");
            }
        }
        if (candidate) {
            candidates.emplace_back(name, std::move(elements));
        }
    }
    if (candidates.empty()) {
        return std::wstring();
    }

    NetworkInterfaceWorker worker(std::move(services));
    for (const InterfaceIdentity& identity : worker.GetSystemInterfaces()) {
        const std::wstring id = identity.GetId();
        if (candidateIds.count(id) == 0) {
            continue;
        }
        Interface* adapter = worker.AddInterface(id);
        if (adapter == nullptr) {
            continue;
        }
        LiveAdapter live(*adapter);
        for (DOMElement& element : interfacesById[id]) {
            live.Compare(element);
        }
    }
    for (const RasEntry& entry : worker.GetSystemRasEntries()) {
        if (candidateEntries.count(entry.GetName()) == 0 || entry.GetConnect() == RasConnectionStatus_NoDevice) {
            continue;
        }
        const bool connected = entry.GetConnect() == RasConnectionStatus_Connected;
        for (DOMElement& element : entriesByName[entry.GetName()]) {
            if (element.GetAttribute(L"type") == entry.GetType() &&
                element.GetAttributeAsBoolean(L"connect") == connected) {
                SetMatch(element, true, kDialUpWeight);
            }
        }
    }

    std::wstring bestName = current;
    Score best;
    for (const auto& [name, elements] : candidates) {
        const Score score = ScoreOf(elements);
        if (score.positive > 0 && score.AtLeast(best)) {
            bestName = name;
            best = score;
        }
    }
    return bestName != current ? bestName : std::wstring();
}

}  // namespace velostra::core
