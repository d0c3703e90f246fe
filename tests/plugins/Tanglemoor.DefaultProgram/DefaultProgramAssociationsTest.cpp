/*
 * Tests DefaultProgramAssociations' capture and restore of the current user's UserChoice keys
 * under the file-extension and URL association roots. SetUp moves both real roots under a test
 * backup key and TearDown moves them back, so each test starts with both roots missing and the
 * user's own choices survive the run. Tests fill the roots with Set and CreateKey, run Capture or
 * Restore against a FakePluginSite, and compare the site's stored entries, its message texts by
 * priority, and the registry values read back with Read.
 */
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakePluginSite.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/UniqueHandle.h"
#include "plugins/Tanglemoor.DefaultProgram/DefaultProgramAssociations.h"

namespace velostra::test {
namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kFileExts[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
constexpr wchar_t kUrls[] = L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations";
// Scratch key that holds both roots while a test runs; it is deleted before each test starts and
// after it ends.
constexpr wchar_t kBackup[] = L"Software\\VelostraTest\\DefaultProgramBackup";

using Values = std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>>;

// The bytes the registry holds for a REG_SZ: the UTF-16 text plus its terminating zero. For
// example "h1" is (2 + 1) * 2 = 6 bytes, which matches what Read returns.
std::pair<DWORD, std::vector<BYTE>> Sz(const std::wstring& text) {
    const BYTE* begin = reinterpret_cast<const BYTE*>(text.c_str());
    return {REG_SZ, std::vector<BYTE>(begin, begin + (text.size() + 1) * sizeof(wchar_t))};
}

// The prefix's real association roots, emptied for each test and put back
// as they were afterwards.
class DefaultProgramAssociationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED)));
        // The site's message table maps the plug-in's failure keys to formats, and %s receives the
        // value name, as "write failed: Bad" shows.
        object_ = FakePluginSite::Make(site_, {{L"__ReadFailed", L"read failed: %s"},
                                               {L"__AccessViolation", L"denied: %s"},
                                               {L"__WriteFailed", L"write failed: %s"}});
        // Removes any earlier backup, then moves each root aside, which leaves it absent for the
        // test.
        RegDeleteTreeW(HKEY_CURRENT_USER, kBackup);
        for (const wchar_t* root : {kFileExts, kUrls}) {
            Move(root, Backup(root));
        }
    }
    // Moving back first deletes whatever the test left under each root, so the user's own keys
    // return exactly as they were.
    void TearDown() override {
        for (const wchar_t* root : {kFileExts, kUrls}) {
            Move(Backup(root), root);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, kBackup);
    }

    static std::wstring Backup(const wchar_t* root) {
        // Compares pointers, not text: only the kFileExts constant itself maps to FileExts, and
        // any other argument maps to UrlAssociations.
        return std::wstring(kBackup) + (root == kFileExts ? L"\\FileExts" : L"\\UrlAssociations");
    }
    // Replaces to with a copy of from (nothing when from is missing), and
    // removes from.
    static void Move(const std::wstring& from, const std::wstring& to) {
        RegDeleteTreeW(HKEY_CURRENT_USER, to.c_str());
        UniqueRegKey source;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, from.c_str(), 0, KEY_READ, source.put()) != ERROR_SUCCESS) {
            return;
        }
        UniqueRegKey target;
        // An ASSERT failure here ends only Move, not the test, and from is then left in place.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, to.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, target.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegCopyTreeW(source.get(), nullptr, target.get()));
        // The source handle is closed before its tree is deleted.
        source.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, from.c_str());
    }

    // Creates the key path as needed and writes raw typed bytes, so tests can store REG_DWORD data
    // or a REG_NONE value with no data.
    static void Set(const std::wstring& path, const std::wstring& name, const std::pair<DWORD, std::vector<BYTE>>& v) {
        UniqueRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, key.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), name.c_str(), 0, v.first, v.second.data(),
                                                static_cast<DWORD>(v.second.size())));
    }
    static void CreateKey(const std::wstring& path) {
        UniqueRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, key.put(), nullptr));
    }
    static bool Exists(const std::wstring& path) {
        UniqueRegKey key;
        return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
    }
    // Returns every value of the key by name, or an empty map when the key is absent. Enumeration
    // stops at the first error, so a name over 256 characters or data over 1024 bytes ends the
    // list early.
    static Values Read(const std::wstring& path) {
        Values values;
        UniqueRegKey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
            return values;
        }
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD length = 256;
            BYTE data[1024];
            DWORD size = sizeof(data);
            DWORD type = 0;
            if (RegEnumValueW(key.get(), index, name, &length, nullptr, &type, data, &size) != ERROR_SUCCESS) {
                break;
            }
            // RegEnumValueW returns the name length without the terminator, so the name is built
            // from exactly that many characters.
            values[std::wstring(name, length)] = {type, std::vector<BYTE>(data, data + size)};
        }
        return values;
    }
    // For example, Ext(L".txt\\UserChoice") is the FileExts root followed by \.txt\UserChoice.
    static std::wstring Ext(const std::wstring& relative) { return std::wstring(kFileExts) + L"\\" + relative; }
    static std::wstring Url(const std::wstring& relative) { return std::wstring(kUrls) + L"\\" + relative; }

    FakePluginSite* site_ = nullptr;
    ComPtr<IPluginSite> object_;

