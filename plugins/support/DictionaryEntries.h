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

// The value stored under key exactly as stored (no template formatting, so a
// "%%" stays two characters); empty when the key or dictionary is missing.
// COM failures are raised as _com_error.
std::wstring ReadDictionaryValue(IDictionary* dictionary, const std::wstring& key);

// How many entries the dictionary holds (0 without one).
long DictionaryCount(IDictionary* dictionary);

}  // namespace VelostraCppLib
