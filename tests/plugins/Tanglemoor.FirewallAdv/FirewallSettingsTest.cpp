// Firewall capture and restore through a fake policy behind the plug-in's
// factory seam, with a real plug-in site of VelostraLib.dll.
#include <windows.h>
#include <comdef.h>
#include <msxml2.h>

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeFirewall.h"
#include "FakePluginSite.h"
#include "VelostraLibDictionary.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/MsxmlGuids.h"
#include "plugins/Tanglemoor.FirewallAdv/FirewallPolicy.h"
#include "plugins/Tanglemoor.FirewallAdv/FirewallRuleRecord.h"
#include "plugins/Tanglemoor.FirewallAdv/FirewallSettings.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace velostra::test {
namespace {

using Prompt = FakePluginSite::Message;

constexpr long kDomain = NET_FW_PROFILE2_DOMAIN;
constexpr long kPrivate = NET_FW_PROFILE2_PRIVATE;
constexpr long kPublic = NET_FW_PROFILE2_PUBLIC;

// A site with the texts the firewall's work prompts with.
Microsoft::WRL::ComPtr<IPluginSite> MakeSite(FakePluginSite*& site) {
    // The fake site's pointer is written to site. The returned ComPtr owns the object, so site is
    // valid only while that ComPtr lives.
    return FakePluginSite::Make(site, {{L"String.Enabled", L"on"},
                                       {L"String.Disabled", L"off"},
                                       {L"String.All", L"All"},
                                       {L"String.Domain", L"Domain"},
                                       {L"String.Private", L"Private"},
                                       {L"String.Public", L"Public"},
                                       {L"String.Firewall", L"Firewall"},
                                       {L"String.ExcludedInterfaces", L"excluded interfaces"},
                                       {L"AccessDenied", L"denied"},
                                       {L"UnknownError", L"failed"},
                                       {L"ParseError", L"unreadable"},
                                       {L"NotFoundError", L"not found: %s"}});
}

// Two XML texts hold the same tree (names, attributes, children in order).
bool SameXml(const std::wstring& a, const std::wstring& b) {
    // Loads the text without keeping whitespace and writes it out again, so differences in quotes
    // and layout vanish. A text that does not parse is marked, so it compares equal only to the
    // same unparsable text.
    const auto canonical = [](const std::wstring& text) {
        Microsoft::WRL::ComPtr<IXMLDOMDocument2> document;
        CoCreateInstance(msxml::CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, msxml::IID_IXMLDOMDocument2,
                         reinterpret_cast<void**>(document.GetAddressOf()));
        VARIANT_BOOL loaded = VARIANT_FALSE;
        document->put_preserveWhiteSpace(VARIANT_FALSE);
        document->loadXML(_bstr_t(text.c_str()), &loaded);
        _bstr_t xml;
        document->get_xml(xml.GetAddress());
        return loaded == VARIANT_TRUE ? std::wstring(xml) : L"(does not parse) " + text;
    };
    return canonical(a) == canonical(b);
}

// SetUp records the live count after COM starts, and TearDown expects the same count, so every
// test must release all its fakes. Each test gets a fresh firewall_.
class FirewallSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED)));
        live_ = LiveFirewallFakes();
    }
    void TearDown() override { EXPECT_EQ(live_, LiveFirewallFakes()) << "a fake firewall object was not released"; }

    std::shared_ptr<FakeFirewall> firewall_ = std::make_shared<FakeFirewall>();

private:
    ComApartmentGuard com_;
    long live_ = 0;
};

