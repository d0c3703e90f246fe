#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "LoopbackHttpListener.h"
#include "TestPaths.h"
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

TEST_F(UsageStatisticsTest, AnUnreachableServerEndsQuietly) {
    UseSettings(L"1");
    int port = 0;
    {
        // A port that was just free and is closed again: nobody listens.
        test::LoopbackHttpListener closed(0);
        port = closed.GetPort();
    }
    UsageStatistics statistics(Endpoint(port));
    statistics.SetTrigger(0);
    statistics.Send();
    const std::wstring body = statistics.BuildBody();
    EXPECT_EQ(body.substr(body.size() - 10), L"&trigger=0");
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
