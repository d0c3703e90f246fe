/*
 * Works out profile folders for the page: one from the entered text, and a start folder for Browse
 * that can fall back to the first profile in the browser's INI profile list.
 */
#include "plugins/Tanglemoor.Mozilla/MozillaProfileFolder.h"

#include <windows.h>

#include <algorithm>

#include "plugins/support/PathVariables.h"

namespace {

bool Exists(const std::wstring& path, DWORD& attributes) {
    attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::wstring ProfileFolderOf(const std::wstring& entered) {
    DWORD attributes = 0;
    if (entered.empty() || !Exists(entered, attributes)) {
        return std::wstring();
    }
    // A file gives its parent folder, so a chosen prefs.js yields its profile folder.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? entered : VelostraCppLib::RemoveLastPathElement(entered);
}

std::wstring BrowseStartFolder(const std::wstring& entered, const std::wstring& profilesPath) {
    std::wstring folder = VelostraCppLib::RemoveLastPathElement(entered);
    DWORD attributes = 0;
    // The profile list is read only when the entered text's parent is empty or missing and a list
    // path was given.
    if ((!folder.empty() && Exists(folder, attributes)) || profilesPath.empty()) {
        return folder;
    }
    std::wstring listFile;
    VelostraCppLib::ExpandPathVariables(profilesPath, listFile);
    std::wstring path = VelostraCppLib::ReadProfileString(listFile, L"Profile0", L"Path", L"");
    // Forward slashes in the list's Path are turned into backslashes before the path is used.
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (path.empty()) {
        return folder;
    }
    // With IsRelative=1 the path is joined to the list's folder: list C:\x\profiles.ini and Path
    // "Profiles/ab" give C:\x\Profiles\ab.
    if (GetPrivateProfileIntW(L"Profile0", L"IsRelative", 0, listFile.c_str()) == 1) {
        std::wstring listFolder = VelostraCppLib::RemoveLastPathElement(listFile);
        if (!listFolder.empty() && listFolder.back() != L'\\') {
            listFolder += L'\\';
        }
        return listFolder + path;
    }
    return path;
}
