// Benchmark of the agent (not a test): the cost of one recognition over 1,
// 100 and 1000 saved configurations in agent.xml, on a PC whose adapters and
// neighbours are the test fakes, and the private memory of an agent process
// after its start and after 100 recognitions. scripts/bench-agent.sh runs it.
// The agent is the real VelostraAgent.exe of the program folder on the real
// (Wine) network, its recognitions asked for from its tray menu.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "AgentWindow.h"
#include "NetworkPcFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "core/config/AutoMappingDocument.h"
#include "foundation/DOMDocument.h"
#include "foundation/VelostraProfile.h"

using namespace velostra;
using velostra::test::NetworkPc;

namespace {

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string Narrow(const std::wstring& text) {
    std::string bytes(text.size() * 3 + 1, '\0');
    bytes.resize(::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                                       static_cast<int>(bytes.size()), nullptr, nullptr));
    return bytes;
}

std::wstring Mac(unsigned value) {
    wchar_t text[32];
    _snwprintf(text, 32, L"00:11:22:%02x:%02x:%02x", (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
    return text;
}

// agent.xml with count places as a capture records them: Ethernet and Wi-Fi
// with a gateway each, the cellular and spare adapters off, a VPN entry.
void WritePlaces(int count) {
    std::wstring xml = L"<VelostraAgent version=\"1.0\"><AutoMapping currentConfiguration=\"\">";
    for (int i = 0; i < count; ++i) {
        const std::wstring name = L"Place " + std::to_wstring(i);
        xml += L"<Configuration name=\"" + name + L"\"><NetworkInterface>"
               L"<Interface id=\"" + NetworkPc::Id(NetworkPc::kEthernet) + L"\" status=\"TRUE\"><IPv4><DefaultGateway>"
               L"<Gateway ipAddress=\"192.168.1.1\" macAddress=\"" + Mac(i) + L"\"/></DefaultGateway></IPv4>"
               L"<IPv6><DefaultGateway/></IPv6></Interface>"
               L"<Interface id=\"" + NetworkPc::Id(NetworkPc::kWiFi) + L"\" status=\"TRUE\"><WiFi ssid=\"Net " +
               std::to_wstring(i % 7) + L"\"/><IPv4><DefaultGateway><Gateway ipAddress=\"10.0.0.1\" macAddress=\"" +
               Mac(i + 1) + L"\"/></DefaultGateway></IPv4><IPv6><DefaultGateway/></IPv6></Interface>"
               L"<Interface id=\"" + NetworkPc::Id(NetworkPc::kCellular) + L"\" status=\"FALSE\"/>"
               L"<Interface id=\"" + NetworkPc::Id(NetworkPc::kSpare) + L"\" status=\"FALSE\"/>"
               L"<RasEntry name=\"VPN\" type=\"USER\" connect=\"FALSE\"/></NetworkInterface></Configuration>";
        const std::wstring folder = VelostraProfile::GetConfigRootPath(name);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        test::WriteBytes(VelostraProfile::GetConfigFilePath(name), "<Velostra version='1.2'/>");
    }
    xml += L"</AutoMapping></VelostraAgent>";
    test::WriteBytes(core::AutoMappingDocument::GetFilePath(), Narrow(xml));
}

void RemovePlaces(int count) {
    for (int i = 0; i < count; ++i) {
        const std::wstring name = L"Place " + std::to_wstring(i);
        ::DeleteFileW(VelostraProfile::GetConfigFilePath(name).c_str());
        ::RemoveDirectoryW(VelostraProfile::GetConfigRootPath(name).c_str());
    }
    ::DeleteFileW(core::AutoMappingDocument::GetFilePath().c_str());
}

SIZE_T PrivateBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    // Wine leaves PrivateUsage at zero; the page-file usage is the same
    // figure on Windows.
    return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

void SetCurrent(const std::wstring& name) {
    velostra::DOMDocument file;
    file.Load(core::AutoMappingDocument::GetFilePath());
    file.SelectSingleNode(L"//AutoMapping").SetAttribute(L"currentConfiguration", name);
    file.Save(core::AutoMappingDocument::GetFilePath());
}

std::wstring Label(HWND window) {
    wchar_t text[256] = L"";
    ::GetDlgItemTextW(window, 1000, text, 256);
    return text;
}

template <typename Condition>
bool WaitFor(ULONGLONG limitMs, Condition condition) {
    for (ULONGLONG end = ::GetTickCount64() + limitMs; ::GetTickCount64() < end; ::Sleep(5)) {
        if (condition()) {
            return true;
        }
    }
    return false;
}

// The real agent with 100 saved places in its agent.xml. A recognition ends
// with a refresh of the window's label, which shows the current
// configuration: renaming the current one before each recognition shows when
// it is over.
void AgentMemory() {
    const std::wstring agentPath = test::ProgramDir() + L"\\VelostraAgent.exe";
    VelostraProfile::SetProgramFileName(agentPath);
    WritePlaces(100);
    SetCurrent(L"Place 0");
    std::wstring command = L"\"" + agentPath + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("VelostraAgent.exe does not start (%lu)\n", ::GetLastError());
        return;
    }
    HWND window = nullptr;
    if (!WaitFor(60000, [&] { return (window = test::FindAgentWindow(process.dwProcessId)) != nullptr && Label(window) == L"Place 0"; })) {
        std::printf("the agent's window did not come up\n");
    } else {
        std::printf("agent private bytes after start: %.2f MB\n", PrivateBytes(process.hProcess) / 1048576.0);
        int done = 0;
        for (int round = 1; round <= 3; ++round) {
            const double start = NowMs();
            for (int i = 1; i <= 100; ++i) {
                const std::wstring name = L"Place " + std::to_wstring(i % 100);
                SetCurrent(name);
                // A command that comes while the last run is still ending is
                // refused: ask again until this run has shown its end.
                bool shown = false;
                for (int attempt = 0; attempt < 60 && !shown; ++attempt) {
                    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(32773, 0), 0);
                    shown = WaitFor(1000, [&] { return Label(window) == name; });
                }
                done += shown ? 1 : 0;
            }
            std::printf("agent private bytes after %d recognitions: %.2f MB (%.1f ms each)\n", done,
                        PrivateBytes(process.hProcess) / 1048576.0, (NowMs() - start) / 100);
        }
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(32771, 0), 0);
    }
    if (::WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    RemovePlaces(100);
}

}  // namespace

