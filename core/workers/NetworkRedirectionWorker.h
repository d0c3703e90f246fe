#pragma once
#include <vector>

#include "core/workers/NetworkConnections.h"
#include "core/workers/Redirection.h"
#include "core/workers/Worker.h"

namespace velostra::core {

// The network-drives item: the user's remembered drive mappings. Applying is
// done mapping by mapping through Redirection::Add and Redirection::Delete.
class NetworkRedirectionWorker : public Worker {
public:
    explicit NetworkRedirectionWorker(NetworkConnections& connections = NetworkConnections::System());

    bool RequireAdministrator() const override { return false; }

    // Every remembered disk connection of the current user, in the system's order.
    std::vector<Redirection> GetSystemRedirectionList() const;
    void OnGetSystemConfiguration();

    std::vector<Redirection> redirections;

private:
    NetworkConnections* connections_;
};

}  // namespace velostra::core
