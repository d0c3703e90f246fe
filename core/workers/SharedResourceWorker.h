#pragma once
#include <vector>

#include "core/workers/NetworkShares.h"
#include "core/workers/Resource.h"
#include "core/workers/Worker.h"

namespace velostra::core {

// The shared-folders item: this computer's folder and printer shares. Applying
// is done share by share through Resource::Add and Resource::Delete.
class SharedResourceWorker : public Worker {
public:
    explicit SharedResourceWorker(NetworkShares& shares = NetworkShares::System());

    bool RequireAdministrator() const override { return false; }

    // The folder and printer shares; administrative, hidden and IPC shares are left out.
    std::vector<Resource> GetSystemResourceList() const;
    void OnGetSystemConfiguration();

    std::vector<Resource> resources;

private:
    NetworkShares* shares_;
};

}  // namespace velostra::core
