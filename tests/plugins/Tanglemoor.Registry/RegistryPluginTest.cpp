/*
 * Exercises the Tanglemoor.Registry plugin through the core Plugin wrapper, with each test working
 * inside its own HKEY_CURRENT_USER key. A plugin is built from definition keys that map a full key
 * path to a mode (a DATA list of value names, ALL_DATA or ALL_SUBKEY), plus six message templates.
 * GetPluginConfiguration captures into numbered entries, where "N" holds "[MODE]path" and "N.name"
 * holds "[TYPE]data", and SetPluginConfiguration restores from them. Tests capture, change the
 * registry with raw API helpers, restore, then compare exact types and bytes and the error
 * messages. The last tests load the installed definition and check the DLL's COM registration.
 */
#include <windows.h>
#include <comdef.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "core/plugin/Plugin.h"
#include "core/plugin/PluginDatabase.h"
#include "foundation/ComApartmentGuard.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using velostra::core::Plugin;
using velostra::core::PluginDatabase;
using velostra::core::PluginStatus;
using velostra::core::PluginType;

namespace velostra::test {
namespace {

// The plugin's class id, as text for the Plugin constructor and as a CLSID for COM lookups; both
// must name the same class.
constexpr wchar_t kClassId[] = L"{61560699-143D-40F2-B881-CA3241243514}";
const CLSID kClsid = {0x61560699, 0x143D, 0x40F2, {0xB8, 0x81, 0xCA, 0x32, 0x41, 0x24, 0x35, 0x14}};

// Ends with a backslash, so file names can be appended directly.
std::wstring PluginFolder() {
    return ProgramDir() + L"\\plugins\\Tanglemoor.Registry\\";
}

// A registry value as its raw type and bytes; equality checks both, so a restore that keeps the
// data but changes the type fails.
struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    bool operator==(const Value& other) const { return type == other.type && bytes == other.bytes; }
};
using Values = std::map<std::wstring, Value>;

// Includes the terminating zero in the data: "ex" becomes 3 UTF-16 units, which is 6 bytes.
Value Sz(const std::wstring& text, DWORD type = REG_SZ) {
    const std::wstring units = text + L'\0';
    const BYTE* begin = reinterpret_cast<const BYTE*>(units.data());
    return {type, std::vector<BYTE>(begin, begin + units.size() * sizeof(wchar_t))};
}

// Little-endian bytes of a REG_DWORD: 3 gives {3, 0, 0, 0}, and 0x01020304 gives {4, 3, 2, 1}.
Value Dword(DWORD value) {
    return {REG_DWORD, {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                        static_cast<BYTE>(value >> 24)}};
}

// A key of its own under HKCU of the test prefix for every test, removed
// again afterwards.
class RegistryPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED)));
        // A static counter plus the process id keeps base_ distinct for every test in this run and
        // between processes running at the same time.
        static int counter = 0;
        base_ = L"Software\\VelostraTest\\RegistryPlugin-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
    }
    // Removes the test's whole tree even when the test failed, so later tests start without its
    // keys.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str()); }

    // Sub is the path below HKEY_CURRENT_USER for the raw API; Full adds the hive name, which is
    // the form that definitions and captured entries use.
    std::wstring Sub(const std::wstring& relative) const { return base_ + L"\\" + relative; }
    std::wstring Full(const std::wstring& relative) const { return L"HKEY_CURRENT_USER\\" + Sub(relative); }

    // The definition's keys with the message templates; "without" leaves
    // templates out, as an older definition would.
    std::unique_ptr<Plugin> MakePlugin(const Plugin::ValueMap& keys, const std::vector<std::wstring>& without = {}) {
        // Templates are added after the caller's keys, so a caller key with a template's name is
        // overwritten; "without" then drops templates.
        Plugin::ValueMap parameters = keys;
        parameters[L"__ReadFailed"] = L"read failed: %s";
        parameters[L"__AccessViolation"] = L"denied: %s";
        parameters[L"__DeleteFailed"] = L"delete failed: %s";
        parameters[L"__WriteFailed"] = L"write failed: %s";
        parameters[L"__FailToReadConfiguration"] = L"bad config: %s";
        parameters[L"__NotInDefinition"] = L"outside: %s";
        for (const std::wstring& key : without) {
            parameters.erase(key);
        }
        auto plugin = std::make_unique<Plugin>(L"Tanglemoor.Registry", PluginType::Normal, kClassId,
                                               PluginFolder() + L"Tanglemoor.Registry.dll", L"Registry", L"", L"",
                                               L"", false, parameters, L"", ScratchDir(L"registry-private") + L"\\");
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT; a
        // plugin that is not Ready is reported and the test goes on.
        plugin->SetLibraryPath(ProgramDir() + L"\\VelostraLib.dll");
        plugin->Initialize();
        EXPECT_EQ(PluginStatus::Ready, plugin->GetStatus());
        return plugin;
    }

    void Set(const std::wstring& relative, const std::wstring& name, const Value& value) {
        HKEY key = nullptr;
        // RegCreateKeyExW creates any missing parent keys; an ASSERT failure here only leaves this
        // helper, and the caller carries on.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Sub(relative).c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        RegSetValueExW(key, name.c_str(), 0, value.type, value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
        RegCloseKey(key);
    }

    void Delete(const std::wstring& relative, const std::wstring& name) {
        // Removes one value and leaves the key and its other values.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, Sub(relative).c_str(), name.c_str());
    }

    bool Exists(const std::wstring& relative) const {
        HKEY key = nullptr;
        // Any open failure, a missing key included, counts as absent.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Sub(relative).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }

    Values Read(const std::wstring& relative) const {
        Values values;
        HKEY key = nullptr;
        // A missing key reads as an empty map, the same as a key without values.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Sub(relative).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return values;
        }
        // Runs until RegEnumValueW fails, which after the last value is ERROR_NO_MORE_ITEMS; the
        // sizes are declared inside the loop because each call overwrites them.
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD nameLength = 256;
            BYTE data[4096];
            DWORD size = sizeof(data);
            DWORD type = 0;
            if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) {
                break;
            }
            // nameLength comes back without the terminator, so the default value is stored under
            // the empty name.
            values[std::wstring(name, nameLength)] = {type, std::vector<BYTE>(data, data + size)};
        }
        RegCloseKey(key);
        return values;
    }

    // Keeps only PromptError messages, so tests that count errors ignore informational ones.
    static std::vector<core::PluginMessage> Errors(const Plugin& plugin) {
        std::vector<core::PluginMessage> errors;
        for (const auto& message : plugin.GetMessages()) {
            if (message.priority == core::PromptError) {
                errors.push_back(message);
            }
        }
        return errors;
    }

    std::wstring base_;

