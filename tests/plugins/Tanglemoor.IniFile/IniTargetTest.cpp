/*
 * Tests IniTargetCollection and IniTarget: how definition keys become targets, how typed values
 * and section/key patterns split, and how a target reads, writes and finds its INI file. The
 * IniFileTest fixture gives each test its own scratch folder, and its Target helper adds a
 * definition with AddTarget and fetches it back with FindTarget, so reusing a name such as "t" in
 * a loop relies on the later definition replacing the earlier one. Path tests give a comma list of
 * candidates, optionally choose a file with SetFile, then call ResolvePath. ResolvePath expands
 * %VAR% variables and $(target:[section]key) references to other targets' values, and the first
 * existing file wins.
 */
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "foundation/UniqueHandle.h"
#include "plugins/Tanglemoor.IniFile/IniTargetCollection.h"
#include "plugins/Tanglemoor.IniFile/TypedValue.h"
#include "plugins/support/Exception.h"
#include "TestFiles.h"
#include "IniFileTest.h"

namespace velostra::test {
namespace {

using Section = std::map<std::wstring, std::wstring>;

// Keys take the form <target>.IniFileName, .IniFilePath and .TargetItem. A target is made only
// when all three are present, even with empty values as for Empty. Half lacks IniFilePath, so it
// is only listed as incomplete. The nameless ".IniFileName", the dotted ".Hidden" and a plain key
// such as __NotFoundFile make no target and are not listed.
TEST(IniTargetTest, DefinitionKeysMakeTargetsAndListTheIncompleteOnes) {
    IniTargetCollection targets;
    targets.LoadTargets({
        {L"App.IniFileName", L"Application"},
        {L"App.IniFilePath", L"a.ini,, b.ini ,"},
        {L"App.TargetItem", L"[S]k, [S]k,*,,[T]*"},
        {L"Half.IniFileName", L"Half"},
        {L"Half.TargetItem", L"*"},
        {L".IniFileName", L"no name"},
        {L".Hidden.IniFilePath", L"x"},
        {L"__NotFoundFile", L"not found: %s"},
        {L"Empty.IniFileName", L""},
        {L"Empty.IniFilePath", L""},
        {L"Empty.TargetItem", L""},
    });

    // Only App and Empty become targets.
    ASSERT_EQ(2u, targets.GetTargets().size());
    EXPECT_EQ(std::vector<std::wstring>{L"Half"}, targets.GetIncompleteTargets());
    const auto app = targets.FindTarget(L"App");
    ASSERT_TRUE(app);
    EXPECT_EQ(L"Application", app->GetDisplayName());
    // Candidate paths are split at commas and trimmed, and empty entries are dropped, so "a.ini,,
    // b.ini ," gives exactly two.
    EXPECT_EQ((std::vector<std::wstring>{L"a.ini", L"b.ini"}), app->GetCandidatePaths());
    // Patterns form a set: the repeated [S]k is kept once and the empty entry is dropped, which
    // leaves three.
    EXPECT_EQ((std::set<std::wstring>{L"*", L"[S]k", L"[T]*"}), app->GetPatterns());
    const auto empty = targets.FindTarget(L"Empty");
    ASSERT_TRUE(empty);
    // Empty values still make a complete target, one with no paths and no patterns.
    EXPECT_TRUE(empty->HasNoPaths());
    EXPECT_TRUE(empty->GetPatterns().empty());
    // An incomplete target and an empty name both find nothing.
    EXPECT_FALSE(targets.FindTarget(L"Half"));
    EXPECT_FALSE(targets.FindTarget(L""));

    // A second load keeps no stale incomplete names; a target is replaced.
    targets.LoadTargets({{L"App.IniFileName", L"Renamed"}, {L"App.IniFilePath", L""}, {L"App.TargetItem", L"*"}});
    EXPECT_TRUE(targets.GetIncompleteTargets().empty());
    EXPECT_EQ(L"Renamed", targets.FindTarget(L"App")->GetDisplayName());
    // The pointer taken before the reload still holds the old object, while FindTarget now returns
    // a different one.
    EXPECT_TRUE(app != targets.FindTarget(L"App"));
}

// TypedValue::Parse takes the first bracketed tag anywhere in the text as the type, trimmed and
// upper-cased, and the trimmed rest after its first ']' as the text. For example "[item]a]b[c"
// gives ITEM and "a]b[c". Without a closing bracket both parts are empty.
TEST(IniTargetTest, TypedValuesAndPatternsSplitAsStored) {
    const struct {
        const wchar_t* text;
        const wchar_t* type;
        const wchar_t* value;
    } typed[] = {
        {L"[STR]abc", L"STR", L"abc"},
        {L"junk[ str ]  two words  ", L"STR", L"two words"},
        {L"[item]a]b[c", L"ITEM", L"a]b[c"},
        {L"[SECTION]", L"SECTION", L""},
        {L"[NONE", L"", L""},
        {L"plain", L"", L""},
    };
    for (const auto& c : typed) {
        const TypedValue value = TypedValue::Parse(c.text);
        EXPECT_EQ(c.type, value.GetType()) << c.text;
        EXPECT_EQ(c.value, value.GetText()) << c.text;
    }
    // ToText puts the type back in brackets before the text, the reverse of Parse.
    EXPECT_EQ(L"[ITEM]Options", TypedValue(L"ITEM", L"Options").ToText());

    const struct {
        const wchar_t* pattern;
        const wchar_t* section;
        const wchar_t* key;
    } patterns[] = {
        {L"[Options]Font", L"Options", L"Font"},
        {L"  [Options]*  ", L"Options", L"*"},
        {L"[A]b]c", L"A", L"b]c"},
        {L"[]k", L"", L"k"},
        {L"[Open", L"Open", L""},
        {L"", L"", L""},
    };
    // SplitPattern trims the pattern and splits it at the first ']'. The section is what lies
    // between the leading '[' and that bracket, and the key is the rest, so "[A]b]c" gives A and
    // "b]c". With no ']' the remainder is all section, so "[Open" gives Open and an empty key.
    for (const auto& c : patterns) {
        // Both outputs start as "stale", so each case, including the empty pattern, proves that
        // SplitPattern overwrites them.
        std::wstring section = L"stale";
        std::wstring key = L"stale";
        IniTarget::SplitPattern(c.pattern, section, key);
        EXPECT_EQ(c.section, section) << c.pattern;
        EXPECT_EQ(c.key, key) << c.pattern;
    }
}

// ReadString returns null for a missing key or section and also for a key with an empty value.
// ReadSection still lists the empty key, with an empty string. The 12000-character value comes
// back whole.
TEST_F(IniFileTest, ValuesReadAsNullWhenMissingOrEmptyAndWholeWhenLong) {
    const std::string longValue(12000, 'v');
    const std::wstring path = File(L"app.ini", "[S]\r\nk=v\r\nempty=\r\nlong=" + longValue + "\r\n[T]\r\nt=1\r\n");
    IniTargetCollection targets;
    const auto target = Target(targets, L"App", path);

    EXPECT_EQ(NullableString(L"v"), target->ReadString(L"S", L"k"));
    EXPECT_TRUE(target->ReadString(L"S", L"empty").IsNull());
    EXPECT_TRUE(target->ReadString(L"S", L"missing").IsNull());
    EXPECT_TRUE(target->ReadString(L"Missing", L"k").IsNull());
    EXPECT_EQ(std::wstring(longValue.begin(), longValue.end()), target->ReadString(L"S", L"long").GetText());
    EXPECT_EQ((std::vector<std::wstring>{L"S", L"T"}), target->ReadSectionNames());
    EXPECT_EQ((Section{{L"empty", L""}, {L"k", L"v"}, {L"long", std::wstring(longValue.begin(), longValue.end())}}),
              target->ReadSection(L"S"));
    EXPECT_TRUE(target->ReadSection(L"Missing").empty());

    // A null value writes the key with an empty value: the key stays.
    EXPECT_TRUE(target->WriteString(L"T", L"t", NullableString::Null()));
    EXPECT_EQ((Section{{L"t", L""}}), target->ReadSection(L"T"));
    EXPECT_NE(std::string::npos, ReadBytes(path).find("t="));
}

// 400 entries such as "key1000=" plus 100 letters make the section's key list roughly 43,600
// characters. The 150 names of 29 characters each make the name list about 4,500. Both reads are
// expected to return every entry.
TEST_F(IniFileTest, LongSectionsAndSectionListsAreReadWhole) {
    std::string content = "[Big]\r\n";
    Section expected;
    for (int i = 0; i < 400; ++i) {
        const std::wstring key = L"key" + std::to_wstring(1000 + i);
        // Values cycle through 'a' to 'z' by index, so neighbouring keys hold different values.
        const std::wstring value(100, static_cast<wchar_t>(L'a' + i % 26));
        content += Narrow(key) + "=" + Narrow(value) + "\r\n";
        expected[key] = value;
    }
    std::vector<std::wstring> names = {L"Big"};
    for (int i = 0; i < 150; ++i) {
        names.push_back(L"Section-with-a-long-name-" + std::to_wstring(1000 + i));
        content += "[" + Narrow(names.back()) + "]\r\nx=1\r\n";
    }
    IniTargetCollection targets;
    const auto target = Target(targets, L"Big", File(L"big.ini", content));

    EXPECT_EQ(expected, target->ReadSection(L"Big"));
    // Big comes first, then the 150 names in the order they were written.
    EXPECT_EQ(names, target->ReadSectionNames());
}

// A chosen file that does not exist reads as empty or null without throwing, and writing to it
// returns false. A file held open with no sharing makes each read throw __ReadFileFailed, with the
// path as argument 1.
TEST_F(IniFileTest, AMissingFileReadsEmptyAndAFileHeldOpenFailsToBeRead) {
    IniTargetCollection targets;
    const auto missing = Target(targets, L"Missing", L"");
    missing->SetFile(folder_ + L"\\missing.ini");
    EXPECT_TRUE(missing->ReadSectionNames().empty());
    EXPECT_TRUE(missing->ReadString(L"S", L"k").IsNull());
    EXPECT_FALSE(missing->WriteString(L"S", L"k", NullableString(L"v")));

    const std::wstring path = File(L"locked.ini", "[S]\r\nk=v\r\n");
    const auto locked = Target(targets, L"Locked", path);
    // Share mode 0 makes the handle exclusive, so every other open of the file fails until holder
    // is closed at the end of the test.
    UniqueFileHandle holder(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    // Each read gets its own try block, because a throw from the first would skip the other two.
    for (int call = 0; call < 3; ++call) {
        try {
            if (call == 0) {
                locked->ReadString(L"S", L"k");
            } else if (call == 1) {
                locked->ReadSection(L"S");
            } else {
                locked->ReadSectionNames();
            }
            ADD_FAILURE() << "read " << call << " of a locked file did not fail";
        } catch (const VelostraCppLib::Exception& error) {
            EXPECT_EQ(L"__ReadFileFailed", error.GetKey());
            EXPECT_EQ(path, error.GetArgument(1));
        }
    }
}

TEST_F(IniFileTest, TheChosenFileWinsAndCandidatesExpandVariablesAndReferences) {
    const std::wstring data = folder_ + L"\\data";
    CreateDirectoryW(data.c_str(), nullptr);
    const std::wstring sub = File(L"data\\sub.ini", "[S]\r\nk=sub\r\n");
    File(L"main.ini", "[Paths]\r\nData=" + Narrow(data) + "\r\nEmpty=\r\n");
    File(L"chain.ini", "[P]\r\nNext=sub.ini\r\n");
    SetEnvironmentVariableW(L"VELOSTRA_INI_TEST", folder_.c_str());

    IniTargetCollection targets;
    const auto main = Target(targets, L"main", L"%VELOSTRA_INI_TEST%\\main.ini");
    // chain's path takes main's Data value, which is the data folder, and climbs back to the
    // scratch folder's chain.ini.
    const auto chain = Target(targets, L"chain", L"$(main:[Paths]Data)\\..\\chain.ini");
    const struct {
        const wchar_t* paths;
        std::wstring resolved;
    } cases[] = {
        {L"$(main:[Paths]Missing)\\sub.ini,$(main:[Paths]Data)\\sub.ini", sub},
        {L"$(main:[Paths]Empty)sub.ini,$(nobody:[Paths]Data)\\sub.ini", L""},
        {L"$(main:[Paths]Data\\sub.ini", L""},
        {L"$(main:[Paths]Data)\\$(chain:[P]Next)", sub},
        {L"%VELOSTRA_INI_TEST%\\data\\$sub.ini,%VELOSTRA_INI_TEST%\\data\\sub.ini", sub},
    };
    // A reference to a missing key or to an unknown target, or one with no closing parenthesis,
    // yields no file. For example the fourth case expands main's Data to <folder>\data and chain's
    // Next to sub.ini, giving <folder>\data\sub.ini.
    for (const auto& c : cases) {
        const auto target = Target(targets, L"t", c.paths);
        EXPECT_EQ(c.resolved, target->ResolvePath()) << c.paths;
    }
    // main itself resolves by expanding %VELOSTRA_INI_TEST% to the scratch folder.
    EXPECT_EQ(folder_ + L"\\main.ini", main->ResolvePath());

    // A chosen file is the answer while it exists, and nothing once it is gone.
    const auto chosen = Target(targets, L"chosen", L"%VELOSTRA_INI_TEST%\\main.ini");
    chosen->SetFile(sub);
    EXPECT_EQ(sub, chosen->ResolvePath());
    chosen->SetFile(folder_ + L"\\gone.ini");
    EXPECT_EQ(L"", chosen->ResolvePath());
    // Clearing the choice with an empty name falls back to the candidate list.
    chosen->SetFile(L"");
    EXPECT_EQ(folder_ + L"\\main.ini", chosen->ResolvePath());

    // Expanded paths are not cut at any fixed length.
    const std::wstring longFolder = L"C:\\" + std::wstring(300, L'x');
    SetEnvironmentVariableW(L"VELOSTRA_INI_LONG", longFolder.c_str());
    // The folder alone is 303 characters, more than MAX_PATH.
    EXPECT_EQ(longFolder + L"\\a.ini", chain->ExpandPath(L"%VELOSTRA_INI_LONG%\\a.ini"));
}

// Paths are the profile functions' files: a bare file name lies in the
// Windows folder, any other relative path below the current folder. A file of
// the bare name in the current folder is not the one.
TEST_F(IniFileTest, ABareFileNameIsTheWindowsFoldersFileAndOtherRelativePathsTheCurrentFolders) {
    const std::wstring bare = L"velostra-inifile-bare.ini";
    const std::wstring windows = WindowsFolderFile(bare, "[Paths]\r\nFrom=windows\r\n");
    const std::wstring current = File(bare, "[Paths]\r\nFrom=current\r\n");
    CreateDirectoryW((folder_ + L"\\data").c_str(), nullptr);
    const std::wstring sub = File(L"data\\sub.ini", "[Paths]\r\nFrom=sub\r\n");
    File(L"only-here.ini", "[Paths]\r\nFrom=here\r\n");
    // From here on, relative paths are taken against the scratch folder. The fixture's TearDown
    // restores the previous current folder.
    EnterFolder();

    IniTargetCollection targets;
    const struct {
        const wchar_t* paths;
        std::wstring resolved;
        const wchar_t* from;
    } cases[] = {
        {bare.c_str(), windows, L"windows"},
        {L".\\velostra-inifile-bare.ini", current, L"current"},
        {L"data\\sub.ini", sub, L"sub"},
        {L"data/sub.ini", sub, L"sub"},
        {L"only-here.ini", L"", nullptr},
        {L"only-here.ini,data\\sub.ini", sub, L"sub"},
    };
    // Each case checks that ResolvePath and ReadString use the same file, using its From value.
    // only-here.ini gives nothing, since a bare name is looked for only in the Windows folder.
    // Forward slashes work as separators.
    for (const auto& c : cases) {
        const auto target = Target(targets, L"t", c.paths);
        EXPECT_EQ(c.resolved, target->ResolvePath()) << c.paths;
        EXPECT_EQ(c.from ? NullableString(c.from) : NullableString::Null(), target->ReadString(L"Paths", L"From"))
            << c.paths;
    }

    // A chosen (or stored) bare name is the Windows folder's file too, for
    // writing as for reading.
    const auto chosen = Target(targets, L"chosen", L"");
    chosen->SetFile(bare);
    EXPECT_EQ(windows, chosen->ResolvePath());
    ASSERT_TRUE(chosen->WriteString(L"Paths", L"Written", NullableString(L"yes")));
    // After Flush the Windows folder's file must hold the new key, while the current folder's file
    // of the same name stays byte for byte as written.
    chosen->Flush();
    EXPECT_NE(std::string::npos, ReadBytes(windows).find("Written=yes"));
    EXPECT_EQ("[Paths]\r\nFrom=current\r\n", ReadBytes(current));
    // A chosen bare name that exists only in the current folder resolves to nothing, just as the
    // candidate case did.
    chosen->SetFile(L"only-here.ini");
    EXPECT_EQ(L"", chosen->ResolvePath());
}

// Reference cycles, including a target naming itself, end with no path rather than looping without
// end. A still resolves, because its second candidate is a plain existing file.
TEST_F(IniFileTest, AReferenceCycleResolvesToNothingAndTheNextCandidateIsTried) {
    const std::wstring plain = File(L"plain.ini", "[Other]\r\nk=v\r\n");
    // loop.ini's [P]k holds the scratch folder, so each $(X:[P]k)\loop.ini would name loop.ini
    // itself if its reference could be resolved.
    File(L"loop.ini", "[P]\r\nk=" + Narrow(folder_) + "\r\n");
    IniTargetCollection targets;
    // A refers to B, B to C and C back to A; A falls back on a plain path.
    const auto a = Target(targets, L"A", L"$(B:[P]k)\\loop.ini," + plain);
    const auto b = Target(targets, L"B", L"$(C:[P]k)\\loop.ini");
    const auto c = Target(targets, L"C", L"$(A:[P]k)\\loop.ini");
    const auto self = Target(targets, L"Self", L"$(Self:[P]k)\\loop.ini");

    EXPECT_EQ(plain, a->ResolvePath());
    // A resolves to plain.ini, which has no [P]k, so a chain that goes through A gives C and B no
    // folder.
    EXPECT_EQ(L"", b->ResolvePath());
    EXPECT_EQ(L"", c->ResolvePath());
    EXPECT_EQ(L"", self->ResolvePath());
    // Reading from a target with no file returns null instead of throwing.
    EXPECT_TRUE(self->ReadString(L"P", L"k").IsNull());
}

}  // namespace
}  // namespace velostra::test