// A record is parsed from the right: the last two fields are the mask and the state, and the rest
// is the name. So "a|b|c|4|ENABLED" gives the name "a|b|c". The mask takes its leading digits ("5
// apples" gives 5, "none" gives 0). Only the exact "ENABLED" counts as true, so "enabled" gives
// false. Fewer than three fields fail to parse.
TEST(FirewallRuleRecordTest, TextRoundTripsAndParsesFromTheRight) {
    const struct {
        std::wstring text;
        bool parses;
        std::wstring name;
        long profiles;
        bool enabled;
    } cases[] = {
        {L"Remote Desktop|3|ENABLED", true, L"Remote Desktop", 3, true},
        {L"File and Printer Sharing|2147483647|DISABLED", true, L"File and Printer Sharing", 0x7FFFFFFF, false},
        {L"a|b|c|4|ENABLED", true, L"a|b|c", 4, true},
        {L"x|5 apples|enabled", true, L"x", 5, false},
        {L"x|none|ENABLED", true, L"x", 0, true},
        {L"|1|ENABLED", true, L"", 1, true},
        {L"x|ENABLED", false, L"", 0, false},
        {L"x", false, L"", 0, false},
        {L"", false, L"", 0, false},
    };
    for (const auto& c : cases) {
        FirewallRuleRecord record;
        ASSERT_EQ(c.parses, record.Parse(c.text)) << c.text;
        if (c.parses) {
            EXPECT_EQ(c.name, record.name) << c.text;
            EXPECT_EQ(c.profiles, record.profiles) << c.text;
            EXPECT_EQ(c.enabled, record.enabled) << c.text;
        }
    }
    // A name containing " | " comes back unchanged after ToText and Parse.
    const FirewallRuleRecord barred{L"Core | Networking", 6, true};
    FirewallRuleRecord back;
    ASSERT_TRUE(back.Parse(barred.ToText()));
    EXPECT_EQ(L"Core | Networking|6|ENABLED", barred.ToText());
    EXPECT_EQ(barred.name, back.name);
}

// 7 and 0x7FFFFFFF both read "All". Other masks list Private, Domain and Public in that order, and
// 0 gives no text.
TEST_F(FirewallSettingsTest, ProfileTextsNamePrivateThenDomainThenPublic) {
    FakePluginSite* site = nullptr;
    const auto object = MakeSite(site);
    const struct {
        long mask;
        const wchar_t* text;
    } cases[] = {{7, L"All"}, {0x7FFFFFFF, L"All"}, {3, L"Private, Domain"}, {5, L"Domain, Public"},
                 {4, L"Public"}, {0, L""}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, ProfileText(site->parameter.Get(), c.mask)) << c.mask;
    }
}

TEST_F(FirewallSettingsTest, CaptureStoresProfilesAsXmlAndTheKeptRules) {
    firewall_->profiles[kDomain].enabled = true;
    firewall_->profiles[kDomain].excluded = {L"{00000001-0000-0000-0000-4E6574446576}", L"eth1"};
    firewall_->profiles[kPrivate].enabled = false;
    firewall_->profiles[kPublic].enabled = true;
    FakePluginSite* site = nullptr;
    const auto object = MakeSite(site);
    long result = -1;
    ASSERT_HRESULT_SUCCEEDED(FirewallSettings(object.Get(), FakeFirewall::Factory(firewall_))
                                 .Capture({{L"Remote Desktop", 3, true}, {L"a|b", 4, false}}, &result));
    EXPECT_EQ(1, result);
    EXPECT_TRUE(SameXml(
        L"<Policy2 FirewallEnabled.Domain='TRUE' FirewallEnabled.Private='FALSE' FirewallEnabled.Public='TRUE'>"
        L"<ExcludedInterfaces.Domain><ExcludedInterface id='{00000001-0000-0000-0000-4E6574446576}'/>"
        L"<ExcludedInterface id='eth1'/></ExcludedInterfaces.Domain>"
        L"<ExcludedInterfaces.Private/><ExcludedInterfaces.Public/></Policy2>",
        site->xml))
        << site->xml;
    // Rules are stored as FwRulesCount and FwRules.N, counted from 0 in the order given.
    const auto configuration = site->configuration;
    EXPECT_EQ(L"2", DictionaryValue(configuration.Get(), L"FwRulesCount"));
    EXPECT_EQ(L"Remote Desktop|3|ENABLED", DictionaryValue(configuration.Get(), L"FwRules.0"));
    EXPECT_EQ(L"a|b|4|DISABLED", DictionaryValue(configuration.Get(), L"FwRules.1"));
}