int wmain() {
    NetworkPc pc;
    pc.tables->rows = {{12, AF_INET, L"192.168.1.1"}, {13, AF_INET, L"10.0.0.1"}};
    pc.neighbors->macs = {{L"192.168.1.1", {0x00, 0x11, 0x22, 0x00, 0x00, 0x05}},
                          {L"10.0.0.1", {0x00, 0x11, 0x22, 0x00, 0x00, 0x09}}};
    pc.wlan->ssids = {{NetworkPc::Id(NetworkPc::kWiFi), "Net 3"}};
    pc.mbn->profiles = {{NetworkPc::Id(NetworkPc::kCellular), L""}};

    std::printf("recognition cost (fake PC: 4 adapters, 2 answering gateways)\n");
    std::printf("%14s %12s %12s %22s %s\n", "configurations", "first ms", "cached ms", "ms/extra configuration",
                "chosen");
    double single = 0;
    for (int count : {1, 100, 1000}) {
        WritePlaces(count);
        core::AutoMappingDocument document;
        double start = NowMs();
        std::wstring chosen = document.Recognize(pc.services);
        const double first = NowMs() - start;
        const int runs = 10;
        start = NowMs();
        for (int i = 0; i < runs; ++i) {
            chosen = document.Recognize(pc.services);
        }
        const double cached = (NowMs() - start) / runs;
        if (count == 1) {
            single = cached;
        }
        // The live network is read once per recognition, whatever the file
        // holds; what grows with the file is the rest.
        const double perConfiguration = count > 1 ? (cached - single) / (count - 1) : 0.0;
        std::printf("%14d %12.2f %12.2f %22.4f %s\n", count, first, cached, perConfiguration, Narrow(chosen).c_str());
    }

    AgentMemory();
    return 0;
}
