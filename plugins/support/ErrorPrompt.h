#pragma once
#include "plugins/support/Exception.h"
#include "pluginlib/VelostraLib.h"

namespace VelostraCppLib {

// The priority plug-ins report failures with (information 0, warning 1).
constexpr long kPromptError = 2;

// Reports a caught Exception to the host: its text from the Parameter
// dictionary, through the site's Prompt with error priority. Never throws; a
// missing site or dictionary reports nothing.
void PromptException(IPluginSite* site, IDictionary* parameters, const Exception& error) noexcept;

}  // namespace VelostraCppLib
