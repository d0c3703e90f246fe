#include "core/workers/NetworkDatabaseWorker.h"

#include <windows.h>
#include <shellapi.h>

#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/TextFile.h"
#include "foundation/UniqueHandle.h"

namespace velostra::core {

namespace {

const wchar_t kHostsName[] = L"hosts";
const wchar_t kLmHostsName[] = L"lmhosts";

// TextFile replaces the file only once the whole text is stored, so a text
// the code page cannot hold fails here and leaves the old file in place.
void WriteFileText(const std::wstring& path, const std::wstring& text) {
    TextFile file(path);
    file.Open(TextFile::ModeWrite, TextFile::DispositionCreate);
    file.Write(text);
    file.Close();
}

// Reloads the NetBIOS name cache from the new lmhosts. The tool is named by
// its full system path so that no nbtstat.exe in the current or program
// folder is started in its place with administrator rights.
void ReloadNameCache(const std::wstring& systemFolder) {
    static const wchar_t kWhere[] = L"NetworkDatabaseWorker::SetSystemConfiguration";
    const std::wstring file = systemFolder + L"\\nbtstat.exe";
    const std::wstring parameters = L"-R";

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) {
        throw RuntimeException(kWhere, FormatPrintf(L"ShellExecuteEx(%s %s)", file.c_str(), parameters.c_str()),
                               ::GetLastError());
    }
    UniqueKernelHandle process(info.hProcess);
    if (process) {
        ::WaitForSingleObject(process.get(), INFINITE);
    }
}

std::wstring SystemFolder(const wchar_t* where) {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        throw RuntimeException(where, L"GetSystemDirectory", ::GetLastError());
    }
    return std::wstring(folder, length);
}

}  // namespace

std::wstring NetworkDatabaseWorker::GetNetworkDatabasePath() {
    return SystemFolder(L"NetworkDatabaseWorker::GetNetworkDatabasePath") + L"\\drivers\\etc\\";
}

void NetworkDatabaseWorker::GetSystemConfiguration() {
    const std::wstring folder = GetNetworkDatabasePath();
    hosts = TextFile::ReadIfExists(folder + kHostsName);
    lmHosts = TextFile::ReadIfExists(folder + kLmHostsName);
}

void NetworkDatabaseWorker::SetSystemConfiguration() {
    const std::wstring folder = GetNetworkDatabasePath();
    WriteFileText(folder + kHostsName, hosts);
    WriteFileText(folder + kLmHostsName, lmHosts);
    ReloadNameCache(SystemFolder(L"NetworkDatabaseWorker::SetSystemConfiguration"));
}

void NetworkDatabaseWorker::SetHosts(const std::wstring& text) {
    hosts = Trim(text);
}

void NetworkDatabaseWorker::SetLmHosts(const std::wstring& text) {
    lmHosts = Trim(text);
}

}  // namespace velostra::core
