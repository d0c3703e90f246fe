#pragma once

namespace velostra::core {

// What a restore does with a wireless connection. Stored configurations hold
// only connect or disconnect; "leave unchanged" is what a freshly made adapter
// carries until it has been read or loaded.
enum ConnectMode : int {
    ConnectMode_Connect = 0,
    ConnectMode_Disconnect = 1,
    ConnectMode_LeaveUnchanged = 2,
};

}  // namespace velostra::core
