#pragma once
#include <string>

namespace VelostraCppLib {

// A path from a plug-in definition with its environment variables expanded
// and any "%APPDATA%" the environment lacks replaced by the user's roaming
// application-data folder. False, with the path left as it is, when the
// variables cannot be expanded. No length limit.
bool ExpandPathVariables(const std::wstring& path, std::wstring& expanded);

// The path without its last element, as PathRemoveFileSpecW leaves it
// ("C:\\a\\b.ini" gives "C:\\a"), for any length.
std::wstring RemoveLastPathElement(const std::wstring& path);

// GetPrivateProfileStringW read whole, however long the value: the buffer
// grows while the value fills it. error: the thread's last error after the
// read, for callers that tell a file they cannot open from a missing key.
std::wstring ReadProfileString(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                               const std::wstring& defaultValue, unsigned long* error = nullptr);

}  // namespace VelostraCppLib