// What the firewall does not report is left out, so a restore leaves it be.
TEST_F(FirewallSettingsTest, FailedReadsStoreNothingForThatSetting) {
    // Domain's state, Private's exclusions and both settings of Public cannot be read. So the XML
    // keeps only Private's state and Domain's empty exclusion list.
    firewall_->profiles[kDomain].getEnabled = E_NOTIMPL;
    firewall_->profiles[kPrivate].getExcluded = E_NOTIMPL;
    firewall_->profiles[kPublic].getEnabled = E_ACCESSDENIED;
    firewall_->profiles[kPublic].getExcluded = E_FAIL;
    firewall_->profiles[kPrivate].enabled = false;
    FakePluginSite* site = nullptr;
    const auto object = MakeSite(site);
    long result = -1;
    ASSERT_HRESULT_SUCCEEDED(
        FirewallSettings(object.Get(), FakeFirewall::Factory(firewall_)).Capture({}, &result));
    EXPECT_EQ(1, result);
    EXPECT_TRUE(SameXml(L"<Policy2 FirewallEnabled.Private='FALSE'><ExcludedInterfaces.Domain/></Policy2>",
                        site->xml))
        << site->xml;
}

// A failing factory returns its HRESULT, sets result to 0 and stores no XML.
TEST_F(FirewallSettingsTest, CaptureWithoutAPolicyStoresNothing) {
    FakePluginSite* site = nullptr;
    const auto object = MakeSite(site);
    long result = -1;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, FirewallSettings(object.Get(), FakeFirewall::Factory(firewall_, REGDB_E_CLASSNOTREG))
                                       .Capture({{L"x", 1, true}}, &result));
    EXPECT_EQ(0, result);
    EXPECT_EQ(L"", site->xml);
}

struct RestoreCase {
    const char* what;
    std::wstring xml;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> configuration;
    std::function<void(FakeFirewall&)> arrange;
    HRESULT hr;
    long result;
    std::vector<std::wstring> changes;
    std::vector<Prompt> prompts;
};

// Private's lowercase 'false' is accepted. The second ExcludedInterface has no id and appears as
// the empty item after the comma in the expected change. Public has no list, so its exclusions are
// not touched.
const std::wstring kAllProfiles =
    L"<Policy2 FirewallEnabled.Domain='TRUE' FirewallEnabled.Private='false' FirewallEnabled.Public='TRUE'>"
    L"<ExcludedInterfaces.Domain><ExcludedInterface id='eth0'/><ExcludedInterface/></ExcludedInterfaces.Domain>"
    L"<ExcludedInterfaces.Private/></Policy2>";

// Rules 1 and 3 share the name "Remote Desktop" and mask 6, so a stored entry with mask 6 has two
// candidates.
void AddRules(FakeFirewall& firewall) {
    firewall.rules = {{L"Remote Desktop", 1, true}, {L"Remote Desktop", 6, false}, {L"a|b", 4, true},
                      {L"Remote Desktop", 6, true}};
}

