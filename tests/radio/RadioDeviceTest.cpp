// The radio library loaded the way the Wi-Fi code loads it (bound on first
// use from the program folder) and driven against the fake radio platform
// registered in the test prefix.
#include <gtest/gtest.h>

#include <string>

#include "foundation/UniqueHandle.h"
#include "foundation/VelostraProfile.h"
#include "radio/RadioDevice.h"
#include "tests/radio/FakeRadios.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace {

namespace Radios = ABI::Windows::Devices::Radios;
using velostra::UniqueRegKey;
using velostra::core::uwp::RadioDevice;
using velostra::core::uwp::RadioState;
using velostra::test::IFakeRadios;

// The registry key under HKEY_LOCAL_MACHINE where an activatable runtime class is looked up.
// Register writes it before each test and TearDown deletes the whole tree, so no registration
// outlives a test.
constexpr wchar_t kClassKey[] = L"Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\Windows.Devices.Radios.Radio";
// Answers are immediate here; only the time-out case waits for the limit.
constexpr DWORD kGenerousLimit = 10000;
// The result expected when no radio matches both the Wi-Fi kind and the name: ERROR_FILE_NOT_FOUND
// wrapped as an HRESULT.
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Counts matches that do not overlap, because each search resumes after the end of the previous
// match: "aaaa" holds "aa" twice, not three times.
size_t CountOccurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

class RadioDeviceTest : public testing::Test {
protected:
    // Runs once for the suite. The DLL directory points the loader at the program folder, so
    // RadioDevice's library binds from there on first use. The fake DLL is loaded directly, and
    // its exported GetFakeRadios gives the control interface. A failed ASSERT only returns from
    // this function, leaving fake_ null so that SetUp fails every test.
    static void SetUpTestSuite() {
        // The library lives in the program folder, not beside the tests.
        ::SetDllDirectoryW(velostra::test::ProgramDir().c_str());
        const std::wstring fakePath = velostra::test::TestProgramDir() + L"\\fake_radios.dll";
        HMODULE module = ::LoadLibraryW(fakePath.c_str());
        ASSERT_NE(nullptr, module) << "fake_radios.dll missing";
        auto get = reinterpret_cast<GetFakeRadiosFunction>(
            reinterpret_cast<void*>(::GetProcAddress(module, "GetFakeRadios")));
        ASSERT_NE(nullptr, get);
        fake_ = get();
    }

    // Each test starts from an empty fake with immediate answers and a freshly written class
    // registration, so radios and held answers from an earlier test cannot carry over.
    void SetUp() override {
        ASSERT_NE(nullptr, fake_);
        fake_->Reset();
        Register();
    }

    void TearDown() override { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey); }

    // What Windows records for an in-process runtime class.
    static void Register() {
        UniqueRegKey key;
        // Setting values is the only right Register needs on the key.
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClassKey, 0, nullptr, 0, KEY_SET_VALUE,
                                                   nullptr, key.put(), nullptr));
        // DllPath names the fake DLL, and its byte count includes the terminating null.
        const std::wstring path = velostra::test::TestProgramDir() + L"\\fake_radios.dll";
        ::RegSetValueExW(key.get(), L"DllPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                         static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        // ActivationType 0 marks the class as in-process, so activation loads DllPath into the
        // test process itself. That is where the object behind fake_ lives.
        DWORD inProcess = 0;
        ::RegSetValueExW(key.get(), L"ActivationType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&inProcess),
                         sizeof(inProcess));
    }

    // Set once per suite and shared by every test, including the parameterized suite built on this
    // fixture. The protected destructor of IFakeRadios means it is never deleted here.
    static IFakeRadios* fake_;
};

IFakeRadios* RadioDeviceTest::fake_ = nullptr;

// The name matches whole and without regard to case: all three spellings find "Wi-Fi" (Off) and
// never "Wi-Fi 2" (On), and "Wi-Fi 2" finds only itself.
TEST_F(RadioDeviceTest, ReadsTheStateOfTheWiFiRadioOfThatNameIgnoringCase) {
    fake_->AddRadio(L"Bluetooth", Radios::RadioKind_Bluetooth, Radios::RadioState_On);
    fake_->AddRadio(L"Wi-Fi", Radios::RadioKind_WiFi, Radios::RadioState_Off);
    fake_->AddRadio(L"Wi-Fi 2", Radios::RadioKind_WiFi, Radios::RadioState_On);

    for (const wchar_t* name : {L"Wi-Fi", L"WI-FI", L"wi-fi"}) {
        RadioDevice device(name, kGenerousLimit);
        RadioState state = Radios::RadioState_Unknown;
        EXPECT_EQ(S_OK, device.GetRadioState(state));
        EXPECT_EQ(Radios::RadioState_Off, state);
    }
    RadioDevice second(L"Wi-Fi 2", kGenerousLimit);
    RadioState state = Radios::RadioState_Unknown;
    EXPECT_EQ(S_OK, second.GetRadioState(state));
    EXPECT_EQ(Radios::RadioState_On, state);
    // A count of 0 means the library, its helper thread included, let go of every fake object it
    // took.
    EXPECT_EQ(0, fake_->WaitForRelease(kGenerousLimit)) << "every platform object is released";
}

