/*
 * Tests the INI plugin as the host loads it. A core Plugin is built over the plugin DLL with
 * message templates and per-target IniFileName, IniFilePath and TargetItem parameters. Tests then
 * call Initialize, GetPluginConfiguration to capture into the host's configuration and
 * SetPluginConfiguration to restore from it. Messages come back through GetMessages, formatted
 * with the templates, with severity 0 for progress and 2 for failures. Targets without a usable
 * path get property pages, driven in a test host window, and the last test checks COM registration
 * of the plugin and page classes inside the apartment opened in SetUp.
 */
#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IniFileTest.h"
#include "PluginPageHost.h"
#include "Screenshot.h"
#include "core/plugin/Plugin.h"
#include "core/plugin/PluginDatabase.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/UniqueHandle.h"

using velostra::core::Plugin;
using velostra::core::PluginDatabase;
using velostra::core::PluginMessage;
using velostra::core::PluginStatus;
using velostra::core::PluginType;

namespace velostra::test {
namespace {

// The plugin's class ID as text for the Plugin constructor and as a CLSID for COM calls; both
// forms must name the same class.
constexpr wchar_t kClassId[] = L"{56845F60-E28A-4DAA-9705-41226C733663}";
const CLSID kClsid = {0x56845F60, 0xE28A, 0x4DAA, {0x97, 0x05, 0x41, 0x22, 0x6C, 0x73, 0x36, 0x63}};
// Control IDs on the target page: the file path edit, the browse button and the description text.
constexpr int kFileEdit = 201;
constexpr int kBrowseButton = 202;
constexpr int kDescription = 204;

std::wstring LibraryPath() {
    return ProgramDir() + L"\\plugins\\Tanglemoor.IniFile\\Tanglemoor.IniFile.dll";
}

// Calls the named export of the plugin DLL and returns its HRESULT.
HRESULT CallEntry(const char* name) {
    return CallServerEntry(LibraryPath(), name);
}

// A target of the definition (its display name is the name and " file").
struct TargetDefinition {
    std::wstring name;
    // Comma-separated candidate file paths. An empty list, or one of only blanks and commas,
    // leaves the file to be chosen on a page.
    std::wstring paths;
    std::wstring items;
};

class IniFilePluginTest : public IniFileTest {
protected:
    // A fatal assertion in SetUp ends the test before any COM use if the apartment cannot be
    // entered.
    void SetUp() override {
        IniFileTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED)));
    }

    std::unique_ptr<Plugin> MakePlugin(const std::vector<TargetDefinition>& targets,
                                       const Plugin::ValueMap& extra = {}, MessageRecorder* initializing = nullptr) {
        // Failure messages are formatted with these %s templates, so a missing file X is reported
        // as "not found: X".
        Plugin::ValueMap parameters = {
            {L"__NotFoundSchema", L"incomplete: %s"},
            {L"__NotFoundFile", L"not found: %s"},
            {L"__ReadFileFailed", L"unreadable: %s"},
            {L"__WriteItemFailed", L"write failed: %s %s"},
        };
        for (const TargetDefinition& target : targets) {
            // Each target is three parameters keyed by its name; a target lacking IniFilePath is
            // reported at initialization with the __NotFoundSchema template.
            parameters[target.name + L".IniFileName"] = target.name + L" file";
            parameters[target.name + L".IniFilePath"] = target.paths;
            parameters[target.name + L".TargetItem"] = target.items;
        }
        // Extra entries are applied last, so they can add or override parameters.
        for (const auto& pair : extra) {
            parameters[pair.first] = pair.second;
        }
        auto plugin = std::make_unique<Plugin>(L"Tanglemoor.IniFile", PluginType::Normal, kClassId, LibraryPath(),
                                               L"INI files", L"", L"", L"", false, parameters, L"",
                                               ScratchDir(L"inifile-private") + L"\\");
        plugin->SetLibraryPath(ProgramDir() + L"\\VelostraLib.dll");
        // The observer is attached only around Initialize, so the recorder sees the initialization
        // messages and the plugin holds no pointer to it afterwards.
        const unsigned long cookie = initializing != nullptr ? plugin->AddObserver(initializing) : 0;
        plugin->Initialize();
        if (initializing != nullptr) {
            plugin->RemoveObserver(cookie);
        }
        // Ready is expected even when a target definition is incomplete.
        EXPECT_EQ(PluginStatus::Ready, plugin->GetStatus());
        return plugin;
    }

    // Captures, lets change run over the files, restores: the restore's result.
    static int RoundTrip(Plugin& plugin, const std::function<void()>& change) {
        // Both calls return 1 on success.
        EXPECT_EQ(1, plugin.GetPluginConfiguration());
        change();
        return plugin.SetPluginConfiguration();
    }