TEST_F(FirewallSettingsTest, RestoreTable) {
    const std::vector<Prompt> profilePrompts = {{0, L"Firewall (Domain): on"},
                                                          {0, L"Firewall (Private): off"},
                                                          {0, L"Firewall (Public): on"}};
    // Changes come domain state, domain exclusions, private state, private exclusions, then public
    // state only.
    const std::vector<std::wstring> profileChanges = {L"enabled 1 TRUE", L"excluded 1 [eth0,]", L"enabled 2 FALSE",
                                                      L"excluded 2 []", L"enabled 4 TRUE"};
    // In the matching case the rule at index 0 is already enabled, so its prompt appears but no
    // change is made. In the cases with a huge stored count, a missing entry or a rule text
    // without its fields, no profile change happens either, so rule entries are checked before
    // anything is written. A refused profile answers S_OK with result 0, while a refused or
    // unlistable rule answers its HRESULT.
    const RestoreCase cases[] = {
        {"profiles only, no rules kept", kAllProfiles, {}, nullptr, S_OK, 1, profileChanges, profilePrompts},
        {"a count of 0", kAllProfiles, {{L"FwRulesCount", L"0"}}, nullptr, S_OK, 1, profileChanges, profilePrompts},
        {"absent attributes and lists leave the profiles be", L"<Policy2/>", {}, nullptr, S_OK, 1, {}, {}},
        {"rules matched by name and mask, the first of equal ones",
         L"<Policy2/>",
         {{L"FwRulesCount", L"3"}, {L"FwRules.0", L"Remote Desktop|6|ENABLED"}, {L"FwRules.1", L"a|b|4|DISABLED"},
          {L"FwRules.2", L"Remote Desktop|1|ENABLED"}},
         AddRules,
         S_OK,
         1,
         {L"rule Remote Desktop TRUE", L"rule a|b FALSE"},
         {{0, L"Remote Desktop: on"}, {0, L"a|b: off"}, {0, L"Remote Desktop: on"}}},
        {"a rule that no longer exists",
         L"<Policy2/>",
         {{L"FwRulesCount", L"2"}, {L"FwRules.0", L"Gone|1|ENABLED"}, {L"FwRules.1", L"a|b|4|DISABLED"}},
         AddRules,
         S_OK,
         0,
         {},
         {{2, L"not found: Gone"}}},
        {"a refused rule change", L"<Policy2/>", {{L"FwRulesCount", L"1"}, {L"FwRules.0", L"a|b|4|DISABLED"}},
         [](FakeFirewall& f) {
             AddRules(f);
             // Index 2 is the "a|b" rule that the stored entry targets.
             f.rules[2].putEnabled = E_ACCESSDENIED;
         },
         E_ACCESSDENIED, 0, {}, {{2, L"denied"}}},
        {"rules that cannot be listed", L"<Policy2/>", {{L"FwRulesCount", L"1"}, {L"FwRules.0", L"a|b|4|DISABLED"}},
         [](FakeFirewall& f) { f.newEnum = E_NOTIMPL; }, E_NOTIMPL, 0, {}, {{2, L"failed"}}},
        {"an element that is no rule", L"<Policy2/>", {{L"FwRulesCount", L"1"}, {L"FwRules.0", L"a|b|4|DISABLED"}},
         [](FakeFirewall& f) {
             AddRules(f);
             // The enumeration reaches this element before "a|b", and asking it for INetFwRule
             // fails.
             f.rules[1].notARule = true;
         },
         E_NOINTERFACE, 0, {}, {{2, L"failed"}}},
        {"a huge claimed count reads only what is there",
         L"<Policy2/>",
         {{L"FwRulesCount", L"1"}, {L"FwRules.0", L"a|b|4|DISABLED"}},
         [](FakeFirewall& f) {
             AddRules(f);
             // The claimed count is huge, but the enumerator still yields only four rules.
             f.claimedCount = 0x7FFFFFFF;
         },
         S_OK, 1, {L"rule a|b FALSE"}, {{0, L"a|b: off"}}},
        {"a huge stored count", kAllProfiles, {{L"FwRulesCount", L"2147483647"}, {L"FwRules.0", L"a|b|4|DISABLED"}},
         AddRules, S_OK, 0, {}, {{2, L"unreadable"}}},
        {"a missing rule entry", kAllProfiles, {{L"FwRulesCount", L"2"}, {L"FwRules.0", L"a|b|4|DISABLED"}, {L"x", L"y"}},
         AddRules, S_OK, 0, {}, {{2, L"unreadable"}}},
        {"a rule text without its fields", kAllProfiles, {{L"FwRulesCount", L"1"}, {L"FwRules.0", L"a|DISABLED"}},
         AddRules, S_OK, 0, {}, {{2, L"unreadable"}}},
        {"a state that is neither TRUE nor FALSE", L"<Policy2 FirewallEnabled.Public='yes'/>", {}, nullptr, S_OK, 0,
         {}, {{2, L"unreadable"}}},
        {"no XML", L"", {}, nullptr, S_OK, 0, {}, {{2, L"unreadable"}}},
        {"another root", L"<Policy/>", {}, nullptr, S_OK, 0, {}, {{2, L"unreadable"}}},
        {"a refused profile stops the restore", kAllProfiles, {},
         [](FakeFirewall& f) { f.profiles[kPrivate].putEnabled = E_ACCESSDENIED; }, S_OK, 0,
         {L"enabled 1 TRUE", L"excluded 1 [eth0,]"}, {{0, L"Firewall (Domain): on"}, {2, L"denied"}}},
        {"an unknown excluded interface", kAllProfiles, {},
         [](FakeFirewall& f) { f.profiles[kDomain].putExcluded = HRESULT_FROM_WIN32(ERROR_NOT_FOUND); }, S_OK, 0,
         {L"enabled 1 TRUE"}, {{0, L"Firewall (Domain): on"}, {2, L"not found: excluded interfaces"}}},
        {"another exclusion failure", kAllProfiles, {},
         [](FakeFirewall& f) { f.profiles[kDomain].putExcluded = E_FAIL; }, S_OK, 0, {L"enabled 1 TRUE"},
         {{0, L"Firewall (Domain): on"}, {2, L"failed"}}},
    };
    // Each case gets a fresh firewall and site, and arrange runs before the restore.
    for (const RestoreCase& c : cases) {
        firewall_ = std::make_shared<FakeFirewall>();
        if (c.arrange) {
            c.arrange(*firewall_);
        }
        FakePluginSite* site = nullptr;
        const auto object = MakeSite(site);
        site->xml = c.xml;
        for (const auto& pair : c.configuration) {
            site->configuration->put_Item(_bstr_t(pair.first), _bstr_t(pair.second));
        }
        long result = -1;
        EXPECT_EQ(c.hr, FirewallSettings(object.Get(), FakeFirewall::Factory(firewall_)).Restore(&result)) << c.what;
        EXPECT_EQ(c.result, result) << c.what;
        EXPECT_EQ(c.changes, firewall_->changes) << c.what;
        EXPECT_EQ(c.prompts, site->messages) << c.what;
    }
}

