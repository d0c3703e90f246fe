#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ErrorLogTail.h"
#include "LoopbackHttpListener.h"
#include "LoopbackSocket.h"
#include "TestPaths.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/ErrorLog.h"
#include "foundation/UniqueHandle.h"
#include "foundation/VelostraProfile.h"
#include "processor/UsageStatistics.h"

namespace velostra::ui::processor {
namespace {

using Items = UsageStatistics::Items;

// Puts the "program" into a scratch folder with its own Velostra.ini.
class UsageStatisticsTest : public testing::Test {
protected:
    void UseSettings(const wchar_t* stats) {
        const std::wstring folder = test::ScratchDir(L"processor-stats");
        const std::wstring ini = folder + L"\\Velostra.ini";
        if (stats != nullptr) {
            ::WritePrivateProfileStringW(L"Velostra", L"Stats", stats, ini.c_str());
        }
        ::WritePrivateProfileStringW(L"Velostra", L"Version", L"4.1.2.3", ini.c_str());
        ::WritePrivateProfileStringW(L"Velostra", L"Locale", L"ja", ini.c_str());
        VelostraProfile::SetProgramFileName(folder + L"\\Velostra.exe");
    }
    void TearDown() override { VelostraProfile::SetProgramFileName(L""); }

    static std::wstring Endpoint(int port) {
        return L"http://127.0.0.1:" + std::to_wstring(port) + L"/velostra/api?op=SendStats&v=20160503";
    }
};

TEST_F(UsageStatisticsTest, ItemNamesFollowTheConfigurationsItemsAndAdapters) {
    Items items;
    items.networkDatabase = true;
    items.networkInterface = true;
    items.interfaceTypes = {2, 1, 0, 2, 4, 3};
    items.hasRasEntries = true;
    items.printer = true;
    items.desktop = true;
    items.execution = true;
    items.pluginIds = {L"Tanglemoor.Registry", L"Tanglemoor.Sound"};
    EXPECT_EQ(UsageStatistics::ItemNames(items),
              (std::vector<std::wstring>{L"NetworkDatabase", L"NetworkInterface", L"NetworkInterface.WiFi",
                                         L"NetworkInterface.Ethernet", L"NetworkInterface.WiFi",
                                         L"NetworkInterface.MobileBroadband", L"NetworkInterface.Ras", L"Printer",
                                         L"Desktop", L"Execution", L"Tanglemoor.Registry", L"Tanglemoor.Sound"}));

    Items others;
    others.domain = others.sharedResource = others.internetOption = others.networkRedirection = true;
    others.interfaceTypes = {1};  // no network item: its adapters are not named
    EXPECT_EQ(UsageStatistics::ItemNames(others),
              (std::vector<std::wstring>{L"Domain", L"SharedResource", L"InternetOption", L"NetworkRedirection"}));
}

TEST_F(UsageStatisticsTest, NothingIsComputedOrSentUnlessStatsIsExactlyOne) {
    for (const wchar_t* stats : {static_cast<const wchar_t*>(nullptr), L"0", L"11", L"yes"}) {
        UseSettings(stats);
        test::LoopbackHttpListener listener(300);
        UsageStatistics statistics(Endpoint(listener.GetPort()));
        EXPECT_FALSE(statistics.IsEnabled());
        statistics.SetTrigger(1);
        Items items;
        items.desktop = true;
        statistics.SetItems(items);
        EXPECT_TRUE(statistics.GetItemNames().empty());
        statistics.Send();
        EXPECT_EQ(listener.Wait(), "") << (stats ? "set" : "absent");
    }
}

TEST_F(UsageStatisticsTest, AnAgentStartPostsTheTagItemsAndTrigger) {
    UseSettings(L"1");
    test::LoopbackHttpListener listener(10000);
    UsageStatistics statistics(Endpoint(listener.GetPort()));
    ASSERT_TRUE(statistics.IsEnabled());
    ASSERT_EQ(statistics.GetLastError(), 0u);
    statistics.SetTrigger(1);
    Items items;
    items.networkDatabase = true;
    items.networkInterface = true;
    items.interfaceTypes = {1};
    items.desktop = true;
    statistics.SetItems(items);
    statistics.Send();
    const std::string request = listener.Wait();

    ASSERT_EQ(request.rfind("POST /velostra/api?op=SendStats&v=20160503 HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nUser-Agent: Velostra 4.1.2.3 (ja)\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << request;
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    EXPECT_TRUE(std::regex_match(
        body, std::regex("tag=[0-9A-F]{32}&workers=NetworkDatabase,NetworkInterface,NetworkInterface.Ethernet,"
                         "Desktop,&trigger=1")))
        << body;

    // The tag names the account the same way every time.
    UsageStatistics again(Endpoint(listener.GetPort()));
    again.SetTrigger(1);
    again.SetItems(items);
    const std::wstring againBody = again.BuildBody();
    EXPECT_EQ(body, std::string(againBody.begin(), againBody.end()));
}

// Sends on a thread of its own, as the program's main thread would, and
// gives the send limit ms: false when it had not returned by then (the
// thread is still joined). threw: something left Send.
bool SendReturnsWithin(const UsageStatistics& statistics, DWORD limit, bool& threw) {
    UniqueKernelHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    threw = false;
    std::thread sender([&] {
        ComApartmentGuard com;
        com.Initialize(COINIT_APARTMENTTHREADED);
        try {
            statistics.Send();
        } catch (...) {
            threw = true;
        }
        ::SetEvent(done.get());
    });
    const bool returned = ::WaitForSingleObject(done.get(), limit) == WAIT_OBJECT_0;
    sender.join();
    return returned;
}

// A server that refuses the connection and one that never answers it: each
// send ends by itself within the request's own time limits, throws nothing
// and leaves no trace in the error log.
TEST_F(UsageStatisticsTest, AnUnreachableOrSilentServerEndsTheSendQuietly) {
    UseSettings(L"1");
    int closedPort = 0;
    {
        // A port that was just free and is closed again: nobody listens.
        test::LoopbackHttpListener closed(0);
        closedPort = closed.GetPort();
    }
    test::UnansweredLoopbackListener silent;
    // Name resolution, connect, send and receive at most, and as much again
    // for a slow test machine; far below the platform's own defaults (60 s
    // for the connect alone).
    constexpr DWORD kLimit = 2 * (2000 + 2000 + 4000 + 2000);

    test::ErrorLogTail log;
    for (const int port : {closedPort, silent.GetPort()}) {
        UsageStatistics statistics(Endpoint(port));
        ASSERT_TRUE(statistics.IsEnabled());
        ASSERT_EQ(statistics.GetLastError(), 0u);
        statistics.SetTrigger(1);
        bool threw = true;
        EXPECT_TRUE(SendReturnsWithin(statistics, kLimit, threw)) << (port == closedPort ? "refused" : "silent");
        EXPECT_FALSE(threw) << (port == closedPort ? "refused" : "silent");
    }
    // A line of the test's own closes the tail: seeing it proves the tail
    // watches the file this process logs to.
    ErrorLog::WriteMessage(L"UsageStatisticsTest: the sends are over.");
    const std::wstring logged = log.NewText();
    EXPECT_EQ(log.Entries(), std::vector<std::wstring>{L"UsageStatisticsTest: the sends are over."})
        << std::string(logged.begin(), logged.end());
}

TEST(UsageStatisticsEndpoint, KeepsTheReportPathAndQuery) {
    const std::wstring endpoint = UsageStatistics::DefaultEndpoint();
    EXPECT_EQ(endpoint.rfind(L"https://", 0), 0u) << endpoint;
    const std::wstring tail = L"/velostra/api?op=SendStats&v=20160503";
    ASSERT_GT(endpoint.size(), tail.size());
    EXPECT_EQ(endpoint.substr(endpoint.size() - tail.size()), tail);
}

}  // namespace
}  // namespace velostra::ui::processor
