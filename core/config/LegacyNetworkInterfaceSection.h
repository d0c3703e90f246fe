#pragma once
// The network headers need the socket declarations before windows.h.
#include <winsock2.h>
#include <memory>

#include "core/network/NetworkServices.h"
#include "foundation/DOMElement.h"

namespace velostra::core {

class NetworkInterfaceWorker;

// The NetworkInterface sections of config.xml versions 1.0 and 1.1, which
// knew only IPv4. Each gives a new worker (never null) built over the
// services; an adapter that is not on this PC is left out. Old files never
// give IPv6, Wi-Fi or mobile-broadband settings.
std::unique_ptr<NetworkInterfaceWorker> ReadNetworkInterfaceSection10(const DOMElement& section,
                                                                      const NetworkServices& services);
std::unique_ptr<NetworkInterfaceWorker> ReadNetworkInterfaceSection11(const DOMElement& section,
                                                                      const NetworkServices& services);

}  // namespace velostra::core
