/*
 * Runs NetworkInterfaceWorker against the machine's real interface tables after RegistryScratch
 * writes a bind entry, a DNS server and a NetBIOS option for every listed interface. It then loads
 * each interface and checks that its state matches its table row and the registry values written.
 * The inner block ends the scratch, which undoes the registry changes, and the worker before COM
 * is uninitialised.
 */
#include <winsock2.h>
#include <gtest/gtest.h>

#include <objbase.h>

#include "RegistryScratch.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "foundation/Guid.h"

using namespace velostra;
using namespace velostra::core;
using velostra::test::RegistryScratch;

namespace {

// Ends in a backslash, so service names append directly.
const std::wstring kServices = L"SYSTEM\\CurrentControlSet\\Services\\";

// The system's own tables, read for real: every adapter the system lists is
// bound (as Windows records it) and carries a DNS server and a NetBIOS option.
TEST(SystemTablesSmokeTest, ReadsTheRealAdapters) {
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        RegistryScratch registry;
        NetworkInterfaceWorker worker;
        const MIB_IF_TABLE2* table = worker.GetMibInterfaces(true);
        ASSERT_NE(nullptr, table);
        // Every status query reads the table afresh: keep our own copy of the rows.
        std::vector<MIB_IF_ROW2> rows(table->Table, table->Table + table->NumEntries);
        // The loop below pairs rows[i] with GetSystemInterfaces()[i], which needs both lists to be
        // the same length and in the same order; the index check there confirms the order.
        ASSERT_EQ(rows.size(), worker.GetSystemInterfaces().size());
        ASSERT_FALSE(rows.empty());
        ASSERT_NE(nullptr, worker.GetSystemAddresses(true));
        worker.GetSystemRoutingTable(true);

        for (const InterfaceIdentity& identity : worker.GetSystemInterfaces()) {
            registry.AppendMultiString(kServices + L"Tcpip\\Linkage", L"Bind", L"\\Device\\" + identity.GetId());
            registry.SetString(kServices + L"Tcpip\\Parameters\\interfaces\\" + identity.GetId(), L"NameServer",
                               L"10.0.0.1");
            registry.SetDword(kServices + L"NetBT\\Parameters\\Interfaces\\Tcpip_" + identity.GetId(),
                              L"NetbiosOptions", 0);
        }
        int withIPv4 = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const InterfaceIdentity& identity = worker.GetSystemInterfaces()[i];
            SCOPED_TRACE(std::string(identity.GetName().begin(), identity.GetName().end()));
            EXPECT_EQ(static_cast<int>(rows[i].InterfaceIndex), identity.GetIndex());
            Interface* iface = worker.AddInterface(identity.GetId());
            ASSERT_NE(nullptr, iface);
            iface->LoadSystemConfiguration();
            // Interfaces that are administratively down must load as disabled and are not checked
            // further.
            if (rows[i].AdminStatus != NET_IF_ADMIN_STATUS_UP) {
                EXPECT_FALSE(iface->GetEnabled());
                continue;
            }
            EXPECT_TRUE(iface->GetEnabled());
            // The NetbiosOptions value 0 written above is expected to load as ENABLE_VIA_DHCP.
            EXPECT_EQ(L"ENABLE_VIA_DHCP", iface->GetTcpipNetbiosOption());
            if (iface->GetIPv4() == nullptr) {
                continue;  // an interface without IPv4 (Wine lists some)
            }
            ++withIPv4;
            // The only DNS server expected is the NameServer value written for this interface.
            EXPECT_EQ((std::vector<AddressEntry>{AddressEntry(L"10.0.0.1")}), iface->GetIPv4()->dnsServers);
            const std::wstring& level = iface->GetIPv4()->connectivity;
            EXPECT_TRUE(level == L"INTERNET" || level == L"LOCALNET" || level == L"SUBNET");
        }
        // At least one enabled interface must have IPv4, or the DNS and connectivity checks above
        // would never have run.
        EXPECT_GT(withIPv4, 0);
        // Indexes as text find the same adapters.
        std::wstring index = std::to_wstring(worker.GetSystemInterfaces()[0].GetIndex());
        Interface* byIndex = worker.AddInterface(index);
        ASSERT_NE(nullptr, byIndex);
        EXPECT_EQ(worker.GetSystemInterfaces()[0].GetId(), byIndex->GetId());
    }
    ::CoUninitialize();
}

}  // namespace
