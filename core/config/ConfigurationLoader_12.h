#pragma once
#include "core/config/ConfigurationLoader_11.h"

namespace velostra::core {

// Version 1.2, the one the system writes: its own network-interface section
// with both IP families, Wi-Fi and mobile broadband.
class ConfigurationLoader_12 : public ConfigurationLoader_11 {
public:
    using ConfigurationLoader_11::ConfigurationLoader_11;

    void Validate() override;
    std::unique_ptr<NetworkInterfaceWorker> LoadNetworkInterface() override;
};

}  // namespace velostra::core
