#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <memory>

#include "core/network/MbnObjectFactory.h"
#include "core/network/NeighborResolver.h"
#include "core/network/NetworkListManagerFactory.h"
#include "core/network/NetworkTables.h"
#include "core/network/ProcessRunner.h"
#include "core/network/RadioSwitch.h"
#include "core/network/RasService.h"
#include "core/network/WlanService.h"

namespace velostra::core {

// Everything of the system that the network-interface item reads or changes
// outside the registry, handed to its worker as one value. A member left null
// means the system's own implementation.
struct NetworkServices {
    std::shared_ptr<NetworkTables> tables;
    std::shared_ptr<NeighborResolver> neighbors;
    std::shared_ptr<ProcessRunner> processes;
    std::shared_ptr<RasService> ras;
    std::shared_ptr<WlanService> wlan;
    std::shared_ptr<RadioSwitch> radio;
    std::shared_ptr<MbnObjectFactory> mbn;
    std::shared_ptr<NetworkListManagerFactory> networkList;
    // Major and minor version of Windows; how netsh's DNS commands are
    // written depends on it. Empty: GetVersionExW.
    std::function<void(DWORD& major, DWORD& minor)> readWindowsVersion;
    // How long one netsh run may take before it is terminated.
    DWORD toolTimeoutMs = 90000;
};

}  // namespace velostra::core