private:
    ComApartmentGuard com_;
};

// Capture stores an empty entry "<root>\<key>" for each key that has a UserChoice, plus
// "<root>\<key>\<value>" = "[type]data" for each of its values. OpenWithList and keys without a
// choice, such as .log, are skipped. DWORD 7 becomes "[REG_DWORD]7", and a data-less REG_NONE
// becomes "[REG_TYPE_0]".
TEST_F(DefaultProgramAssociationsTest, CaptureStoresEveryUserChoiceOfBothRoots) {
    Set(Ext(L".txt\\UserChoice"), L"ProgId", Sz(L"txtfile"));
    Set(Ext(L".txt\\UserChoice"), L"Hash", Sz(L"h1"));
    Set(Ext(L".txt\\OpenWithList"), L"a", Sz(L"notepad.exe"));
    CreateKey(Ext(L".log"));
    Set(Url(L"http\\UserChoice"), L"ProgId", Sz(L"BrowserURL"));
    Set(Url(L"mailto\\UserChoice"), L"Flags", {REG_DWORD, {7, 0, 0, 0}});
    Set(Url(L"mailto\\UserChoice"), L"Empty", {REG_NONE, {}});

    DefaultProgramAssociations associations;
    ASSERT_EQ(1, associations.Capture(site_->Context()));
    EXPECT_EQ((std::map<std::wstring, std::wstring>{{L"FileExts\\.txt", L""},
                                                    {L"FileExts\\.txt\\Hash", L"[REG_SZ]h1"},
                                                    {L"FileExts\\.txt\\ProgId", L"[REG_SZ]txtfile"},
                                                    {L"UrlAssociations\\http", L""},
                                                    {L"UrlAssociations\\http\\ProgId", L"[REG_SZ]BrowserURL"},
                                                    {L"UrlAssociations\\mailto", L""},
                                                    {L"UrlAssociations\\mailto\\Empty", L"[REG_TYPE_0]"},
                                                    {L"UrlAssociations\\mailto\\Flags", L"[REG_DWORD]7"}}),
              site_->Entries());
    EXPECT_TRUE(site_->messages.empty());
}

TEST_F(DefaultProgramAssociationsTest, MissingRootsAreNothingToCaptureAndAreCreatedOnRestore) {
    DefaultProgramAssociations associations;
    // With both roots absent, capture succeeds with nothing stored. Restore then creates both
    // roots and reports "OK" at priority 0.
    EXPECT_EQ(1, associations.Capture(site_->Context()));
    EXPECT_TRUE(site_->Entries().empty());
    EXPECT_EQ(1, associations.Restore(site_->Context()));
    EXPECT_TRUE(Exists(kFileExts));
    EXPECT_TRUE(Exists(kUrls));
    EXPECT_EQ(std::vector<std::wstring>{L"OK"}, site_->Texts(0));
}

