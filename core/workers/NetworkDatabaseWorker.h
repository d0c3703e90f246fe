#pragma once

#include <string>

#include "core/workers/Worker.h"

namespace velostra::core {

// The hosts and lmhosts item: the whole text of both name-resolution files.
// Restoring rewrites both and has the NetBIOS name cache reloaded.
class NetworkDatabaseWorker : public Worker {
public:
    NetworkDatabaseWorker() = default;

    bool RequireAdministrator() const override { return true; }

    // The system folder's "drivers\etc\", ending in a backslash.
    static std::wstring GetNetworkDatabasePath();

    // Reads both files as they are; a missing file reads as the empty text.
    void GetSystemConfiguration();
    // Writes both files, then runs "nbtstat -R" and waits for it.
    void SetSystemConfiguration();

    // Store the text without leading and trailing white space.
    void SetHosts(const std::wstring& text);
    void SetLmHosts(const std::wstring& text);
    std::wstring GetHosts() const { return hosts; }
    std::wstring GetLmHosts() const { return lmHosts; }

private:
    std::wstring hosts;
    std::wstring lmHosts;
};

}  // namespace velostra::core
