#pragma once
#include "plugins/support/Exception.h"
#include "pluginlib/VelostraLib.h"

namespace VelostraCppLib {

// Reports a caught Exception to the host: its text from the Parameter
// dictionary, through the site's Prompt with error priority. Never throws; a
// missing site or dictionary reports nothing.
void PromptException(IPluginSite* site, IDictionary* parameters, const Exception& error) noexcept;

}  // namespace VelostraCppLib