private:
    ComApartmentGuard com_;
};

TEST_F(RegistryPluginTest, DataModeCapturesTheListedValuesAndTheDefaultAndRestoresThem) {
    // The default value, a listed value and an unlisted one; y is listed but does not exist yet.
    Set(L"Data", L"", Sz(L"def"));
    Set(L"Data", L"x", Sz(L"ex"));
    Set(L"Data", L"z", Dword(3));
    // DATA=x,y names the values to keep, and the default value is captured along with them.
    auto plugin = MakePlugin({{Full(L"Data"), L"DATA=x,y"}});

    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    // The default value is keyed "1." with an empty name, and a listed but missing value is
    // captured as [REG_NONE] with no data.
    EXPECT_EQ((Plugin::ValueMap{{L"1", L"[DATA]" + Full(L"Data")},
                                {L"1.", L"[REG_SZ]def"},
                                {L"1.x", L"[REG_SZ]ex"},
                                {L"1.y", L"[REG_NONE]"}}),
              plugin->GetConfiguration());

    // Changes every value and creates y; z stays outside the list.
    Set(L"Data", L"", Sz(L"d2"));
    Set(L"Data", L"x", Sz(L"changed"));
    Set(L"Data", L"y", Sz(L"appeared"));
    Set(L"Data", L"z", Dword(4));
    ASSERT_EQ(1, plugin->SetPluginConfiguration());

    // The default and x return to their captured data, y is deleted because it was captured
    // absent, and z keeps its new value.
    EXPECT_EQ((Values{{L"", Sz(L"def")}, {L"x", Sz(L"ex")}, {L"z", Dword(4)}}), Read(L"Data"));
    // The restore's first message is the restored key's full path.
    EXPECT_EQ(L"" + Full(L"Data"), plugin->GetMessages().front().text);
    EXPECT_TRUE(Errors(*plugin).empty());
}