private:
    // Enters the apartment in SetUp and keeps it for the test's lifetime.
    ComApartmentGuard com_;
};

TEST_F(IniFilePluginTest, CaptureEntriesAndRestorePromptsThroughTheHost) {
    const std::wstring path = File(L"app.ini", "[A]\r\na=1 \r\n[B]\r\nb=2\r\n[S]\r\nk=v\r\n");
    auto plugin = MakePlugin({{L"App", path, L"*, [S]k, [S]missing, [Gone]*"}});
    // Every target has a path, so the plugin offers no pages.
    EXPECT_TRUE(plugin->GetPages().empty());

    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    // "*" takes numbers 0 to 3 ([ALL_SECTION], then each section). [Gone]* comes next as [SECTION]
    // because the file lacks it, and each key pattern then gets its own [ITEM] number. "a=1 " is
    // stored trimmed.
    EXPECT_EQ((Plugin::ValueMap{{L"App", path},
                                {L"App.0", L"[ALL_SECTION]"},
                                {L"App.1", L"[ITEM]A"},
                                {L"App.1.a", L"[STR]1"},
                                {L"App.2", L"[ITEM]B"},
                                {L"App.2.b", L"[STR]2"},
                                {L"App.3", L"[ITEM]S"},
                                {L"App.3.k", L"[STR]v"},
                                {L"App.4", L"[SECTION]Gone"},
                                {L"App.5", L"[ITEM]S"},
                                {L"App.5.k", L"[STR]v"},
                                {L"App.6", L"[ITEM]S"},
                                {L"App.6.missing", L"[NONE]"}}),
              plugin->GetConfiguration());
    EXPECT_TRUE(plugin->GetMessages().empty());

    // Adds [C] and [Gone] and changes k; the restore removes both sections and resets k to v.
    WriteBytes(path, "[C]\r\nc=3\r\n[Gone]\r\ng=1\r\n[S]\r\nk=changed\r\n");
    ASSERT_EQ(1, plugin->SetPluginConfiguration());
    IniTargetCollection reader;
    const auto file = Target(reader, L"reader", path);
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"S"}), file->ReadSectionNames());
    EXPECT_EQ(NullableString(L"1"), file->ReadString(L"A", L"a"));
    // The absent key is written back with an empty value.
    EXPECT_EQ((std::map<std::wstring, std::wstring>{{L"k", L"v"}, {L"missing", L""}}), file->ReadSection(L"S"));
    // Progress arrives as severity-0 messages: a header with the target's display name, one
    // [section]key=value line per restored key, and a closing rule.
    EXPECT_EQ((Messages{{0, L"=====================\nApp file\n---------------------"},
                        {0, L"[A]a=1"},
                        {0, L"[B]b=2"},
                        {0, L"[S]k=v"},
                        {0, L"[S]missing="},
                        {0, L"====================="}}),
              MessagesOf(plugin->GetMessages()));
}

// Names that differ only in punctuation must not mix in the host's configuration map; each file
// must end with exactly its own two sections.
TEST_F(IniFilePluginTest, TargetsWhoseNamesCollateTogetherKeepTheirOwnSectionsInTheHostsDictionary) {
    std::vector<TargetDefinition> targets;
    for (const wchar_t* name : {L"AB", L"A-B", L"A'B"}) {
        const std::string tag = Narrow(name);
        const std::wstring path = File(std::wstring(name) == L"A'B" ? L"quote.ini" : std::wstring(name) + L".ini",
                                       "[One " + tag + "]\r\nk=1 " + tag + "\r\n[Two " + tag + "]\r\nk=2 " + tag + "\r\n");
        // Each target has one key pattern and one whole-section pattern.
        targets.push_back({name, path, L"[One " + std::wstring(name) + L"]k, [Two " + name + L"]*"});
    }
    auto plugin = MakePlugin(targets);
    ASSERT_EQ(1, RoundTrip(*plugin, [&] {
                  for (const TargetDefinition& target : targets) {
                      WriteBytes(target.paths, "[One " + Narrow(target.name) + "]\r\nk=changed\r\n");
                  }
              }));
    for (const TargetDefinition& target : targets) {
        IniTargetCollection reader;
        const auto file = Target(reader, L"reader", target.paths);
        EXPECT_EQ(NullableString(L"1 " + target.name), file->ReadString(L"One " + target.name, L"k")) << target.name;
        EXPECT_EQ(NullableString(L"2 " + target.name), file->ReadString(L"Two " + target.name, L"k")) << target.name;
        // Exactly two sections shows nothing from another target's entries reached this file.
        EXPECT_EQ(2u, file->ReadSectionNames().size()) << target.name;
    }
}

