#pragma once
#include <string>

namespace velostra::ui::console {

// The folder of the given config.xml as a full path with a trailing
// backslash. A bare file name is in the current directory, "\config.xml" in
// the current drive's root. Built in a string, so no length of path can
// overrun a buffer.
std::wstring ConfigurationFolder(const std::wstring& path);

}  // namespace velostra::ui::console
