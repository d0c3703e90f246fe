#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velostra::core {
class Configuration;
}

namespace velostra::ui::processor {

// One anonymous usage report per restore, sent after the dialog closed and
// only when the settings file says Stats=1: which items the configuration
// held, an MD5 tag of the Windows account's SID, and whether the agent
// started the program. Every failure is silent.
class UsageStatistics {
public:
    // What a configuration holds, as far as the report names it.
    struct Items {
        bool networkDatabase = false;
        bool networkInterface = false;
        std::vector<int> interfaceTypes;  // InterfaceType of each stored adapter
        bool hasRasEntries = false;
        bool domain = false;
        bool sharedResource = false;
        bool internetOption = false;
        bool networkRedirection = false;
        bool printer = false;
        bool desktop = false;
        bool execution = false;
        std::vector<std::wstring> pluginIds;
    };

    // The address the report goes to (a build setting) with its path and query.
    static std::wstring DefaultEndpoint();

    // Reads the Stats setting; when enabled computes the tag.
    UsageStatistics();
    // The same, reporting to another address (tests).
    explicit UsageStatistics(std::wstring endpoint);
    ~UsageStatistics() = default;
    UsageStatistics(const UsageStatistics&) = delete;
    UsageStatistics& operator=(const UsageStatistics&) = delete;

    void SetTrigger(int value);
    void SetItems(const core::Configuration& configuration);
    void SetItems(const Items& items);
    // The request; nothing when disabled or when the tag failed. Never
    // throws: every failure is silent.
    void Send() const noexcept;

    bool IsEnabled() const { return enabled_; }
    DWORD GetLastError() const { return lastError_; }
    const std::vector<std::wstring>& GetItemNames() const { return items_; }

    // The request's parts.
    std::wstring BuildBody() const;
    static std::wstring BuildUserAgent();
    static std::vector<std::wstring> ItemNames(const Items& items);

private:
    void ComputeTag();
    void SendRequest() const;

    std::wstring endpoint_;
    bool enabled_ = false;
    std::vector<BYTE> tag_;
    int trigger_ = 0;
    std::vector<std::wstring> items_;
    DWORD lastError_ = ERROR_INVALID_FUNCTION;
};

}  // namespace velostra::ui::processor
