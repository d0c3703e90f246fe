#pragma once
// The network headers need the socket declarations before windows.h.
#include <winsock2.h>
#include <memory>

#include "core/network/NetworkServices.h"
#include "foundation/DOMDocument.h"
#include "foundation/DOMElement.h"

namespace velostra::core {

class NetworkInterfaceWorker;

// The NetworkInterface section of a version 1.2 config.xml, read and written
// apart from the general sections so that the network code keeps its own file.

// A new worker filled from the section element (never null), built over the
// given services. Throws the exception family for a malformed section; the
// half-built worker is released on the way out.
std::unique_ptr<NetworkInterfaceWorker> ReadNetworkInterfaceSection12(const DOMElement& section,
                                                                      const NetworkServices& services);

// The section element for the worker, created in the document but not yet
// attached; the caller appends it in its place among the sections.
DOMElement WriteNetworkInterfaceSection(DOMDocument& document, const NetworkInterfaceWorker& worker);

}  // namespace velostra::core
