/*
 * Tests that PrinterWorker reads the current default printer through OnGetSystemConfiguration and
 * sets one through SetDefaultPrinter followed by OnSetSystemConfiguration, with all state kept in
 * HKEY_CURRENT_USER. The fixture writes two printer entries into the Devices key. Its
 * SavedRegistryValue members put back the Device value, the legacy mode value and both entries
 * when each test ends. CurrentDefault reads the result back through a separate worker. LegacyMode
 * and SetLegacyMode read and write the DWORD that decides whether Windows picks the default
 * printer itself.
 */
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "SavedState.h"
#include "core/workers/PrinterWorker.h"
#include "core/workers/WindowsVersion.h"
#include "foundation/Exception.h"

using velostra::core::PrinterWorker;
using velostra::test::ReadRegistryValue;
using velostra::test::SavedRegistryValue;

namespace {

// Devices maps each printer name to its port text, and Windows holds the Device and
// LegacyDefaultPrinterMode values the worker reads and writes.
const wchar_t kDevices[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
const wchar_t kWindows[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
const wchar_t kPrinterA[] = L"Velostra Test Printer A";
const wchar_t kPrinterB[] = L"Velostra Test Printer B";

// A fresh worker is used so the answer comes from the registry, not from a worker that was just
// given a printer to set.
std::wstring CurrentDefault() {
    PrinterWorker worker;
    worker.OnGetSystemConfiguration();
    return worker.GetDefaultPrinter();
}

// Returns nullopt both when the value is absent and when its data is not exactly four bytes, so a
// wrongly typed value reads as absent.
std::optional<DWORD> LegacyMode() {
    const auto value = ReadRegistryValue(HKEY_CURRENT_USER, kWindows, L"LegacyDefaultPrinterMode");
    if (!value || value->bytes.size() != sizeof(DWORD)) {
        return std::nullopt;
    }
    return *reinterpret_cast<const DWORD*>(value->bytes.data());
}

// nullopt deletes the value, which lets a case start from "setting absent" rather than from any
// DWORD.
void SetLegacyMode(std::optional<DWORD> mode) {
    if (mode) {
        velostra::test::WriteRegistryValue(HKEY_CURRENT_USER, kWindows, L"LegacyDefaultPrinterMode", REG_DWORD,
                                           &*mode, sizeof(DWORD));
    } else {
        velostra::test::DeleteRegistryValue(HKEY_CURRENT_USER, kWindows, L"LegacyDefaultPrinterMode");
    }
}

// The prefix lists printers in the user's device list; two test printers are
// added there and the default printer and mode are put back afterwards.
class PrinterWorkerTest : public testing::Test {
protected:
    // The SavedRegistryValue members are constructed before SetUp runs, so they record the state
    // from before these writes, and their destructors undo the writes after the test.
    void SetUp() override {
        for (const wchar_t* printer : {kPrinterA, kPrinterB}) {
            velostra::test::WriteRegistryText(HKEY_CURRENT_USER, kDevices, printer, L"winspool,FILE:");
        }
    }

    SavedRegistryValue device{HKEY_CURRENT_USER, kWindows, L"Device"};
    SavedRegistryValue legacyMode{HKEY_CURRENT_USER, kWindows, L"LegacyDefaultPrinterMode"};
    SavedRegistryValue printerA{HKEY_CURRENT_USER, kDevices, kPrinterA};
    SavedRegistryValue printerB{HKEY_CURRENT_USER, kDevices, kPrinterB};
};

TEST_F(PrinterWorkerTest, RestoredPrinterBecomesTheDefaultAndIsCapturedBack) {
    // Going back to A after B checks that a restore switches an existing default, not only that a
    // first one can be set.
    for (const wchar_t* printer : {kPrinterA, kPrinterB, kPrinterA}) {
        SCOPED_TRACE(testing::Message() << "printer " << printer);
        PrinterWorker worker;
        worker.SetDefaultPrinter(printer);
        worker.OnSetSystemConfiguration();
        EXPECT_EQ(printer, CurrentDefault());
    }
    // Setting the default printer is a per-user registry change, so the worker must not ask for
    // elevation.
    EXPECT_FALSE(PrinterWorker().RequireAdministrator());
}

// Setting A first means the final check can show that the failed restore left A in place.
TEST_F(PrinterWorkerTest, UnknownPrinterFailsAsNotFoundAndKeepsTheDefault) {
    PrinterWorker known;
    known.SetDefaultPrinter(kPrinterA);
    known.OnSetSystemConfiguration();

    PrinterWorker unknown;
    unknown.SetDefaultPrinter(L"Velostra No Such Printer");
    try {
        unknown.OnSetSystemConfiguration();
        ADD_FAILURE() << "an unknown printer became the default";
    } catch (const velostra::NotFoundException& e) {
        EXPECT_EQ(L"Velostra No Such Printer", e.GetTarget());
        // find returns 0 only when the message begins with the method prefix.
        EXPECT_EQ(0u, e.GetMessageText().find(L"PrinterWorker::OnSetSystemConfiguration: "));
    }
    EXPECT_EQ(kPrinterA, CurrentDefault());
}

// The worker starts holding "stale" to prove that a capture with no Device value overwrites it
// with empty. Restoring empty then sets no printer and leaves legacy mode at 0, although a
// nonempty restore would set it to 1.
TEST_F(PrinterWorkerTest, NoDefaultPrinterCapturesEmptyAndEmptyRestoresNothing) {
    velostra::test::DeleteRegistryValue(HKEY_CURRENT_USER, kWindows, L"Device");
    PrinterWorker worker;
    worker.SetDefaultPrinter(L"stale");
    worker.OnGetSystemConfiguration();
    EXPECT_EQ(L"", worker.GetDefaultPrinter());

    SetLegacyMode(0);
    worker.OnSetSystemConfiguration();
    EXPECT_EQ(L"", CurrentDefault());
    EXPECT_EQ(std::optional<DWORD>(0), LegacyMode());
}

// From Windows 10 on a restore turns off Windows' own choice of the default
// printer, but only where the user has that setting at all.
TEST_F(PrinterWorkerTest, LegacyModeIsTurnedOnOnlyWhereTheSettingExists) {
    // The expected results assume exactly Windows 10.0.0, so a newer build or major version must
    // compare as lower.
    ASSERT_TRUE(velostra::core::IsWindowsVersionOrGreater(10, 0, 0)) << "the prefix should report Windows 10";
    EXPECT_FALSE(velostra::core::IsWindowsVersionOrGreater(10, 0, 1));
    EXPECT_FALSE(velostra::core::IsWindowsVersionOrGreater(11, 0, 0));
    // legacyBefore is what IsLegacyDefaultPrinterMode reports for the value before the restore,
    // and after is the value the restore leaves. An absent value counts as legacy and stays
    // absent; 0 and 2 both count as off and become 1; 1 stays 1.
    const struct {
        std::optional<DWORD> before;
        bool legacyBefore;
        std::optional<DWORD> after;
    } cases[] = {
        {std::nullopt, true, std::nullopt},
        {0, false, 1},
        {1, true, 1},
        {2, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value before " << (c.before ? std::to_string(*c.before) : "absent"));
        SetLegacyMode(c.before);
        EXPECT_EQ(c.legacyBefore, PrinterWorker::IsLegacyDefaultPrinterMode());
        PrinterWorker worker;
        worker.SetDefaultPrinter(kPrinterB);
        worker.OnSetSystemConfiguration();
        EXPECT_EQ(c.after, LegacyMode());
        EXPECT_EQ(kPrinterB, CurrentDefault());
    }
    // The expected path spells SOFTWARE in capitals, unlike the kWindows constant; registry key
    // names compare without case, so both name the same key.
    EXPECT_EQ(L"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows",
              PrinterWorker::GetWindowsKeyPath());
    EXPECT_EQ(L"LegacyDefaultPrinterMode", PrinterWorker::GetLegacyDefaultPrinterModeName());
}

}  // namespace
