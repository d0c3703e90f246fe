/*
 * End-to-end tests that drive the real process runner against the netsh-recorder program rather
 * than a fake runner. The first fixture swaps the recorder in for the system netsh.exe, so that
 * SaveSystemConfiguration on scenario interfaces launches it. The recorder appends each command
 * line to a file, and the tests compare that file with the exact expected lines. The second
 * fixture starts the recorder directly and uses its environment switches to check large output,
 * timeouts, handle inheritance and a missing executable.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "NetworkScenario.h"
#include "TestPaths.h"
#include "core/network/ProcessRunner.h"
#include "foundation/Exception.h"

using namespace velostra;
using namespace velostra::core;
using velostra::test::FakeAdapter;
using velostra::test::FakeUnicast;
using velostra::test::NetworkScenario;
using Lines = std::vector<std::wstring>;

namespace {

// The recorder executable is expected beside the test program; both fixtures start it from this
// path.
std::wstring RecorderPath() { return test::TestProgramDir() + L"\\netsh-recorder.exe"; }

// Reads the whole file as bytes, then cuts it at each '\n' and converts every piece from UTF-8. A
// missing file gives an empty list, and text after the last '\n' is dropped. The recorder ends
// every line with '\n', so each recorded command yields exactly one entry.
Lines ReadLines(const std::wstring& path) {
    std::string bytes;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        char chunk[4096];
        for (size_t read; (read = fread(chunk, 1, sizeof(chunk), file)) > 0;) {
            bytes.append(chunk, read);
        }
        fclose(file);
    }
    Lines lines;
    for (size_t start = 0, end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = bytes.substr(start, end - start);
        // UTF-8 never needs more UTF-16 units than it has bytes, so the byte count is a large
        // enough buffer. It is then shrunk to the converted length; an empty line converts to 0
        // units and stays empty.
        std::wstring wide(line.size(), L'\0');
        wide.resize(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                                              wide.data(), static_cast<int>(wide.size()))));
        lines.push_back(wide);
    }
    return lines;
}

// Puts our recorder in place of the system's netsh.exe for one test, and the
// system's back afterwards.
class NetshRecorderTest : public ::testing::Test {
protected:
    // The test body runs only after all steps here succeed; a failed ASSERT stops SetUp before the
    // recorder is copied in or the environment is set.
    void SetUp() override {
        netsh_ = test::SystemFolder() + L"\\netsh.exe";
        saved_ = netsh_ + L".velostra-saved";
        // The real tool is kept under a suffixed name so that TearDown can move it back;
        // MOVEFILE_REPLACE_EXISTING overwrites a saved copy left from an earlier run.
        ASSERT_TRUE(::MoveFileExW(netsh_.c_str(), saved_.c_str(), MOVEFILE_REPLACE_EXISTING));
        ASSERT_TRUE(::CopyFileW(RecorderPath().c_str(), netsh_.c_str(), FALSE));
        record_ = test::ScratchDir(L"netsh-recorder") + L"\\commands.txt";
        ::SetEnvironmentVariableW(L"VELOSTRA_NETSH_RECORD", record_.c_str());
        // netsh reports "no default route" by failing: stop the deletions at once.
        ::SetEnvironmentVariableW(L"VELOSTRA_NETSH_FAIL", L"ipv6 delete route");
        pc.services.processes = nullptr;  // the real tool runner
    }

    // Undoes SetUp in reverse. It clears both variables, removes the recorder copy and moves the
    // saved tool back over netsh.exe.
    void TearDown() override {
        ::SetEnvironmentVariableW(L"VELOSTRA_NETSH_RECORD", nullptr);
        ::SetEnvironmentVariableW(L"VELOSTRA_NETSH_FAIL", nullptr);
        ::DeleteFileW(netsh_.c_str());
        ::MoveFileExW(saved_.c_str(), netsh_.c_str(), MOVEFILE_REPLACE_EXISTING);
    }

    Lines Recorded() const { return ReadLines(record_); }
    // Builds the line the recorder logs from GetCommandLineW: the quoted tool path, one space,
    // then the arguments. The expected strings therefore carry the runner's spacing verbatim,
    // including the double space after each verb.
    std::wstring Netsh(const std::wstring& arguments) const { return L"\"" + netsh_ + L"\" " + arguments; }

    NetworkScenario pc;
    std::wstring netsh_;
    std::wstring saved_;
    std::wstring record_;
};

// Three bound adapters cover three cases: DHCP, a down dual-stack adapter with static settings,
// and a disabled adapter. The first address, DNS server and route of each family use "set",
// "delete" or a static source; later ones use "add". The recorder still logs the failing IPv6
// route deletion before it returns 1. WINS servers go to the registry, not to netsh.
TEST_F(NetshRecorderTest, ToolReceivesTheExactCommandLines) {
    FakeAdapter& dhcp = pc.AddAdapter(0x600, L"Ethernet", 12);
    FakeAdapter& office = pc.AddAdapter(0x601, L"Office LAN", 13);
    // Starting from admin down makes saving an enabled interface issue the ENABLED command first.
    office.admin = NET_IF_ADMIN_STATUS_DOWN;
    office.ipv6 = true;
    // This preexisting link-local address is why an IPv6 "delete address" for fe80::5 precedes the
    // add.
    office.unicast = {{AF_INET6, L"fe80::5", 64, IpPrefixOriginWellKnown, 0xFFFFFFFF}};
    FakeAdapter& old = pc.AddAdapter(0x602, L"Wireless 2", 14);
    for (FakeAdapter* adapter : {&dhcp, &office, &old}) {
        pc.Bind(*adapter);
    }
    // The NetBT key for this adapter is where NameServerList is read back after saving.
    pc.registry.CreateKey(NetworkScenario::NetBTKey(office));

    Interface& first = pc.Add(dhcp);
    first.SetEnabled(true);
    first.EnableIPv4(true);
    first.GetIPv4()->dhcp = 1;

    Interface& second = pc.Add(office);
    second.SetEnabled(true);
    second.EnableIPv4(true);
    second.GetIPv4()->addresses = {{L"172.16.0.10", L"255.255.0.0"}, {L"172.16.0.11", L"255.255.255.0"}};
    second.GetIPv4()->gateways = {{L"172.16.0.1", L"", 5}, {L"172.16.0.2", L"", 50}};
    second.GetIPv4()->dnsServers = {AddressEntry(L"172.16.0.53"), AddressEntry(L"8.8.8.8")};
    second.GetWinsServers() = {AddressEntry(L"172.16.0.44")};
    second.EnableIPv6(true);
    second.GetIPv6()->addresses = {{L"2001:db8:1::10", L"64"}};
    second.GetIPv6()->gateways = {{L"2001:db8:1::1", L"", 100}};
    second.GetIPv6()->dnsServers = {AddressEntry(L"2001:db8:1::53"), AddressEntry(L"2001:db8:1::54")};

    Interface& third = pc.Add(old);
    // A disabled interface produces only the DISABLED command, with no address commands.
    third.SetEnabled(false);

    first.SaveSystemConfiguration();
    second.SaveSystemConfiguration();
    third.SaveSystemConfiguration();

    EXPECT_EQ((Lines{
                  Netsh(L"interface ipv4 set address  gateway=\"none\" name=\"Ethernet\" source=\"dhcp\""),
                  Netsh(L"interface ipv4 set dnsservers  name=\"Ethernet\" source=\"dhcp\" validate=\"no\""),
                  Netsh(L"interface set interface  admin=\"ENABLED\" name=\"Office LAN\""),
                  Netsh(L"interface ipv4 set address  address=\"172.16.0.10\" gateway=\"none\" mask=\"255.255.0.0\" "
                        L"name=\"Office LAN\" source=\"static\""),
                  Netsh(L"interface ipv4 add address  address=\"172.16.0.11\" mask=\"255.255.255.0\" "
                        L"name=\"Office LAN\""),
                  Netsh(L"interface ipv4 add route  interface=\"Office LAN\" metric=\"5\" nexthop=\"172.16.0.1\" "
                        L"prefix=\"0.0.0.0/0\" publish=\"yes\""),
                  Netsh(L"interface ipv4 add route  interface=\"Office LAN\" metric=\"50\" nexthop=\"172.16.0.2\" "
                        L"prefix=\"0.0.0.0/0\" publish=\"yes\""),
                  Netsh(L"interface ipv4 set dnsservers  address=\"172.16.0.53\" name=\"Office LAN\" "
                        L"source=\"static\" validate=\"no\""),
                  Netsh(L"interface ipv4 add dnsservers  address=\"8.8.8.8\" name=\"Office LAN\" validate=\"no\""),
                  Netsh(L"interface ipv6 delete address  address=\"fe80::5\" interface=\"Office LAN\""),
                  Netsh(L"interface ipv6 add address  address=\"2001:db8:1::10/64\" interface=\"Office LAN\""),
                  Netsh(L"interface ipv6 delete route  interface=\"Office LAN\" prefix=\"::0/0\""),
                  Netsh(L"interface ipv6 add route  interface=\"Office LAN\" metric=\"100\" "
                        L"nexthop=\"2001:db8:1::1\" prefix=\"::0/0\""),
                  Netsh(L"interface ipv6 set dnsservers  address=\"2001:db8:1::53\" name=\"Office LAN\" "
                        L"source=\"static\" validate=\"no\""),
                  Netsh(L"interface ipv6 add dnsservers  address=\"2001:db8:1::54\" name=\"Office LAN\" "
                        L"validate=\"no\""),
                  Netsh(L"interface set interface  admin=\"DISABLED\" name=\"Wireless 2\""),
              }),
              Recorded());
    EXPECT_EQ((Lines{L"172.16.0.44"}),
              test::RegistryScratch::ReadMultiString(NetworkScenario::NetBTKey(office), L"NameServerList"));
}

// With the version forced to 6.0, the DNS commands take the positional "dnsserver" form instead of
// keyword arguments. The address command keeps the keyword form. IPv6 DHCP still deletes the
// default route before setting DNS to dhcp.
TEST_F(NetshRecorderTest, Windows60FormsReachTheTool) {
    pc.services.readWindowsVersion = [](DWORD& major, DWORD& minor) {
        major = 6;
        minor = 0;
    };
    FakeAdapter& adapter = pc.AddAdapter(0x610, L"Local Area Connection", 4);
    pc.Bind(adapter);
    Interface& iface = pc.Add(adapter);
    iface.SetEnabled(true);
    iface.EnableIPv4(true);
    iface.GetIPv4()->addresses = {{L"192.168.0.2", L"255.255.255.0"}};
    iface.GetIPv4()->dnsServers = {AddressEntry(L"192.168.0.1"), AddressEntry(L"192.168.0.254")};
    iface.EnableIPv6(true);
    iface.GetIPv6()->dhcp = 1;
    iface.SaveSystemConfiguration();
    EXPECT_EQ((Lines{
                  Netsh(L"interface ipv4 set address  address=\"192.168.0.2\" gateway=\"none\" "
                        L"mask=\"255.255.255.0\" name=\"Local Area Connection\" source=\"static\""),
                  Netsh(L"interface ipv4 set dnsserver \"Local Area Connection\" static 192.168.0.1 "),
                  Netsh(L"interface ipv4 add dnsserver \"Local Area Connection\" 192.168.0.254 "),
                  Netsh(L"interface ipv6 delete route  interface=\"Local Area Connection\" prefix=\"::0/0\""),
                  Netsh(L"interface ipv6 set dnsserver \"Local Area Connection\" dhcp "),
              }),
              Recorded());
}

// Runs the recorder directly; the real netsh.exe is untouched, and no record file is set, so
// nothing is logged.
class ToolRunnerTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const wchar_t* name : {L"VELOSTRA_NETSH_FLOOD", L"VELOSTRA_NETSH_HANG", L"VELOSTRA_NETSH_PROBE"}) {
            ::SetEnvironmentVariableW(name, nullptr);
        }
    }

    // The arguments "interface show" play no part here; only the environment switches change what
    // the recorder does.
    ProcessOutcome RunRecorder(DWORD timeoutMs) {
        return ProcessRunner::System()->Run(L"\"" + RecorderPath() + L"\" interface show", timeoutMs);
    }
};

// The recorder writes 1,000,000 bytes in 65536-byte blocks. A runner that read the pipe only after
// exit would leave the child blocked on a full pipe, so a complete count with exit code 0 shows
// output is drained while the tool runs.
TEST_F(ToolRunnerTest, LargeOutputIsReadWhileTheToolRuns) {
    ::SetEnvironmentVariableW(L"VELOSTRA_NETSH_FLOOD", L"1000000");
    ProcessOutcome outcome = RunRecorder(60000);
    EXPECT_EQ(0u, outcome.exitCode);
    EXPECT_EQ(1000000u, outcome.output.size());
}

// The recorder writes 10 bytes, then sleeps forever. After the 300 ms limit the runner must end
// it, report 0xFFFFFFFF and keep the bytes already written.
TEST_F(ToolRunnerTest, ToolPastItsTimeLimitIsTerminated) {
    ::SetEnvironmentVariableW(L"VELOSTRA_NETSH_FLOOD", L"10");
    ::SetEnvironmentVariableW(L"VELOSTRA_NETSH_HANG", L"1");
    ProcessOutcome outcome = RunRecorder(300);
    EXPECT_EQ(0xFFFFFFFFu, outcome.exitCode);
    EXPECT_EQ("xxxxxxxxxx", outcome.output);
}

// The event handle is inheritable, and its value goes to the recorder in hex, which the recorder
// parses with base 16. GetHandleInformation succeeds in the child only if the handle was passed
// on.
TEST_F(ToolRunnerTest, ToolInheritsNoOtherHandle) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE event = ::CreateEventW(&inheritable, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);
    wchar_t value[32];
    swprintf(value, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(event)));
    ::SetEnvironmentVariableW(L"VELOSTRA_NETSH_PROBE", value);

    EXPECT_EQ("not inherited", RunRecorder(60000).output);

    // The probe itself sees a handle that a plain inheriting start passes on.
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    // Control case: a pipe and CreateProcessW with bInheritHandles TRUE hand the event to the
    // child, proving the probe reports "inherited" when it should.
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    STARTUPINFOW startup{sizeof(startup)};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    std::wstring commandLine = L"\"" + RecorderPath() + L"\"";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                 &process));
    ::CloseHandle(writeEnd);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // Zeroed and read up to size minus one, so the text stays NUL-terminated for EXPECT_STREQ.
    char text[64] = {};
    DWORD read = 0;
    ::ReadFile(readEnd, text, sizeof(text) - 1, &read, nullptr);
    EXPECT_STREQ("inherited", text);
    for (HANDLE h : {readEnd, process.hProcess, process.hThread, event}) {
        ::CloseHandle(h);
    }
}

// Run must throw NotFoundException rather than return an outcome, and the exception's target is
// the full command line passed in.
TEST_F(ToolRunnerTest, MissingToolIsNotFound) {
    std::wstring commandLine = L"\"" + test::TestProgramDir() + L"\\no-such-tool.exe\" x";
    try {
        ProcessRunner::System()->Run(commandLine, 1000);
        FAIL() << "no exception";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(commandLine, e.GetTarget());
    }
}

}  // namespace