TEST_F(RegistryPluginTest, AllDataRoundTripKeepsEveryValueExactly) {
    // The length of 11 counts the literal's own final zero; the data holds strings containing
    // commas and an empty string, and 2 bytes per unit gives 22 bytes.
    const std::wstring commas(L"a,\0,b\0\0c\0\0", 11);
    const BYTE* multi = reinterpret_cast<const BYTE*>(commas.data());
    // One value of each kind the plugin must carry exactly: expandable text left unexpanded,
    // REG_NONE with and without data, a big-endian DWORD, and a name containing dots.
    const Values original = {
        {L"", Sz(L"default")},
        {L"s", Sz(L"text")},
        {L"e", Sz(L"%TEMP%\\x", REG_EXPAND_SZ)},
        {L"m", {REG_MULTI_SZ, std::vector<BYTE>(multi, multi + commas.size() * 2)}},
        {L"d", Dword(5)},
        {L"q", {REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}}},
        {L"b", {REG_BINARY, {0x00, 0xFF, 0x10}}},
        {L"none", {REG_NONE, {}}},
        {L"none-data", {REG_NONE, {0x01, 0x02}}},
        {L"big", {REG_DWORD_BIG_ENDIAN, {0, 0, 0, 7}}},
        {L"a.b.c", Sz(L"dots")},
    };
    for (const auto& value : original) {
        Set(L"All", value.first, value.second);
    }
    // The mode is given in lower case; the captured entry shows it in upper case.
    auto plugin = MakePlugin({{Full(L"All"), L"all_data"}});

    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    EXPECT_EQ(L"[ALL_DATA]" + Full(L"All"), plugin->GetConfiguration().at(L"1"));
    EXPECT_EQ(L"[REG_DWORD]5", plugin->GetConfiguration().at(L"1.d"));
    // Only the first dot after the index separates it from the value name, so "a.b.c" comes back
    // whole on restore.
    EXPECT_EQ(L"[REG_SZ]dots", plugin->GetConfiguration().at(L"1.a.b.c"));

    // Deletes five values, changes one and adds one, so the restore must recreate, overwrite and
    // remove.
    for (const wchar_t* name : {L"m", L"none", L"none-data", L"big", L"a.b.c"}) {
        Delete(L"All", name);
    }
    Set(L"All", L"d", Dword(6));
    Set(L"All", L"added", Sz(L"extra"));
    ASSERT_EQ(1, plugin->SetPluginConfiguration());
    // ALL_DATA removes a value added after capture, whereas DATA leaves unlisted values alone.
    EXPECT_EQ(original, Read(L"All"));
}