// "Cellular" and "Bluetooth" exist by name but are not Wi-Fi radios, "Wi-F" is only a prefix, and
// "" matches nothing. The preset Disabled must survive each failed read.
TEST_F(RadioDeviceTest, RadiosOfOtherKindsOrNamesAreNotFoundAndLeaveTheStateAlone) {
    fake_->AddRadio(L"Cellular", Radios::RadioKind_MobileBroadband, Radios::RadioState_On);
    fake_->AddRadio(L"Bluetooth", Radios::RadioKind_Bluetooth, Radios::RadioState_On);
    fake_->AddRadio(L"Wi-Fi", Radios::RadioKind_WiFi, Radios::RadioState_On);

    for (const wchar_t* name : {L"Cellular", L"Bluetooth", L"Wi-Fi 3", L"Wi-F", L""}) {
        RadioDevice device(name, kGenerousLimit);
        RadioState state = Radios::RadioState_Disabled;
        EXPECT_EQ(kNotFound, device.GetRadioState(state)) << name;
        EXPECT_EQ(Radios::RadioState_Disabled, state);
        EXPECT_EQ(kNotFound, device.SetRadioState(Radios::RadioState_Off)) << name;
    }
    // No switch request reached the fake, so the not-found check comes before any switch. The
    // cellular radio keeps its state.
    EXPECT_EQ(0, fake_->SetStateCalls());
    EXPECT_EQ(Radios::RadioState_On, fake_->GetState(L"Cellular"));
}

TEST_F(RadioDeviceTest, SwitchesTheNamedRadioWhenAllowed) {
    fake_->AddRadio(L"Wi-Fi", Radios::RadioKind_WiFi, Radios::RadioState_On);
    // The device name is lowercase while the fake is queried by exact case, so the switch went to
    // the radio found without regard to case.
    RadioDevice device(L"wi-fi", kGenerousLimit);

    EXPECT_EQ(S_OK, device.SetRadioState(Radios::RadioState_Off));
    EXPECT_EQ(Radios::RadioState_Off, fake_->GetState(L"Wi-Fi"));
    EXPECT_EQ(S_OK, device.SetRadioState(Radios::RadioState_On));
    EXPECT_EQ(Radios::RadioState_On, fake_->GetState(L"Wi-Fi"));
    EXPECT_EQ(0, fake_->WaitForRelease(kGenerousLimit));
}

// One row of the table: what the fake's switch GetResults gives (platformResult, access) and the
// HRESULT SetRadioState must return.
struct SwitchAnswer {
    HRESULT platformResult;
    Radios::RadioAccessStatus access;
    HRESULT expected;
};

class RadioSwitchAnswer : public RadioDeviceTest, public testing::WithParamInterface<SwitchAnswer> {};

TEST_P(RadioSwitchAnswer, BecomesTheResultOfTheSwitch) {
    fake_->AddRadio(L"Wi-Fi", Radios::RadioKind_WiFi, Radios::RadioState_On);
    fake_->AnswerSwitch(GetParam().platformResult, GetParam().access);
    RadioDevice device(L"Wi-Fi", kGenerousLimit);
    EXPECT_EQ(GetParam().expected, device.SetRadioState(Radios::RadioState_Off));
    // Whatever the answer, exactly one switch request is made, with no retry.
    EXPECT_EQ(1, fake_->SetStateCalls());
}

// Allowed gives S_OK, and any other access status after a successful result gives E_ACCESSDENIED.
// RPC_S_CALLPENDING counts as success, and another failing result passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Answers, RadioSwitchAnswer, testing::Values(
    SwitchAnswer{S_OK, Radios::RadioAccessStatus_Allowed, S_OK},
    SwitchAnswer{S_OK, Radios::RadioAccessStatus_DeniedByUser, E_ACCESSDENIED},
    SwitchAnswer{S_OK, Radios::RadioAccessStatus_DeniedBySystem, E_ACCESSDENIED},
    SwitchAnswer{S_OK, Radios::RadioAccessStatus_Unspecified, E_ACCESSDENIED},
    // The switch is under way, only its confirmation is pending.
    SwitchAnswer{RPC_S_CALLPENDING, Radios::RadioAccessStatus_Unspecified, S_OK},
    SwitchAnswer{HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED), Radios::RadioAccessStatus_Unspecified,
                 HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED)}));

