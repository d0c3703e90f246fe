#pragma once
#include "radio/RadioStateRequest.h"

namespace velostra::core::uwp {

// Starts the helper thread that asks the platform for the radios and answers
// the request through it. The thread closes its own handle at once.
// Returns false (errno and the last error set) when no thread could start.
bool StartRadioStateCallback(const SharedRadioStateRequest& request);

}  // namespace velostra::core::uwp