TEST_F(RegistryPluginTest, AllSubKeyRebuildsTheWholeTree) {
    Set(L"Tree", L"v", Dword(1));
    Set(L"Tree\\A", L"a", Dword(1));
    Set(L"Tree\\A\\C", L"c", Dword(1));
    Set(L"Tree\\B", L"b", Dword(1));
    // ALL_SUBKEY records the key itself as entry 1, and each sub-key at any depth as a DATA entry
    // of its own.
    auto plugin = MakePlugin({{Full(L"Tree"), L"ALL_SUBKEY"}});

    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    const auto& configuration = plugin->GetConfiguration();
    EXPECT_EQ(L"[ALL_SUBKEY]" + Full(L"Tree"), configuration.at(L"1"));
    // Sibling order is not fixed, so entries 2 to 4 are compared as a set and mapped back to their
    // indexes.
    std::map<std::wstring, std::wstring> indexByPath;
    for (const wchar_t* index : {L"2", L"3", L"4"}) {
        indexByPath[configuration.at(index)] = index;
    }
    EXPECT_EQ((std::set<std::wstring>{L"[DATA]" + Full(L"Tree\\A"), L"[DATA]" + Full(L"Tree\\A\\C"),
                                      L"[DATA]" + Full(L"Tree\\B")}),
              (std::set<std::wstring>{configuration.at(L"2"), configuration.at(L"3"), configuration.at(L"4")}));
    // Each key comes before its own sub-keys.
    EXPECT_LT(indexByPath.at(L"[DATA]" + Full(L"Tree\\A")), indexByPath.at(L"[DATA]" + Full(L"Tree\\A\\C")));

    // Adds a sub-key, deletes a captured one along with its child, changes a value and adds a root
    // value.
    Set(L"Tree\\D", L"d", Dword(1));
    RegDeleteTreeW(HKEY_CURRENT_USER, Sub(L"Tree\\A\\C").c_str());
    Set(L"Tree\\B", L"b", Dword(2));
    Set(L"Tree", L"w", Dword(9));
    ASSERT_EQ(1, plugin->SetPluginConfiguration());

    // The restore deletes the uncaptured sub-key, recreates the deleted branch and resets every
    // value.
    EXPECT_FALSE(Exists(L"Tree\\D"));
    EXPECT_EQ((Values{{L"v", Dword(1)}}), Read(L"Tree"));
    EXPECT_EQ((Values{{L"a", Dword(1)}}), Read(L"Tree\\A"));
    EXPECT_EQ((Values{{L"c", Dword(1)}}), Read(L"Tree\\A\\C"));
    EXPECT_EQ((Values{{L"b", Dword(1)}}), Read(L"Tree\\B"));
}

TEST_F(RegistryPluginTest, AKeyMissingAtCaptureIsDeletedWithItsSubtreeOnRestore) {
    Set(L"Other", L"o", Dword(1));
    auto plugin = MakePlugin({{Full(L"Later"), L"ALL_DATA"}});

    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    // A key that does not exist at capture is recorded as [NONE] with no value entries.
    EXPECT_EQ((Plugin::ValueMap{{L"1", L"[NONE]" + Full(L"Later")}}), plugin->GetConfiguration());

    // Created after capture and given a sub-key, so the restore must delete a whole subtree.
    Set(L"Later\\Deep", L"x", Dword(1));
    ASSERT_EQ(1, plugin->SetPluginConfiguration());
    EXPECT_FALSE(Exists(L"Later"));
    EXPECT_TRUE(Exists(L"Other"));
    // Restoring again finds nothing to delete and still succeeds.
    EXPECT_EQ(1, plugin->SetPluginConfiguration());
}