// A failing radio list returns its own HRESULT at once. The same device is used for both calls.
// Deleting the class key makes activation fail, and the call returns that failure rather than
// E_FAIL, the time-out result seen in the last test. The preset state stays untouched each time.
TEST_F(RadioDeviceTest, PlatformFailuresComeBackAsTheirResultWithoutWaitingForTheLimit) {
    fake_->FailRadioList(E_UNEXPECTED);
    RadioDevice device(L"Wi-Fi", kGenerousLimit);
    RadioState state = Radios::RadioState_Disabled;
    EXPECT_EQ(E_UNEXPECTED, device.GetRadioState(state));
    EXPECT_EQ(Radios::RadioState_Disabled, state);

    // No radio class on this system at all.
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
    const HRESULT hr = device.GetRadioState(state);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_NE(E_FAIL, hr) << "the activation failure, not a time-out";
    EXPECT_EQ(Radios::RadioState_Disabled, state);
}

// Copy construction and assignment both keep the pointer to the caller's buffer. After the buffer
// is overwritten, all three devices read "Other" (Off) instead of "Wi-Fi" (On). The buffer must
// outlive every copy.
TEST_F(RadioDeviceTest, CopiesShareTheCallersNameText) {
    fake_->AddRadio(L"Wi-Fi", Radios::RadioKind_WiFi, Radios::RadioState_On);
    fake_->AddRadio(L"Other", Radios::RadioKind_WiFi, Radios::RadioState_Off);
    wchar_t name[] = L"Wi-Fi";
    // Made from the name alone, as the Wi-Fi code makes it.
    RadioDevice original(name);
    RadioDevice copy(original);
    RadioDevice assigned(L"nothing", kGenerousLimit);
    assigned = original;

    // The name is borrowed: changing the caller's text changes every copy.
    wcscpy(name, L"Other");
    for (RadioDevice* device : {&original, &copy, &assigned}) {
        RadioState state = Radios::RadioState_Unknown;
        EXPECT_EQ(S_OK, device->GetRadioState(state));
        EXPECT_EQ(Radios::RadioState_Off, state);
    }
}

// A platform that answers after the caller gave up: the caller gets E_FAIL
// and one log entry; the late answer reaches nothing of the caller's.
TEST_F(RadioDeviceTest, AnswerAfterTheTimeLimitFailsOnceAndTheLateAnswerDoesNoHarm) {
    fake_->AddRadio(L"Wi-Fi", Radios::RadioKind_WiFi, Radios::RadioState_On);
    fake_->HoldAnswers();
    const std::wstring logPath = velostra::VelostraProfile::GetErrorLogPath();
    const size_t logBefore = velostra::test::ReadBytes(logPath).size();

    constexpr DWORD kShortLimit = 150;
    // The state lives on the heap: it outlives the device, is checked after the late handler has
    // run, and only then is freed.
    auto* state = new RadioState(Radios::RadioState_Disabled);
    {
        // While answers are held, nothing completes within 150 ms, so GetRadioState gives up with
        // E_FAIL. The device is destroyed at the end of this block, before the answer is released.
        RadioDevice device(L"Wi-Fi", kShortLimit);
        EXPECT_EQ(E_FAIL, device.GetRadioState(*state));
    }
    EXPECT_EQ(Radios::RadioState_Disabled, *state);

    // Only bytes appended since logBefore are examined. The expected entry carries the limit, 150
    // msec, and ": <" occurs once per entry.
    const std::string entries = velostra::test::ReadBytes(logPath).substr(logBefore);
    EXPECT_EQ(1u, CountOccurrences(entries, "<RadioDevice::AccessRadioState> Connection Timeout (150 msec)"))
        << entries;
    EXPECT_EQ(1u, CountOccurrences(entries, ": <")) << "exactly one entry: " << entries;

    // The late answer finds the radio and would hand back its state.
    EXPECT_EQ(1, fake_->ReleaseAnswers());
    EXPECT_EQ(Radios::RadioState_Disabled, *state) << "the late answer reached the caller's variable";
    delete state;
    EXPECT_EQ(0, fake_->WaitForRelease(kGenerousLimit)) << "the late answer released everything";

    // A late switch answer does no harm either, and the library keeps working.
    fake_->HoldAnswers();
    RadioDevice device(L"Wi-Fi", kShortLimit);
    // The switch request reached the fake before the time-out. Its held answer, released next,
    // still takes effect, and the radio ends Off.
    EXPECT_EQ(E_FAIL, device.SetRadioState(Radios::RadioState_Off));
    EXPECT_EQ(1, fake_->ReleaseAnswers());
    EXPECT_EQ(Radios::RadioState_Off, fake_->GetState(L"Wi-Fi"));
    RadioState now = Radios::RadioState_Unknown;
    // A new device with the long limit reads the switched state, so the earlier time-outs left the
    // library usable.
    RadioDevice patient(L"Wi-Fi", kGenerousLimit);
    EXPECT_EQ(S_OK, patient.GetRadioState(now));
    EXPECT_EQ(Radios::RadioState_Off, now);
    EXPECT_EQ(0, fake_->WaitForRelease(kGenerousLimit));
}

}  // namespace
