// The remote-assistance plug-in's mail settings in the Configuration
// dictionary: values as stored, the password only in protected form.
#include <windows.h>
#include <comdef.h>

#include <string>

#include <gtest/gtest.h>

#include "RemoteAssistanceTestSupport.h"
#include "VelostraLibDictionary.h"
#include "foundation/ComApartmentGuard.h"
#include "plugins/Tanglemoor.RemoteAssistance/SmtpSettings.h"
#include "plugins/support/Exception.h"

namespace velostra::test {
namespace {

// Every field is valid. The '%%' and the accented character check that values come back exactly as
// they were given.
SmtpSettings Filled() {
    SmtpSettings settings;
    settings.server = L"mail.example.com";
    settings.port = L"587";
    settings.account = L"client";
    settings.password = L"s3cr\u00e9t 100%%";
    settings.sendFrom = L"client@example.com";
    settings.sendTo = L"assistant@example.com";
    settings.contact = L"+1 555 0100 (50%% off)";
    return settings;
}

class SmtpSettingsTest : public ::testing::Test {
protected:
    // ASSERT in SetUp ends the test before its body if the apartment cannot be initialized,
    // because the dictionary calls below depend on it.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED))); }

private:
    ComApartmentGuard com_;
};

TEST_F(SmtpSettingsTest, ThePasswordIsStoredProtectedAndReadsBack) {
    const auto configuration = CreateDictionary();
    Filled().Save(configuration.Get());

    const std::wstring stored = DictionaryValue(configuration.Get(), L"SmtpPassword");
    // find returning 0 means the stored value starts with the DPAPI: prefix.
    EXPECT_EQ(0u, stored.find(L"DPAPI:")) << stored;
    // No fragment of the clear password may appear in the stored value.
    EXPECT_EQ(std::wstring::npos, stored.find(L"s3cr"));
    EXPECT_EQ(L"mail.example.com", DictionaryValue(configuration.Get(), L"SmtpServer"));
    EXPECT_EQ(L"587", DictionaryValue(configuration.Get(), L"SmtpPort"));
    EXPECT_EQ(L"+1 555 0100 (50%% off)", DictionaryValue(configuration.Get(), L"Contact"));

    SmtpSettings loaded;
    // The default form expects the protected value and unprotects it.
    loaded.Load(configuration.Get());
    const SmtpSettings filled = Filled();
    EXPECT_EQ(filled.password, loaded.password);
    EXPECT_EQ(filled.contact, loaded.contact) << "stored values are not templates";
    EXPECT_EQ(filled.account, loaded.account);
    EXPECT_EQ(filled.sendTo, loaded.sendTo);
}

TEST_F(SmtpSettingsTest, AnEmptyPasswordIsStoredEmptyAndLongOnesWhole) {
    const auto configuration = CreateDictionary();
    SmtpSettings settings = Filled();
    settings.password.clear();
    settings.Save(configuration.Get());
    // An empty password is stored as an empty value, not as a prefix with protected data.
    EXPECT_EQ(L"", DictionaryValue(configuration.Get(), L"SmtpPassword"));

    const std::wstring longPassword(600, L'\u00e4');
    // 600 UTF-16 characters must round-trip in full through Protect and Unprotect.
    EXPECT_EQ(longPassword, SmtpSettings::Unprotect(SmtpSettings::Protect(longPassword)));
}

TEST_F(SmtpSettingsTest, APasswordThatCannotBeUnprotectedIsASystemError) {
    const std::wstring good = SmtpSettings::Protect(L"secret");
    // Cutting the last 24 characters off a valid protected value keeps its prefix but damages its
    // payload.
    const std::wstring damaged = good.substr(0, good.size() - 24);
    // There are three unreadable values: text without the prefix, the prefix alone, and the
    // truncated value. Each must fail in CryptUnprotectData, which is the argument of the thrown
    // exception.
    for (const std::wstring& stored : {std::wstring(L"c2VjcmV0"), std::wstring(L"DPAPI:"), damaged}) {
        std::wstring call;
        EXPECT_EQ(L"SystemError", ThrownKey([&] { SmtpSettings::Unprotect(stored); }, &call)) << stored;
        EXPECT_EQ(L"CryptUnprotectData", call);
    }
    // The default form accepts only protected passwords, so a plain one makes Load fail.
    const auto configuration = CreateDictionary({{L"SmtpServer", L"mail"}, {L"SmtpPassword", L"plain"}});
    SmtpSettings settings;
    EXPECT_EQ(L"SystemError", ThrownKey([&] { settings.Load(configuration.Get()); }));
}

TEST_F(SmtpSettingsTest, ADefinitionsPasswordIsPlainUnlessInTheProtectedForm) {
    const std::wstring protectedForm = SmtpSettings::Protect(L"s3cret");
    const struct {
        std::wstring stored;
        const wchar_t* password;
    } cases[] = {
        {L"default pa55", L"default pa55"},
        {L"100%%", L"100%%"},
        {protectedForm, L"s3cret"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        // Under PlainOrProtected a value is taken as clear text unless it has the protected form,
        // in which case it is unprotected. Empty and '%%' values pass unchanged.
        const auto definition = CreateDictionary({{L"SmtpServer", L"mail"}, {L"SmtpPassword", c.stored.c_str()}});
        SmtpSettings settings;
        settings.Load(definition.Get(), SmtpSettings::PasswordForm::PlainOrProtected);
        EXPECT_EQ(c.password, settings.password) << c.stored;
        EXPECT_EQ(L"mail", settings.server);
    }
}

TEST_F(SmtpSettingsTest, AnUnreadablePasswordLeavesTheOtherValuesLoaded) {
    const struct {
        SmtpSettings::PasswordForm form;
        const wchar_t* stored;
    } cases[] = {
        {SmtpSettings::PasswordForm::Protected, L"plain"},
        {SmtpSettings::PasswordForm::Protected, L"DPAPI:c2VjcmV0"},
        {SmtpSettings::PasswordForm::PlainOrProtected, L"DPAPI:c2VjcmV0"},
    };
    for (const auto& c : cases) {
        const auto dictionary = CreateDictionary();
        SmtpSettings saved = Filled();
        saved.password.clear();
        // Save writes valid values with an empty password, and put_Item then overwrites only the
        // password, so every other key holds a known value to compare after the failed Load.
        saved.Save(dictionary.Get());
        dictionary->put_Item(_bstr_t(L"SmtpPassword"), _bstr_t(c.stored));

        SmtpSettings loaded;
        // This preset lets the check below show that a failed Load clears the password instead of
        // keeping the earlier value.
        loaded.password = L"earlier";
        std::wstring call;
        // The first case is plain text where the protected form is required. The other two carry
        // the prefix with data that CryptUnprotectData rejects.
        EXPECT_EQ(L"SystemError", ThrownKey([&] { loaded.Load(dictionary.Get(), c.form); }, &call)) << c.stored;
        EXPECT_EQ(L"CryptUnprotectData", call);
        EXPECT_EQ(L"", loaded.password) << c.stored;
        // The other values must still be loaded even though reading the password threw.
        EXPECT_EQ(saved.server, loaded.server);
        EXPECT_EQ(saved.port, loaded.port);
        EXPECT_EQ(saved.account, loaded.account);
        EXPECT_EQ(saved.sendFrom, loaded.sendFrom);
        EXPECT_EQ(saved.sendTo, loaded.sendTo);
        EXPECT_EQ(saved.contact, loaded.contact);
    }
}

TEST_F(SmtpSettingsTest, ApplyChecksTheRequiredFieldsAndThePort) {
    // 4294967321 is 2^32 + 25, so a parse that wrapped at 32 bits would read 25. 65535 is accepted
    // but 65536 and 0 are not, and only the account may be empty.
    const struct {
        const char* what;
        std::wstring SmtpSettings::*member;
        const wchar_t* value;
        const wchar_t* key;
    } cases[] = {
        {"valid", &SmtpSettings::port, L"25", L""},
        {"highest port", &SmtpSettings::port, L"65535", L""},
        {"no account is fine", &SmtpSettings::account, L"", L""},
        {"no server", &SmtpSettings::server, L"", L"EmptyFields"},
        {"no port", &SmtpSettings::port, L"", L"EmptyFields"},
        {"no sender", &SmtpSettings::sendFrom, L"", L"EmptyFields"},
        {"no assistant", &SmtpSettings::sendTo, L"", L"EmptyFields"},
        {"no phone number", &SmtpSettings::contact, L"", L"EmptyFields"},
        {"port 0", &SmtpSettings::port, L"0", L"InvalidSmtpPort"},
        {"port in letters", &SmtpSettings::port, L"smtp", L"InvalidSmtpPort"},
        {"port with letters", &SmtpSettings::port, L"25a", L"InvalidSmtpPort"},
        {"port too high", &SmtpSettings::port, L"65536", L"InvalidSmtpPort"},
        {"port that wraps", &SmtpSettings::port, L"4294967321", L"InvalidSmtpPort"},
        {"negative port", &SmtpSettings::port, L"-25", L"InvalidSmtpPort"},
    };
    for (const auto& c : cases) {
        SmtpSettings settings = Filled();
        // Through the pointer to member, each case changes one field of otherwise valid Filled()
        // settings.
        settings.*c.member = c.value;
        // An empty key means that Validate threw nothing, since ThrownKey then returns an empty
        // string.
        EXPECT_EQ(c.key, ThrownKey([&] { settings.Validate(); })) << c.what;
    }
}

}  // namespace
}  // namespace velostra::test