TEST_F(RegistryPluginTest, ARestoreOnlyTouchesKeysItsDefinitionNames) {
    Set(L"Defined", L"v", Sz(L"original"));
    // DefinedOther starts with the same characters as Defined, so refusing it shows that keys are
    // matched by whole names, not text prefixes.
    Set(L"DefinedOther", L"o", Dword(1));
    Set(L"Sibling", L"s", Dword(1));
    // Parse failures are reported with "config.xml" in the template's place.
    const std::wstring badConfiguration = L"bad config: config.xml";
    // Each configuration must be refused with exactly one error and no change to any key.
    const struct {
        Plugin::ValueMap configuration;
        std::wstring message;
    } refused[] = {
        // Entries that do not parse.
        {{{L"abc", L"[DATA]" + Full(L"Defined")}}, badConfiguration},
        {{{L"0", L"[DATA]" + Full(L"Defined")}}, badConfiguration},
        {{{L"1", L"[DATA]" + Full(L"Defined")}, {L"2.v", L"[REG_SZ]changed"}}, badConfiguration},
        // Keys outside the definition: a hive, a sibling, a parent.
        {{{L"1", L"[NONE]HKEY_CURRENT_USER\\"}}, L"outside: HKEY_CURRENT_USER\\"},
        {{{L"1", L"[ALL_SUBKEY]HKEY_CURRENT_USER"}}, L"outside: HKEY_CURRENT_USER"},
        {{{L"1", L"[NONE]" + Full(L"DefinedOther")}}, L"outside: " + Full(L"DefinedOther")},
        {{{L"1", L"[NONE]" + Full(L"Sibling")}}, L"outside: " + Full(L"Sibling")},
        {{{L"1", L"[ALL_SUBKEY]HKEY_CURRENT_USER\\" + base_}}, L"outside: HKEY_CURRENT_USER\\" + base_},
        // A refused key stops the whole configuration before anything changes.
        {{{L"1", L"[DATA]" + Full(L"Defined")}, {L"1.v", L"[REG_SZ]changed"}, {L"2", L"[NONE]" + Full(L"Sibling")}},
         L"outside: " + Full(L"Sibling")},
    };
    // Every case runs twice; the second definition lacks __NotInDefinition, and its outside-key
    // refusals fall back to the parse-failure text.
    for (const auto& c : refused) {
        for (const bool olderDefinition : {false, true}) {
            // Labels failures with the first entry's value and the variant.
            SCOPED_TRACE(c.configuration.begin()->second + (olderDefinition ? L" (older definition)" : L""));
            auto plugin = olderDefinition ? MakePlugin({{Full(L"Defined"), L"DATA=v"}}, {L"__NotInDefinition"})
                                          : MakePlugin({{Full(L"Defined"), L"DATA=v"}});
            for (const auto& pair : c.configuration) {
                // Entries are set directly rather than coming from a capture.
                plugin->SetConfigurationValue(pair.first, pair.second);
            }
            EXPECT_EQ(0, plugin->SetPluginConfiguration());
            ASSERT_EQ(1u, Errors(*plugin).size());
            // A definition without the refusal's own message reports the
            // configuration as unreadable.
            EXPECT_EQ(olderDefinition ? badConfiguration : c.message, Errors(*plugin)[0].text);
            // Defined keeps its value and both other keys remain, even when a valid entry came
            // before the refused one.
            EXPECT_EQ((Values{{L"v", Sz(L"original")}}), Read(L"Defined"));
            EXPECT_TRUE(Exists(L"DefinedOther"));
            EXPECT_TRUE(Exists(L"Sibling"));
        }
    }
    // Below a named key is allowed, and the case of the path does not matter.
    auto plugin = MakePlugin({{Full(L"Defined"), L"ALL_SUBKEY"}});
    // With ALL_SUBKEY on Defined, a key below it is accepted even when written in upper case, and
    // it is created with its value.
    plugin->SetConfigurationValue(L"1", L"[DATA]" + Full(L"DEFINED\\Child"));
    plugin->SetConfigurationValue(L"1.c", L"[REG_DWORD]3");
    EXPECT_EQ(1, plugin->SetPluginConfiguration());
    EXPECT_EQ((Values{{L"c", Dword(3)}}), Read(L"Defined\\Child"));
}

