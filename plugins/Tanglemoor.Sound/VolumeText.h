#pragma once
#include <string>
#include <vector>

// A volumes text: one item per channel, channel 0 first, each written as
// "%f," in the C number format whatever the user's locale, so -12 dB is
// "-12.000000," everywhere.
std::wstring FormatVolumeItem(double level);

// The items of a volumes text; empty items are skipped. Throws
// sound_xml::ProfileError for an item that is no number.
std::vector<double> ParseVolumes(const std::wstring& text);
