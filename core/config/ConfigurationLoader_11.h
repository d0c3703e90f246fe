#pragma once
#include "core/config/ConfigurationLoader_10.h"

namespace velostra::core {

// Version 1.1: hosts texts, start pages, desktop colour and plug-ins as in
// 1.2, and the IPv4-only network-interface section.
class ConfigurationLoader_11 : public ConfigurationLoader_10 {
public:
    using ConfigurationLoader_10::ConfigurationLoader_10;

    void Validate() override;
    std::unique_ptr<NetworkDatabaseWorker> LoadNetworkDatabase() override;
    std::unique_ptr<NetworkInterfaceWorker> LoadNetworkInterface() override;
    std::unique_ptr<InternetOptionWorker> LoadInternetOption() override;
    std::unique_ptr<DesktopWorker> LoadDesktop() override;
    std::unique_ptr<VelostraPluginWorker> LoadVelostraPlugin(Configuration& configuration) override;
};

}  // namespace velostra::core