TEST_F(RegistryPluginTest, TheFirstFailingKeyStopsTheRestoreAndKeepsWhatWasApplied) {
    Set(L"First", L"v", Dword(1));
    Set(L"Third", L"v", Dword(1));
    // An unknown root opens nothing: the restore stops at that key.
    auto plugin = MakePlugin({{Full(L"First"), L"DATA=v"}, {L"HKLM\\Software", L"ALL_DATA"}, {Full(L"Third"), L"DATA=v"}});
    // Keys are restored in index order, so the failure on entry 2 leaves entry 1 changed and entry
    // 3 untouched.
    plugin->SetConfigurationValue(L"1", L"[DATA]" + Full(L"First"));
    plugin->SetConfigurationValue(L"1.v", L"[REG_DWORD]2");
    plugin->SetConfigurationValue(L"2", L"[ALL_DATA]HKLM\\Software");
    plugin->SetConfigurationValue(L"3", L"[DATA]" + Full(L"Third"));
    plugin->SetConfigurationValue(L"3.v", L"[REG_DWORD]2");

    EXPECT_EQ(0, plugin->SetPluginConfiguration());
    ASSERT_EQ(1u, Errors(*plugin).size());
    // Exactly one error, naming the key that failed to open.
    EXPECT_EQ(L"read failed: HKLM\\Software", Errors(*plugin)[0].text);
    EXPECT_EQ((Values{{L"v", Dword(2)}}), Read(L"First"));
    EXPECT_EQ((Values{{L"v", Dword(1)}}), Read(L"Third"));
}

TEST_F(RegistryPluginTest, ACaptureOfAHiveOrAnUnreadableKeyFailsAndWritesNothing) {
    // A bare hive and an unknown root both fail to read during capture.
    const struct {
        std::wstring key;
        std::wstring detail;
    } cases[] = {
        {L"HKEY_CURRENT_USER\\", L"read failed: HKEY_CURRENT_USER\\"},
        {L"HKLM\\Software", L"read failed: HKLM\\Software"},
    };
    Set(L"Fine", L"f", Dword(1));
    for (const auto& c : cases) {
        // Fine would capture on its own, yet the failure on the other key leaves the whole
        // configuration empty.
        auto plugin = MakePlugin({{Full(L"Fine"), L"ALL_DATA"}, {c.key, L"ALL_SUBKEY"}});
        EXPECT_EQ(0, plugin->GetPluginConfiguration()) << c.key;
        EXPECT_TRUE(plugin->GetConfiguration().empty()) << c.key;
        ASSERT_EQ(1u, Errors(*plugin).size()) << c.key;
        EXPECT_EQ(c.detail, Errors(*plugin)[0].text);
    }
}

// A definition key starting with an underscore is not listed: capture and restore both succeed
// with no entries and no messages.
TEST_F(RegistryPluginTest, NothingListedCapturesAndRestoresNothing) {
    Set(L"Hidden", L"h", Dword(1));
    auto plugin = MakePlugin({{L"_" + Full(L"Hidden"), L"ALL_DATA"}});
    EXPECT_EQ(1, plugin->GetPluginConfiguration());
    EXPECT_TRUE(plugin->GetConfiguration().empty());
    EXPECT_EQ(1, plugin->SetPluginConfiguration());
    EXPECT_TRUE(plugin->GetMessages().empty());
}

TEST_F(RegistryPluginTest, TheInstalledDefinitionLoadsThePlugin) {
    // Builds the plugin from the definition installed under the program's plugins folder.
    PluginDatabase database(ProgramDir() + L"\\plugins\\", L"", L"C:\\cfg\\");
    auto plugin = database.CreatePlugin(L"Tanglemoor.Registry");
    EXPECT_EQ(PluginStatus::Ready, plugin->GetStatus());
    EXPECT_EQ(kClassId, plugin->GetClassId());
    const Plugin::ValueMap parameters = plugin->GetParameters();
    // Each template must hold %s, and the first %s must also be the last percent sign, so no other
    // format field follows it.
    for (const wchar_t* key : {L"__ReadFailed", L"__AccessViolation", L"__DeleteFailed", L"__WriteFailed",
                               L"__FailToReadConfiguration", L"__NotInDefinition"}) {
        ASSERT_EQ(1u, parameters.count(key)) << key;
        const std::wstring& text = parameters.at(key);
        EXPECT_NE(std::wstring::npos, text.find(L"%s")) << key;
        EXPECT_EQ(text.find(L"%s"), text.rfind(L"%")) << key;
    }
    plugin->SetLibraryPath(ProgramDir() + L"\\VelostraLib.dll");
    plugin->Initialize();
    EXPECT_EQ(PluginStatus::Ready, plugin->GetStatus());

    // The created object's class info must describe a coclass with the plugin's CLSID.
    Microsoft::WRL::ComPtr<IProvideClassInfo> info;
    ASSERT_EQ(S_OK, Plugin::CreateObject(plugin->GetModulePath(), kClsid, IID_IPlugin).As(&info));
    Microsoft::WRL::ComPtr<ITypeInfo> type;
    ASSERT_EQ(S_OK, info->GetClassInfo(&type));
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, type->GetTypeAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(kClsid, attributes->guid));
    EXPECT_EQ(TKIND_COCLASS, attributes->typekind);
    // Attributes obtained from GetTypeAttr are handed back with ReleaseTypeAttr.
    type->ReleaseTypeAttr(attributes);
}

