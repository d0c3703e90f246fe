#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <ole2.h>

#include <functional>
#include <string>
#include <thread>

#include "TestPaths.h"
#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"
#include "platform/app/ProgramStartup.h"

namespace velostra::app {
namespace {

// Runs on a thread of its own, so the apartment it sees is only the test's.
void OnFreshThread(const std::function<void()>& body) { std::thread(body).join(); }

class AnswerComSecurity : public ComSecurity {
public:
    explicit AnswerComSecurity(HRESULT answer) : answer_(answer) {}
    HRESULT Initialize() override {
        ++calls;
        return answer_;
    }
    int calls = 0;

private:
    HRESULT answer_;
};

TEST(ProgramStartupTest, WhatTheStartUpEnteredIsLeftWhenItGoes) {
    OnFreshThread([] {
        {
            ProgramStartup startup;
            EXPECT_EQ(S_OK, startup.EnterApartment());
            EXPECT_EQ(S_OK, startup.EnterOle());
            EXPECT_EQ(0, startup.StartGdiplus());
            EXPECT_TRUE(startup.InitCommonControls());
            // Asked again, nothing is entered twice.
            EXPECT_EQ(S_FALSE, startup.EnterOle());
            EXPECT_EQ(0, startup.StartGdiplus());
            // Inside, the thread is a single-threaded apartment.
            EXPECT_EQ(RPC_E_CHANGED_MODE, ::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        }
        // Balanced: the thread is free to pick another model, and OLE starts afresh.
        EXPECT_EQ(S_OK, ::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        ::CoUninitialize();
        EXPECT_EQ(S_OK, ::OleInitialize(nullptr));
        ::OleUninitialize();
    });
}

TEST(ProgramStartupTest, AnApartmentTheThreadAlreadyHasIsReportedAndStillBalanced) {
    OnFreshThread([] {
        ASSERT_EQ(S_OK, ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        {
            ProgramStartup startup;
            // Not S_OK: the programs treat this as a failed start-up.
            EXPECT_EQ(S_FALSE, startup.EnterApartment());
        }
        // The thread's own apartment is still there ...
        EXPECT_EQ(RPC_E_CHANGED_MODE, ::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        ::CoUninitialize();
        // ... and gone with its own count.
        EXPECT_EQ(S_OK, ::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        ::CoUninitialize();
    });
}

TEST(ProgramStartupTest, ComSecurityGoesThroughTheSeam) {
    // What Windows answers to a second call in one process (Wine answers S_OK).
    AnswerComSecurity tooLate(RPC_E_TOO_LATE);
    ProgramStartup startup(tooLate);
    EXPECT_EQ(RPC_E_TOO_LATE, startup.SetComSecurity());
    EXPECT_EQ(1, tooLate.calls);
}

// A program folder of its own holding satellite libraries for the empty
// Locale (the name an unchecked start-up would build) and for "de".
class SatelliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = test::ScratchDir(L"app-satellite");
        VelostraProfile::SetProgramFileName(folder_ + L"\\Startup.exe");
        const std::wstring satellite = test::TestProgramDir() + L"\\foundation_test_satellite.dll";
        for (const wchar_t* name : {L"\\Startup_.dll", L"\\Startup_de.dll"}) {
            ASSERT_TRUE(::CopyFileW(satellite.c_str(), (folder_ + name).c_str(), FALSE));
        }
    }
    void TearDown() override {
        SetResourceModule(nullptr);
        VelostraProfile::SetProgramFileName(std::wstring());
    }

    std::wstring folder_;
};

TEST_F(SatelliteTest, OnlyAValidLocaleWithALibraryLoadsOne) {
    struct Case {
        const wchar_t* locale;
        bool loads;
    };
    const Case cases[] = {
        {L"", false},          // no Locale
        {L"..\\de", false},    // not a language tag
        {L"de", true},         // installed
        {L"fr", false},        // not installed
    };
    for (const Case& c : cases) {
        SetResourceModule(nullptr);
        ASSERT_TRUE(::WritePrivateProfileStringW(L"Velostra", L"Locale", c.locale, (folder_ + L"\\Velostra.ini").c_str()));
        ProgramStartup startup;
        EXPECT_EQ(c.loads, startup.LoadSatelliteLibrary()) << c.locale;
        EXPECT_EQ(c.loads ? L"satellite text" : L"", LoadResourceString(101)) << c.locale;
        EXPECT_EQ(c.loads, GetResourceModule() != ::GetModuleHandleW(nullptr)) << c.locale;
    }
}

TEST(ResourceModuleTest, WithoutASatelliteItIsTheProgramItself) {
    SetResourceModule(nullptr);
    EXPECT_EQ(::GetModuleHandleW(nullptr), GetResourceModule());
}

TEST(RunGuardedTest, EachFamilyReachesTheHandlerWithItsText) {
    struct Case {
        const char* name;
        std::function<int()> body;
        TopLevelFailure::Kind kind;
        std::wstring logLine;
    };
    const std::wstring comText = _com_error(E_ACCESSDENIED).ErrorMessage();
    const Case cases[] = {
        {"velostra", [] () -> int { throw NotFoundException(L"Loader::Load", L"C:\\c\\config.xml"); },
         TopLevelFailure::Kind::VelostraException,
         L"App::Init: Exception occured. [" +
             NotFoundException(L"Loader::Load", L"C:\\c\\config.xml").GetMessageText() + L"]"},
        {"com", [] () -> int { _com_issue_error(E_ACCESSDENIED); return 0; }, TopLevelFailure::Kind::ComError,
         L"App::Init: Exception occured. [" + comText + L"]"},
        {"other", [] () -> int { throw 42; }, TopLevelFailure::Kind::Other, L"App::Init: unexpected exception."},
    };
    for (const Case& c : cases) {
        TopLevelFailure seen;
        const int result = RunGuarded(c.body, [&](const TopLevelFailure& failure) {
            seen = failure;
            return -1;
        });
        EXPECT_EQ(-1, result) << c.name;
        EXPECT_EQ(c.kind, seen.kind) << c.name;
        EXPECT_EQ(c.logLine, seen.LogLine(L"App::Init")) << c.name;
    }
}

TEST(RunGuardedTest, TheBodysResultWithoutAFailureAndAPassedOnError) {
    EXPECT_EQ(7, RunGuarded([] { return 7; }, [](const TopLevelFailure&) { return -1; }));
    // A program that must end on anything unknown passes it on from the handler.
    bool handled = false;
    EXPECT_THROW(RunGuarded([]() -> int { throw 42; },
                            [&](const TopLevelFailure&) -> int {
                                handled = true;
                                throw;
                            }),
                 int);
    EXPECT_TRUE(handled);
}

TEST(RunGuardedTest, AComErrorKeepsItsDescription) {
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(S_OK, ::CreateErrorInfo(&create));
    create->SetDescription(const_cast<LPOLESTR>(L"the server said no"));
    IErrorInfo* info = nullptr;
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    create->Release();
    TopLevelFailure seen;
    RunGuarded([&] { throw _com_error(E_FAIL, info); }, [&](const TopLevelFailure& failure) { seen = failure; });
    EXPECT_EQ(L"the server said no", seen.description);
}

}  // namespace
}  // namespace velostra::app
