/*
 * Helpers for the remote-assistance plug-in tests: they read files, find running processes, read
 * the ports and logs that a TLS server fixture leaves in the build folder, and provide two scope
 * guards. TrustedTestRoot adds the fixture's root certificate to the machine root store and
 * removes it in its destructor. SystemToolStandIns swaps tasklist.exe and msra.exe in the system
 * folder for a test program and points that program at a control folder through an environment
 * variable. Its destructor first stops any running msra.exe and then restores the originals.
 * Steer, Calls and StopRemoteAssistance use the control folder that only Reset sets.
 */
#include "RemoteAssistanceTestSupport.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "TestPaths.h"

namespace velostra::test {

namespace {

// The fixture's output folder; root.cer, ports.txt and one .log per server are read from it.
std::wstring TlsServerDir() {
    return BuildDir() + L"\\smtp-tls";
}

// The constructor and the destructor walk this same list, so a name added here is both replaced
// and restored.
const wchar_t* const kTools[] = {L"tasklist.exe", L"msra.exe"};

}  // namespace

// A file that cannot be opened yields an empty string, which TrustedTestRoot takes as the sign
// that the fixture did not run.
std::string ReadAll(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

std::vector<DWORD> RunningProcesses(const wchar_t* imageName) {
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        // A failed snapshot records a non-fatal failure and returns no ids, which callers read as
        // nothing running.
        ADD_FAILURE() << "no process snapshot";
        return ids;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW needs dwSize set before the first call.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // The comparison ignores case, so "MSRA.EXE" and "msra.exe" find the same processes.
        if (_wcsicmp(entry.szExeFile, imageName) == 0) {
            ids.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return ids;
}

std::map<std::string, int> TlsServerPorts() {
    std::map<std::string, int> ports;
    // Each line is name=port. Lines without '=' are skipped, a repeated name keeps its last value,
    // and std::stoi throws if no number follows '='. For example, "starttls=2525" gives
    // ports["starttls"] == 2525.
    std::istringstream lines(ReadAll(TlsServerDir() + L"\\ports.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            ports[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
        }
    }
    return ports;
}

std::string TlsServerLog(const std::string& server) {
    // The server writes each line before it answers it.
    Sleep(200);
    return ReadAll(TlsServerDir() + L"\\" + std::wstring(server.begin(), server.end()) + L".log");
}

TrustedTestRoot::TrustedTestRoot() {
    const std::string root = ReadAll(TlsServerDir() + L"\\root.cer");
    if (root.empty()) {
        ADD_FAILURE() << "the smtp_tls_server fixture did not run";
        return;
    }
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
    // REPLACE_EXISTING lets a root left over from an earlier run be replaced instead of failing.
    // root_ receives the stored context that the destructor later deletes.
    if (store == nullptr ||
        !CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(root.data()),
                                          static_cast<DWORD>(root.size()), CERT_STORE_ADD_REPLACE_EXISTING, &root_)) {
        ADD_FAILURE() << "the test root could not be trusted";
    }
    if (store != nullptr) {
        CertCloseStore(store, 0);
    }
}

TrustedTestRoot::~TrustedTestRoot() {
    // If adding failed, root_ stays null, so IsTrusted is false and nothing is removed here.
    if (root_ != nullptr) {
        CertDeleteCertificateFromStore(root_);
    }
}

SystemToolStandIns::SystemToolStandIns() {
    wchar_t folder[MAX_PATH] = L"";
    SHGetSpecialFolderPathW(nullptr, folder, CSIDL_SYSTEM, FALSE);
    system_ = folder;
    for (const wchar_t* tool : kTools) {
        const std::wstring path = system_ + L"\\" + tool;
        // The original is moved aside under a .velostra-saved name, replacing one left by an
        // earlier run, and the test program is then copied over it. The destructor moves the
        // original back.
        MoveFileExW(path.c_str(), (path + L".velostra-saved").c_str(), MOVEFILE_REPLACE_EXISTING);
        EXPECT_TRUE(CopyFileW((TestProgramDir() + L"\\system-tool-standin.exe").c_str(), path.c_str(), FALSE));
    }
}

SystemToolStandIns::~SystemToolStandIns() {
    // This must come first, because deleting an executable that is still running fails and the
    // original could then not be moved back.
    EXPECT_TRUE(StopRemoteAssistance()) << "a running msra.exe stand-in blocks its removal";
    SetEnvironmentVariableW(L"VELOSTRA_STANDIN_DIR", nullptr);
    for (const wchar_t* tool : kTools) {
        const std::wstring path = system_ + L"\\" + tool;
        DeleteFileW(path.c_str());
        MoveFileExW((path + L".velostra-saved").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

// Processes started after this inherit the variable, which is how the replacement programs find
// this folder.
void SystemToolStandIns::Reset(const std::wstring& name) {
    control_ = ScratchDir(name);
    SetEnvironmentVariableW(L"VELOSTRA_STANDIN_DIR", control_.c_str());
}

void SystemToolStandIns::Steer(const wchar_t* file) const {
    std::ofstream((control_ + L"\\" + file).c_str()) << "x";
}

std::string SystemToolStandIns::Calls() const {
    return ReadAll(control_ + L"\\calls.txt");
}

bool SystemToolStandIns::StopRemoteAssistance(DWORD timeoutMilliseconds) const {
    const std::vector<DWORD> ids = RunningProcesses(L"msra.exe");
    if (ids.empty()) {
        return true;
    }
    const std::wstring stop = control_ + L"\\msra-stop";
    std::ofstream(stop.c_str()) << "x";
    // One deadline covers all processes. With 10000 ms and a first wait of 7000 ms, the second
    // process gets at most 3000 ms, and any process after the deadline gets 0.
    const ULONGLONG end = GetTickCount64() + timeoutMilliseconds;
    for (DWORD id : ids) {
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
        if (process != nullptr) {
            const ULONGLONG now = GetTickCount64();
            WaitForSingleObject(process, now < end ? static_cast<DWORD>(end - now) : 0);
            CloseHandle(process);
        }
    }
    // A fresh snapshot decides the result, so a process that could not be opened still counts. On
    // false the stop file stays in place.
    if (!RunningProcesses(L"msra.exe").empty()) {
        return false;
    }
    // A later msra.exe of the same test runs again until it is stopped.
    DeleteFileW(stop.c_str());
    return true;
}

}  // namespace velostra::test
