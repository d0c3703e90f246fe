#pragma once

namespace velostra::core {

// State of a dial-up or VPN entry. A stored entry uses only the first two as
// the state to restore.
enum RasConnectionStatus : int {
    RasConnectionStatus_Connected = 0,
    RasConnectionStatus_NotConnected = 1,
    RasConnectionStatus_NoDevice = 2,
};

}  // namespace velostra::core
