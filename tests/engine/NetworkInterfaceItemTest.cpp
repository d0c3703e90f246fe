// The network-interface item as a whole, over a PC described by the test
// (recorded netsh runs, fake system tables) and a stand-in Network List
// Manager that records which adapters it was asked about.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/network/NetworkScenario.h"
#include "engine/ConnectivityService.h"
#include "engine/NetworkInterfaceWorkerAdapter.h"
#include "foundation/RegistryKey.h"

namespace velostra {
namespace {

const wchar_t kTcpipParameters[] = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
const wchar_t kNetBTParameters[] = L"SYSTEM\\CurrentControlSet\\Services\\NetBT\\Parameters";

// Every connection is known and already on the Internet; the adapters asked
// about are noted.
class AskedService : public ui::ConnectivityService {
public:
    explicit AskedService(std::shared_ptr<std::vector<std::wstring>> asked) : asked_(std::move(asked)) {}
    HRESULT FindConnection(const core::Interface& networkInterface, GUID& connectionId) override {
        asked_->push_back(networkInterface.GetName());
        connectionId = GUID{static_cast<unsigned long>(asked_->size())};
        return S_OK;
    }
    HRESULT GetConnectivity(const GUID&, NLM_CONNECTIVITY& connectivity) override {
        connectivity = NLM_CONNECTIVITY_IPV4_INTERNET;
        return S_OK;
    }
    HRESULT Subscribe(INetworkConnectionEvents*) override { return S_OK; }
    void Unsubscribe() override {}

private:
    std::shared_ptr<std::vector<std::wstring>> asked_;
};

// The item's global part writes these; the scratch puts them back.
void KeepGlobalSettings(test::RegistryScratch& registry) {
    registry.SetString(kTcpipParameters, L"SearchList",
                       test::RegistryScratch::ReadString(kTcpipParameters, L"SearchList"));
    if (test::RegistryScratch::KeyExists(kNetBTParameters)) {
        for (const wchar_t* name : {L"EnableDns", L"EnableLMHosts", L"EnableProxy"}) {
            registry.SetDword(kNetBTParameters, name, test::RegistryScratch::ReadDword(kNetBTParameters, name));
        }
        registry.SetString(kNetBTParameters, L"ScopeId", test::RegistryScratch::ReadString(kNetBTParameters, L"ScopeId"));
    }
}

size_t FirstLineNaming(const std::vector<std::wstring>& lines, const std::wstring& adapter) {
    const std::wstring quoted = L"\"" + adapter + L"\"";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(quoted) != std::wstring::npos) {
            return i;
        }
    }
    return lines.size();
}

TEST(NetworkInterfaceItem, AdaptersToBeOffGoFirstAndOnlyThoseToBeOnAreWaitedFor) {
    struct Case {
        const char* what;
        bool disablingFails;
        int result;
    } cases[] = {
        {"every adapter applied", false, 1},
        {"the adapter to be off is gone; the other is still applied and waited for", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::NetworkScenario pc;
        KeepGlobalSettings(pc.registry);
        test::FakeAdapter& office = pc.AddAdapter(0x701, L"Office LAN", 21);
        pc.Bind(office);
        test::FakeAdapter& old = pc.AddAdapter(0x702, L"Old LAN", 22);
        pc.Bind(old);
        core::Interface& on = pc.Add(office);
        on.SetEnabled(true);
        on.EnableIPv4(true);
        on.GetIPv4()->dhcp = 1;
        on.GetIPv4()->connectivity = L"INTERNET";
        core::Interface& off = pc.Add(old);
        off.SetEnabled(false);
        if (c.disablingFails) {
            // Unplugged after the configuration was loaded.
            pc.tables->adapters.erase(std::find_if(pc.tables->adapters.begin(), pc.tables->adapters.end(),
                                                   [](const test::FakeAdapter& a) { return a.alias == L"Old LAN"; }));
        }
        auto asked = std::make_shared<std::vector<std::wstring>>();
        ui::NetworkInterfaceWorkerAdapter item(&pc.Worker(),
                                               [asked] { return std::make_unique<AskedService>(asked); });
        item.SetConnectivityTimeout(20000);

        EXPECT_EQ(item.SetSystemConfiguration(), c.result);

        const std::vector<std::wstring> lines = pc.runner->NetshArguments();
        ASSERT_LT(FirstLineNaming(lines, L"Office LAN"), lines.size());
        if (!c.disablingFails) {
            EXPECT_LT(FirstLineNaming(lines, L"Old LAN"), FirstLineNaming(lines, L"Office LAN"));
        }
        EXPECT_EQ(*asked, std::vector<std::wstring>{L"Office LAN"});
        const std::wstring report = item.GetReport()->GetRoot().GetXml();
        EXPECT_LT(report.find(L"name=\"Old LAN\""), report.find(L"name=\"Office LAN\""));
        const bool oldFailed = report.find(L"<Entity name=\"Old LAN\" reportType=\"error\">") != std::wstring::npos &&
                               report.find(L"value=\"Not found [Old LAN].\"") != std::wstring::npos;
        EXPECT_EQ(oldFailed, c.disablingFails) << std::string(report.begin(), report.end());
        EXPECT_NE(report.find(L"<Entity name=\"Office LAN\" reportType=\"information\""), std::wstring::npos);
    }
}

}  // namespace
}  // namespace velostra
