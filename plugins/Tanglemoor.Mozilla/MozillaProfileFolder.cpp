#include "plugins/Tanglemoor.Mozilla/MozillaProfileFolder.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

#include "plugins/support/PathVariables.h"

namespace {

std::wstring WithoutLastElement(const std::wstring& path) {
    std::vector<wchar_t> buffer(path.begin(), path.end());
    buffer.push_back(L'\0');
    PathRemoveFileSpecW(buffer.data());
    return buffer.data();
}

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
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? entered : WithoutLastElement(entered);
}

std::wstring BrowseStartFolder(const std::wstring& entered, const std::wstring& profilesPath) {
    std::wstring folder = WithoutLastElement(entered);
    DWORD attributes = 0;
    if ((!folder.empty() && Exists(folder, attributes)) || profilesPath.empty()) {
        return folder;
    }
    std::wstring listFile;
    VelostraCppLib::ExpandPathVariables(profilesPath, listFile);
    std::wstring path = VelostraCppLib::ReadProfileString(listFile, L"Profile0", L"Path", L"");
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (path.empty()) {
        return folder;
    }
    if (GetPrivateProfileIntW(L"Profile0", L"IsRelative", 0, listFile.c_str()) == 1) {
        std::wstring listFolder = WithoutLastElement(listFile);
        if (!listFolder.empty() && listFolder.back() != L'\\') {
            listFolder += L'\\';
        }
        return listFolder + path;
    }
    return path;
}
