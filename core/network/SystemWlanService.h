#pragma once
#include "core/network/WlanService.h"

namespace velostra::core {

// The WLAN service of this PC (client version 2). WlanConnect and
// WlanDisconnect are looked up at run time: some WLAN implementations export
// them without implementing them, and a missing export must stay an ordinary
// error.
class SystemWlanService : public WlanService {
public:
    DWORD OpenSession(std::unique_ptr<WlanSession>& session) override;
};

}  // namespace velostra::core
