#pragma once
#include <string>

// Where the page's text leads: the folder it names, or the folder of the
// file it names (a chosen prefs.js gives its profile); empty when it names
// nothing that exists.
std::wstring ProfileFolderOf(const std::wstring& entered);

// Where Browse starts: the folder above the entered text when it exists,
// else the browser's first profile from its profile list (profilesPath, an
// INI file whose path may hold environment variables; empty for none), else
// what the entered text gave.
std::wstring BrowseStartFolder(const std::wstring& entered, const std::wstring& profilesPath);