TEST_F(IniFilePluginTest, FailuresGiveResultZeroWithTheirMessage) {
    const std::wstring first = File(L"first.ini", "[S]\r\nk=v\r\n");
    const std::wstring second = File(L"second.ini", "[S]\r\nk=v\r\n");

    MessageRecorder initializing;
    // "Half" has a name and items but no IniFilePath; initialization reports it with severity 2,
    // while A and B stay usable.
    auto plugin = MakePlugin({{L"A", first, L"[S]k"}, {L"B", second, L"*"}},
                             {{L"Half.IniFileName", L"half"}, {L"Half.TargetItem", L"*"}}, &initializing);
    EXPECT_EQ((Messages{{2, L"incomplete: Half"}}), MessagesOf(initializing.messages));

    // A locked file fails the capture instead of being stored as empty.
    {
        // The exclusive open makes B's file unreadable until the end of this block.
        UniqueFileHandle holder(CreateFileW(second.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        EXPECT_EQ(0, plugin->GetPluginConfiguration());
        EXPECT_EQ((Messages{{2, L"unreadable: " + second}}), MessagesOf(plugin->GetMessages()));
    }

    // A stored file that is gone stops the restore before anything is written.
    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    WriteBytes(second, "[S]\r\nk=changed\r\n");
    // Removing A's file makes the restore fail at the first target, so B's changed bytes stay as
    // written.
    DeleteFileW(first.c_str());
    EXPECT_EQ(0, plugin->SetPluginConfiguration());
    EXPECT_EQ((Messages{{2, L"not found: " + first}}), MessagesOf(plugin->GetMessages()));
    EXPECT_EQ("[S]\r\nk=changed\r\n", ReadBytes(second));
}

TEST_F(IniFilePluginTest, PagesComeFromTheModuleItselfWithNothingRegistered) {
    // With the registration removed, the page ProgID no longer resolves, yet the plugin still
    // creates its pages from its own module.
    ASSERT_EQ(S_OK, CallEntry("DllUnregisterServer"));
    CLSID unused = {};
    ASSERT_NE(S_OK, CLSIDFromProgID(L"TanglemoorIniFile.PluginPage", &unused));
    const std::wstring chosen = File(L"chosen.ini", "[S]\r\nk=picked\r\n");
    // Picked has no paths and Other only blanks and commas, so both get a page; Fixed has a path
    // and gets none. The pages come back with Other first.
    auto plugin = MakePlugin({{L"Picked", L"", L"[S]k"}, {L"Fixed", chosen, L"[S]k"}, {L"Other", L" , ", L"*"}});
    ASSERT_EQ(2u, plugin->GetPages().size());

    // Without a chosen file a target without paths cannot be captured.
    EXPECT_EQ(0, plugin->GetPluginConfiguration());
    // The template's %s is filled with an empty path.
    EXPECT_EQ((Messages{{2, L"not found: "}}), MessagesOf(plugin->GetMessages()));

    PluginPageHost host;
    IPropertyPage* other = plugin->GetPages().at(0).Get();
    IPropertyPage* picked = plugin->GetPages().at(1).Get();
    HWND window = host.Open(picked);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(L"Picked file", ItemText(window, kDescription));
    EXPECT_EQ(L"", ItemText(window, kFileEdit));
    // Tab focus starts on the file edit.
    EXPECT_EQ(GetDlgItem(window, kFileEdit), host.TabFromButton());
    // Apply with an empty edit is refused with S_FALSE.
    EXPECT_EQ(S_FALSE, picked->Apply());
    SetDlgItemTextW(window, kFileEdit, chosen.c_str());
    // Typing in the edit marks the page dirty, and a successful Apply clears that.
    EXPECT_EQ(S_OK, picked->IsPageDirty());
    SaveScreenshot(host.GetWindow(), L"inifile-target-page.png");
    EXPECT_EQ(S_OK, picked->Apply());
    EXPECT_EQ(S_FALSE, picked->IsPageDirty());
    picked->Deactivate();

    window = host.Open(other);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(L"Other file", ItemText(window, kDescription));
    SetDlgItemTextW(window, kFileEdit, chosen.c_str());
    EXPECT_EQ(S_OK, other->Apply());
    other->Deactivate();

    // After both pages apply, the capture stores the chosen path as the file for both targets and
    // reads Picked's key from it.
    ASSERT_EQ(1, plugin->GetPluginConfiguration());
    EXPECT_EQ(chosen, plugin->GetConfiguration().at(L"Picked"));
    EXPECT_EQ(L"[STR]picked", plugin->GetConfiguration().at(L"Picked.1.k"));
    EXPECT_EQ(chosen, plugin->GetConfiguration().at(L"Other"));
}

// The page, held by its own reference after the plugin is destroyed, still shows its target and
// accepts Apply.
TEST_F(IniFilePluginTest, APageOutlivesItsPluginAndBrowseStartsInTheEnteredFolder) {
    const std::wstring chosen = File(L"chosen.ini", "[S]\r\nk=v\r\n");
    Microsoft::WRL::ComPtr<IPropertyPage> page;
    {
        auto plugin = MakePlugin({{L"Picked", L"", L"[S]k"}});
        ASSERT_EQ(1u, plugin->GetPages().size());
        page = plugin->GetPages().at(0);
    }
    PluginPageHost host;
    const HWND window = host.Open(page.Get());
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(L"Picked file", ItemText(window, kDescription));
    SetDlgItemTextW(window, kFileEdit, chosen.c_str());

    // The canceller waits for the open-file dialog on this thread, cancels it and reports the
    // folder the dialog opened in.
    FileDialogCanceller canceller(GetCurrentThreadId(), host.GetWindow());
    SendMessageW(GetDlgItem(window, kBrowseButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(canceller.Finish()) << "no open-file dialog appeared";
    // Browse starts in the folder of the path typed into the edit.
    EXPECT_EQ(folder_, canceller.GetFolder());
    // Cancelling leaves the edit unchanged.
    EXPECT_EQ(chosen, ItemText(window, kFileEdit));
    EXPECT_EQ(S_OK, page->Apply());
    EXPECT_EQ(S_OK, page->Deactivate());
}

TEST_F(IniFilePluginTest, RegistrationNamesBothClassesAndAPageMadeByProgIdAcceptsNothing) {
    // The database builds the plugin from its installed definition, whose parameters must carry
    // all four message templates.
    PluginDatabase database(ProgramDir() + L"\\plugins\\", L"", L"C:\\cfg\\");
    auto installed = database.CreatePlugin(L"Tanglemoor.IniFile");
    EXPECT_EQ(kClassId, installed->GetClassId());
    for (const wchar_t* key : {L"__NotFoundSchema", L"__NotFoundFile", L"__ReadFileFailed", L"__WriteItemFailed"}) {
        EXPECT_EQ(1u, installed->GetParameters().count(key)) << key;
    }
    installed->SetLibraryPath(ProgramDir() + L"\\VelostraLib.dll");
    installed->Initialize();
    EXPECT_EQ(PluginStatus::Ready, installed->GetStatus());

    Microsoft::WRL::ComPtr<IProvideClassInfo> info;
    // The plugin object must expose class type information through IProvideClassInfo.
    ASSERT_EQ(S_OK, Plugin::CreateObject(LibraryPath(), kClsid, IID_IPlugin).As(&info));
    Microsoft::WRL::ComPtr<ITypeInfo> type;
    EXPECT_EQ(S_OK, info->GetClassInfo(&type));

    // Registration must map both ProgIDs, with the plugin's resolving to kClsid.
    ASSERT_EQ(S_OK, CallEntry("DllRegisterServer"));
    CLSID pageClass = {};
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"TanglemoorIniFile.PluginPage", &pageClass));
    CLSID pluginClass = {};
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"TanglemoorIniFile.PluginImpl", &pluginClass));
    EXPECT_TRUE(IsEqualGUID(kClsid, pluginClass));
    // A page made by ProgID belongs to no target, so it refuses Apply even after a path is typed.
    Microsoft::WRL::ComPtr<IPropertyPage> stray;
    ASSERT_EQ(S_OK, CoCreateInstance(pageClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                     reinterpret_cast<void**>(stray.GetAddressOf())));
    PluginPageHost host;
    const HWND window = host.Open(stray.Get());
    ASSERT_NE(nullptr, window);
    SetDlgItemTextW(window, kFileEdit, L"C:\\anything.ini");
    EXPECT_EQ(S_FALSE, stray->Apply());
    stray->Deactivate();
    stray.Reset();
    // Unregistering at the end undoes this test's registration.
    EXPECT_EQ(S_OK, CallEntry("DllUnregisterServer"));
}

}  // namespace
}  // namespace velostra::test