// Restore deletes every existing UserChoice, keeps other sub-keys such as OpenWithList, and writes
// stored values only for a key that has its own entry and still exists. Entries for other roots or
// without a backslash are ignored.
TEST_F(DefaultProgramAssociationsTest, RestoreClearsEveryChoiceAndWritesBackTheStoredOnes) {
    Set(Ext(L".txt\\UserChoice"), L"ProgId", Sz(L"changed"));
    Set(Ext(L".txt\\UserChoice"), L"Extra", Sz(L"gone after restore"));
    Set(Ext(L".log\\UserChoice"), L"ProgId", Sz(L"logfile"));
    Set(Ext(L".log\\OpenWithList"), L"a", Sz(L"kept"));
    CreateKey(Ext(L".md"));
    Set(Url(L"HTTP\\UserChoice"), L"ProgId", Sz(L"other"));
    const std::map<std::wstring, std::wstring> stored = {
        // Registry names ignore case: the stored .TXT is the key .txt.
        {L"FileExts\\.TXT", L""},
        {L"FileExts\\.TXT\\ProgId", L"[REG_SZ]txtfile"},
        {L"FileExts\\.TXT\\Hash", L"[REG_SZ]h1"},
        // No sub-key entry: ignored.
        {L"FileExts\\.md\\ProgId", L"[REG_SZ]mdfile"},
        // Not under the root any more: not created.
        {L"FileExts\\.gone", L""},
        {L"FileExts\\.gone\\ProgId", L"[REG_SZ]gonefile"},
        {L"UrlAssociations\\http", L""},
        {L"UrlAssociations\\http\\ProgId", L"[REG_SZ]BrowserURL"},
        {L"UrlAssociations\\http\\Empty", L"[REG_TYPE_0]"},
        {L"Other\\.txt", L""},
        {L"NoBackslash", L"x"},
    };
    for (const auto& entry : stored) {
        site_->SetEntry(entry.first, entry.second);
    }

    DefaultProgramAssociations associations;
    ASSERT_EQ(1, associations.Restore(site_->Context()));
    EXPECT_EQ((Values{{L"ProgId", Sz(L"txtfile")}, {L"Hash", Sz(L"h1")}}), Read(Ext(L".txt\\UserChoice")));
    EXPECT_FALSE(Exists(Ext(L".log\\UserChoice")));
    EXPECT_EQ((Values{{L"a", Sz(L"kept")}}), Read(Ext(L".log\\OpenWithList")));
    EXPECT_FALSE(Exists(Ext(L".md\\UserChoice")));
    EXPECT_FALSE(Exists(Ext(L".gone")));
    // The stored [REG_TYPE_0] comes back as REG_NONE with no data. The uppercase HTTP key is the
    // same key as http, so its old choice is replaced.
    EXPECT_EQ((Values{{L"ProgId", Sz(L"BrowserURL")}, {L"Empty", {REG_NONE, {}}}}), Read(Url(L"http\\UserChoice")));
    EXPECT_EQ(std::vector<std::wstring>{L"OK"}, site_->Texts(0));
    // Priority 2 holds the error messages, and none were added.
    EXPECT_TRUE(site_->Texts(2).empty());
}

// A stored REG_NONE (the type name in any case, whatever follows it) comes
// back as an empty REG_NONE value: this plug-in deletes no values.
TEST_F(DefaultProgramAssociationsTest, AStoredRegNoneIsWrittenAsAnEmptyRegNoneValue) {
    // The existing string value named Empty is overwritten by an empty REG_NONE; Odd's trailing
    // text is dropped.
    Set(Url(L"mailto\\UserChoice"), L"Empty", Sz(L"was a string"));
    const std::map<std::wstring, std::wstring> stored = {{L"UrlAssociations\\mailto", L""},
                                                         {L"UrlAssociations\\mailto\\Empty", L"[REG_NONE]"},
                                                         {L"UrlAssociations\\mailto\\Odd", L"[reg_none]0102"},
                                                         {L"UrlAssociations\\mailto\\ProgId", L"[REG_SZ]mail"}};
    for (const auto& entry : stored) {
        site_->SetEntry(entry.first, entry.second);
    }
    DefaultProgramAssociations associations;
    ASSERT_EQ(1, associations.Restore(site_->Context()));
    EXPECT_EQ((Values{{L"Empty", {REG_NONE, {}}}, {L"Odd", {REG_NONE, {}}}, {L"ProgId", Sz(L"mail")}}),
              Read(Url(L"mailto\\UserChoice")));
    EXPECT_EQ(std::vector<std::wstring>{L"OK"}, site_->Texts(0));
    EXPECT_TRUE(site_->Texts(2).empty());
}

// One unparsable entry makes the restore return 0 and adds one error naming the value, but the
// other values of the same key are still written and no "OK" is reported.
TEST_F(DefaultProgramAssociationsTest, AValueTextThatDoesNotParseFailsTheRestoreAndIsNotWritten) {
    Set(Ext(L".txt\\UserChoice"), L"ProgId", Sz(L"changed"));
    for (const auto& entry : std::map<std::wstring, std::wstring>{{L"FileExts\\.txt", L""},
                                                                  {L"FileExts\\.txt\\Bad", L"garbage"},
                                                                  {L"FileExts\\.txt\\Marker", L"[REG_NONE]"},
                                                                  {L"FileExts\\.txt\\ProgId", L"[REG_SZ]txtfile"}}) {
        site_->SetEntry(entry.first, entry.second);
    }
    DefaultProgramAssociations associations;
    EXPECT_EQ(0, associations.Restore(site_->Context()));
    EXPECT_EQ((Values{{L"Marker", {REG_NONE, {}}}, {L"ProgId", Sz(L"txtfile")}}), Read(Ext(L".txt\\UserChoice")));
    EXPECT_EQ(std::vector<std::wstring>{L"write failed: Bad"}, site_->Texts(2));
    EXPECT_TRUE(site_->Texts(0).empty());
}

}  // namespace
}  // namespace velostra::test