// Only the error prompt appears, with no profile prompt, so the policy is made before anything is
// reported.
TEST_F(FirewallSettingsTest, RestoreWithoutAPolicyReportsIt) {
    FakePluginSite* site = nullptr;
    const auto object = MakeSite(site);
    site->xml = kAllProfiles;
    long result = -1;
    EXPECT_EQ(E_NOTIMPL, FirewallSettings(object.Get(), FakeFirewall::Factory(firewall_, E_NOTIMPL)).Restore(&result));
    EXPECT_EQ(0, result);
    EXPECT_THAT(site->messages, ElementsAre(Prompt{2, L"failed"}));
}

// Captures, then changes the exclusions, the public state and the rule, and expects the restore to
// bring each one back. Private's list stays empty.
TEST_F(FirewallSettingsTest, WhatCaptureStoresRestoresTheSame) {
    firewall_->profiles[kDomain].excluded = {L"eth0"};
    firewall_->profiles[kPublic].enabled = false;
    firewall_->rules = {{L"x|y", 2, true}};
    FakePluginSite* site = nullptr;
    const auto object = MakeSite(site);
    long result = 0;
    ASSERT_HRESULT_SUCCEEDED(
        FirewallSettings(object.Get(), FakeFirewall::Factory(firewall_)).Capture({{L"x|y", 2, true}}, &result));
    firewall_->profiles[kDomain].excluded.clear();
    firewall_->profiles[kPublic].enabled = true;
    firewall_->rules[0].enabled = false;
    firewall_->changes.clear();
    ASSERT_HRESULT_SUCCEEDED(FirewallSettings(object.Get(), FakeFirewall::Factory(firewall_)).Restore(&result));
    EXPECT_EQ(1, result);
    EXPECT_THAT(firewall_->profiles[kDomain].excluded, ElementsAre(L"eth0"));
    EXPECT_THAT(firewall_->profiles[kPrivate].excluded, IsEmpty());
    EXPECT_FALSE(firewall_->profiles[kPublic].enabled);
    EXPECT_TRUE(firewall_->rules[0].enabled);
}

// The stored count claims 2147483647, but only the entries present are read. The unparsable entry
// 1 is skipped, which leaves "a|b" and "c".
TEST_F(FirewallSettingsTest, TheSelectionReadsNoMoreEntriesThanTheDictionaryHolds) {
    FakePluginSite* site = nullptr;
    const auto object = MakeSite(site);
    const auto previous = site->PreviousConfiguration();
    previous->put_Item(_bstr_t(L"FwRulesCount"), _bstr_t(L"2147483647"));
    previous->put_Item(_bstr_t(L"FwRules.0"), _bstr_t(L"a|b|4|ENABLED"));
    previous->put_Item(_bstr_t(L"FwRules.1"), _bstr_t(L"unparsable"));
    previous->put_Item(_bstr_t(L"FwRules.2"), _bstr_t(L"c|7|DISABLED"));
    const std::vector<FirewallRuleRecord> selection = FirewallSettings::ReadSelection(previous.Get());
    ASSERT_EQ(2u, selection.size());
    EXPECT_EQ(L"a|b", selection[0].name);
    EXPECT_EQ(L"c", selection[1].name);
    EXPECT_FALSE(selection[1].enabled);
}

}  // namespace
}  // namespace velostra::test