// Reads a REG_SZ from HKEY_CLASSES_ROOT, where a null name reads the default value; size is in
// bytes, and any failure, a missing key included, gives "(none)" so absence can be compared like
// text.
std::wstring ClassesValue(const std::wstring& subKey, const wchar_t* name) {
    wchar_t buffer[512] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CLASSES_ROOT, subKey.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
        return L"(none)";
    }
    return buffer;
}

TEST_F(RegistryPluginTest, RegisteredByItsProgIdThePluginIsCreatedThroughIt) {
    const std::wstring library = PluginFolder() + L"Tanglemoor.Registry.dll";
    // The DLL is loaded directly so its self-registration exports can be called.
    HMODULE module = LoadLibraryW(library.c_str());
    ASSERT_NE(nullptr, module);
    using Entry = HRESULT(STDAPICALLTYPE*)();
    auto registerServer = reinterpret_cast<Entry>(GetProcAddress(module, "DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<Entry>(GetProcAddress(module, "DllUnregisterServer"));
    ASSERT_NE(nullptr, registerServer);
    ASSERT_NE(nullptr, unregisterServer);

    // Registration writes the CLSID key with its threading model and type library, a versioned
    // ProgID pointing at the CLSID, and a version-independent ProgID whose CurVer names it.
    ASSERT_EQ(S_OK, registerServer());
    const std::wstring clsidKey = std::wstring(L"CLSID\\") + kClassId;
    EXPECT_EQ(L"CPluginImpl Object", ClassesValue(clsidKey, nullptr));
    EXPECT_EQ(L"Apartment", ClassesValue(clsidKey + L"\\InprocServer32", L"ThreadingModel"));
    EXPECT_EQ(kClassId, ClassesValue(L"TanglemoorRegistry.PluginImpl.1\\CLSID", nullptr));
    EXPECT_EQ(L"TanglemoorRegistry.PluginImpl.1", ClassesValue(L"TanglemoorRegistry.PluginImpl\\CurVer", nullptr));
    EXPECT_EQ(L"{99EAB701-F4EB-40D9-8683-B88113B7ACDA}", ClassesValue(clsidKey + L"\\TypeLib", nullptr));

    // The class id argument is the ProgID here, and reaching Ready shows it was resolved through
    // the registration just written.
    Plugin plugin(L"Tanglemoor.Registry", PluginType::Normal, L"TanglemoorRegistry.PluginImpl", library, L"Registry",
                  L"", L"", L"", false, {}, L"", L"C:\\cfg\\");
    plugin.SetLibraryPath(ProgramDir() + L"\\VelostraLib.dll");
    plugin.Initialize();
    EXPECT_EQ(PluginStatus::Ready, plugin.GetStatus());

    // Unregistering removes both the ProgID's CLSID link and the CLSID key's default value.
    EXPECT_EQ(S_OK, unregisterServer());
    EXPECT_EQ(L"(none)", ClassesValue(L"TanglemoorRegistry.PluginImpl.1\\CLSID", nullptr));
    EXPECT_EQ(L"(none)", ClassesValue(clsidKey, nullptr));
}

}  // namespace
}  // namespace velostra::test
