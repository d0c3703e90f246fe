#pragma once
#include <string>
#include <utility>
#include <vector>

#include "pluginlib/VelostraLib.h"

namespace VelostraCppLib {

using DictionaryEntryList = std::vector<std::pair<std::wstring, std::wstring>>;

// The name/value pairs of a dictionary in its enumeration order (its key
// order). COM failures are raised as _com_error.
DictionaryEntryList ReadDictionaryEntries(IDictionary* dictionary);

}  // namespace VelostraCppLib
