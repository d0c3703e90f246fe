/*
 * Tests the INI capture and restore functions. CaptureIniTargets turns each target's patterns into
 * an ordered IniEntryList of "Target", "Target.N" and "Target.N.key" entries with typed values.
 * RestoreIniTargets takes such a list in any order and rewrites the files to match it. Each test
 * builds files and targets with the IniFileTest fixture helpers, captures, overwrites the files,
 * restores, and then compares what the profile functions read back. Recorder stands in for the
 * reporter so errors and progress lines can be asserted, and InDictionaryOrder reorders entries
 * the way a host dictionary hands them back.
 */
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IniFileTest.h"
#include "foundation/BString.h"
#include "foundation/UniqueHandle.h"
#include "plugins/Tanglemoor.IniFile/IniConfiguration.h"

namespace velostra::test {
namespace {

using Section = std::map<std::wstring, std::wstring>;
using Contents = std::map<std::wstring, Section>;

// Keeps every report in arrival order so a test can compare whole sequences; both vectors are
// public so tests can assert on them directly.
class Recorder : public IniReporter {
public:
    // Joins the key and each value with "|": key "__NotFoundFile" with values {"a.ini / b.ini"}
    // becomes "__NotFoundFile|a.ini / b.ini", and a single empty value leaves "__NotFoundFile|".
    void ReportError(const std::wstring& key, const std::vector<std::wstring>& values) override {
        std::wstring text = key;
        for (const std::wstring& value : values) {
            text += L"|" + value;
        }
        errors.push_back(text);
    }
    void ReportProgress(const std::wstring& text) override { progress.push_back(text); }

    std::vector<std::wstring> errors;
    std::vector<std::wstring> progress;
};

// Every section and key of an INI file, read through the profile functions.
Contents Read(const std::wstring& path) {
    // A throwaway collection with one unconfigured target is pointed at the path with SetFile. The
    // result is keyed by std::map, so comparisons ignore the order of sections and keys in the
    // file.
    IniTargetCollection reader;
    reader.AddTarget(L"reader", L"", L"", L"");
    const auto target = reader.FindTarget(L"reader");
    target->SetFile(path);
    Contents contents;
    for (const std::wstring& section : target->ReadSectionNames()) {
        contents[section] = target->ReadSection(section);
    }
    return contents;
}

// The order a Dictionary enumerates its keys in: the user locale's collation.
IniEntryList InDictionaryOrder(IniEntryList entries) {
    // The sort is stable, so entries whose keys compare equal under the locale keep their capture
    // order; only a strict VARCMP_LT counts as less.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        BString left(a.first);
        BString right(b.first);
        // VarBstrCmp reports VARCMP_LT, VARCMP_EQ or VARCMP_GT as an HRESULT, hence the cast
        // before comparing.
        return VarBstrCmp(left.Get(), right.Get(), LOCALE_USER_DEFAULT, 0) == static_cast<HRESULT>(VARCMP_LT);
    });
    return entries;
}

using IniConfigurationTest = IniFileTest;

// "*" replaces the whole file's sections, "[S]*" one section, "[S]k" one key
// (an absent key comes back empty); nothing else in the file changes.
TEST_F(IniConfigurationTest, PatternsCaptureAndRestoreWhatTheyName) {
    // Per case: the file's bytes, the target's pattern list, the entries expected after the
    // leading target-to-path entry, the bytes written over the file before restoring, the contents
    // expected afterwards and the expected progress lines.
    const struct {
        const char* name;
        std::string content;
        std::wstring items;
        IniEntryList entries;  // after the file entry
        std::string changed;
        Contents restored;
        std::vector<std::wstring> progress;
    } cases[] = {
        {"all sections",
         "[A]\r\na1=x\r\na2=y \r\n[B]\r\nb=z\r\n",
         L"*",
         {{L"App.0", L"[ALL_SECTION]"},
          {L"App.1", L"[ITEM]A"},
          {L"App.1.a1", L"[STR]x"},
          {L"App.1.a2", L"[STR]y"},
          {L"App.2", L"[ITEM]B"},
          {L"App.2.b", L"[STR]z"}},
         "[C]\r\nc=1\r\n[A]\r\na1=changed\r\nextra=1\r\n",
         {{L"A", {{L"a1", L"x"}, {L"a2", L"y"}}}, {L"B", {{L"b", L"z"}}}},
         {L"=====================\nApp file\n---------------------", L"[A]a1=x", L"[A]a2=y", L"[B]b=z",
          L"====================="}},
        {"sections and keys",
         "[S]\r\nk1=one\r\nk2=  two  \r\n[T]\r\nt=1\r\nu=2\r\n",
         L"[T]u, [T]missing, [Gone]*, [S]*",
         {{L"App.1", L"[SECTION]Gone"},
          {L"App.2", L"[SECTION]S"},
          {L"App.2.k1", L"[STR]one"},
          {L"App.2.k2", L"[STR]two"},
          {L"App.3", L"[ITEM]T"},
          {L"App.3.missing", L"[NONE]"},
          {L"App.4", L"[ITEM]T"},
          {L"App.4.u", L"[STR]2"}},
         "[Gone]\r\ng=1\r\n[S]\r\nk1=changed\r\nk3=new\r\n[T]\r\nt=kept\r\nu=changed\r\n",
         {{L"S", {{L"k1", L"one"}, {L"k2", L"two"}}}, {L"T", {{L"missing", L""}, {L"t", L"kept"}, {L"u", L"2"}}}},
         {L"=====================\nApp file\n---------------------", L"[S]k1=one", L"[S]k2=two", L"[T]missing=",
          L"[T]u=2", L"====================="}},
        {"patterns that name no section and key",
         "[S]\r\nk=v\r\n",
         L"junk, [S], [S]k",
         {{L"App.1", L"[ITEM]S"}, {L"App.1.k", L"[STR]v"}},
         "[S]\r\nk=changed\r\n",
         {{L"S", {{L"k", L"v"}}}},
         {L"=====================\nApp file\n---------------------", L"[S]k=v", L"====================="}},
    };
    // In the second case the whole-section patterns [Gone]* and [S]* are numbered 1 and 2, ahead
    // of the key patterns. Gone has no section in the file, so it is stored as [SECTION]Gone with
    // no keys, and restoring it deletes the [Gone] written later. Values are stored trimmed, so
    // "k2=  two  " becomes [STR]two. In the third case "junk" and "[S]" name no key and add
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = File(L"app.ini", c.content);
        IniTargetCollection targets;
        Target(targets, L"App", path, c.items);
        Recorder recorder;
        IniEntryList entries;
        ASSERT_TRUE(CaptureIniTargets(targets, entries, recorder));
        // The capture begins with the target's name mapped to the file it resolved to, so that
        // pair is prepended to the case's entries.
        IniEntryList expected = {{L"App", path}};
        expected.insert(expected.end(), c.entries.begin(), c.entries.end());
        EXPECT_EQ(expected, entries);

        // This replaces the whole file, so the restore has to drop sections and keys the capture
        // never saw, such as [C] and extra=1 in the first case, as well as write back the old
        // values.
        WriteBytes(path, c.changed);
        // Restoring from locale order rather than capture order checks that entries are matched by
        // their dotted names, not by position.
        ASSERT_TRUE(RestoreIniTargets(InDictionaryOrder(entries), targets, recorder));
        EXPECT_EQ(c.restored, Read(path));
        EXPECT_EQ(c.progress, recorder.progress);
        EXPECT_TRUE(recorder.errors.empty());
    }
}

// The three names differ only in punctuation, and each must restore only its own file's sections
// however the entries are interleaved.
TEST_F(IniConfigurationTest, TargetsWhoseNamesCollateTogetherKeepTheirOwnSections) {
    IniTargetCollection targets;
    std::map<std::wstring, std::wstring> paths;
    for (const wchar_t* name : {L"AB", L"A-B", L"A'B"}) {
        const std::string tag = Narrow(name);
        paths[name] = File(std::wstring(name) == L"A'B" ? L"quote.ini" : std::wstring(name) + L".ini",
                           "[First " + tag + "]\r\nk=1 " + tag + "\r\n[Second " + tag + "]\r\nk=2 " + tag + "\r\n");
        // Each target names one key in each of its own sections, so every file yields two numbered
        // sections with one key each.
        Target(targets, name, paths[name], L"[First " + std::wstring(name) + L"]k,[Second " + name + L"]k");
    }
    Recorder recorder;
    IniEntryList entries;
    ASSERT_TRUE(CaptureIniTargets(targets, entries, recorder));

    // The dictionary's order, and one that puts every target's numbered
    // sections before any key.
    IniEntryList interleaved;
    // Pass 0 takes target and section entries (fewer than two dots) and pass 1 the keys; "A-B.1.k"
    // has two dots, so it goes last. This split works because no target name contains a dot.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& entry : entries) {
            const bool isKey = std::count(entry.first.begin(), entry.first.end(), L'.') == 2;
            if (isKey == (pass == 1)) {
                interleaved.push_back(entry);
            }
        }
    }
    // Both orders separate a section entry from its keys, so the restore must gather each target's
    // records before writing.
    for (const IniEntryList& configuration : {InDictionaryOrder(entries), interleaved}) {
        for (const auto& named : paths) {
            // Leaves only a changed [First] section, so each restore has to reset k there and
            // recreate [Second].
            WriteBytes(named.second, "[First " + Narrow(named.first) + "]\r\nk=changed\r\n");
        }
        ASSERT_TRUE(RestoreIniTargets(configuration, targets, recorder));
        for (const auto& named : paths) {
            const std::wstring& name = named.first;
            EXPECT_EQ((Contents{{L"First " + name, {{L"k", L"1 " + name}}}, {L"Second " + name, {{L"k", L"2 " + name}}}}),
                      Read(named.second))
                << name;
        }
    }
    EXPECT_TRUE(recorder.errors.empty());
}

// Target B fails, so the capture returns false after A's entries and never reaches C.
TEST_F(IniConfigurationTest, ATargetThatCannotBeFoundOrReadStopsTheCaptureAndKeepsEarlierEntries) {
    const std::wstring good = File(L"good.ini", "[S]\r\nk=v\r\n");
    const std::wstring locked = File(L"locked.ini", "[S]\r\nk=v\r\n");
    // An empty path list gives one empty value. Two candidates that resolve to nothing are joined
    // with " / ", with the environment variable left unexpanded. An existing file that cannot be
    // opened gives __ReadFileFailed.
    const struct {
        const wchar_t* paths;
        std::wstring error;
    } cases[] = {
        {L"", L"__NotFoundFile|"},
        {L"%VELOSTRA_NOWHERE%\\a.ini,C:\\nowhere\\b.ini", L"__NotFoundFile|%VELOSTRA_NOWHERE%\\a.ini / C:\\nowhere\\b.ini"},
        {locked.c_str(), L"__ReadFileFailed|" + locked},
    };
    // Share mode 0 makes other opens of the file fail while this handle lives. The handle is held
    // across all cases, but only the third case names this file.
    UniqueFileHandle holder(CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    for (const auto& c : cases) {
        IniTargetCollection targets;
        Target(targets, L"A", good, L"[S]k");
        Target(targets, L"B", c.paths, L"[S]k");
        Target(targets, L"C", good, L"[S]k");
        Recorder recorder;
        IniEntryList entries;
        EXPECT_FALSE(CaptureIniTargets(targets, entries, recorder)) << c.paths;
        EXPECT_EQ(std::vector<std::wstring>{c.error}, recorder.errors);
        // Only A's entries are present; C's are absent because the capture stops at B.
        EXPECT_EQ((IniEntryList{{L"A", good}, {L"A.1", L"[ITEM]S"}, {L"A.1.k", L"[STR]v"}}), entries) << c.paths;
    }
}

TEST_F(IniConfigurationTest, ARestoreStopsAtAFileThatIsGoneOrLockedAndWritesNothingAfterIt) {
    const std::wstring gone = File(L"gone.ini", "[S]\r\nk=v\r\n");
    const std::wstring locked = File(L"locked.ini", "[S]\r\nk=v\r\n");
    const std::wstring later = File(L"later.ini", "[S]\r\nk=v\r\n");
    IniTargetCollection targets;
    // All three targets use "*", so each file's whole contents are captured and restored.
    Target(targets, L"A", gone, L"*");
    Target(targets, L"B", locked, L"*");
    Target(targets, L"C", later, L"*");
    Recorder captured;
    IniEntryList entries;
    ASSERT_TRUE(CaptureIniTargets(targets, entries, captured));
    for (const std::wstring& path : {gone, locked, later}) {
        WriteBytes(path, "[S]\r\nk=changed\r\n[New]\r\nn=1\r\n");
    }

    // With A's file missing, the restore fails at once with one __NotFoundFile error and no
    // progress line.
    DeleteFileW(gone.c_str());
    Recorder first;
    EXPECT_FALSE(RestoreIniTargets(entries, targets, first));
    EXPECT_EQ(std::vector<std::wstring>{L"__NotFoundFile|" + gone}, first.errors);
    EXPECT_TRUE(first.progress.empty());

    // Recreating A's file moves the failure to B; A is then restored before B's lock stops the
    // run.
    WriteBytes(gone, "[S]\r\nk=changed\r\n");
    // Snapshot taken so the check below can show nothing was written to B.
    const std::string lockedBytes = ReadBytes(locked);
    UniqueFileHandle holder(CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    Recorder second;
    EXPECT_FALSE(RestoreIniTargets(entries, targets, second));
    EXPECT_EQ(std::vector<std::wstring>{L"__ReadFileFailed|" + locked}, second.errors);
    // The handle is released before reading, since its share mode 0 keeps any other open of the
    // file failing.
    holder.reset();
    EXPECT_EQ((Contents{{L"S", {{L"k", L"v"}}}}), Read(gone));
    EXPECT_EQ(lockedBytes, ReadBytes(locked));
    // C keeps the changed contents, including [New], because the restore stopped before reaching
    // it.
    EXPECT_EQ((Contents{{L"S", {{L"k", L"changed"}}}, {L"New", {{L"n", L"1"}}}}), Read(later));
}

// A configuration stored with a bare file name, as it was found, goes back
// into the file the profile functions read it from: the Windows folder's.
TEST_F(IniConfigurationTest, AStoredBareFileNameRestoresTheWindowsFoldersFile) {
    // The same bare name exists both in the Windows folder and in the test's folder, and only the
    // Windows folder's copy may change.
    const std::wstring bare = L"velostra-inifile-stored.ini";
    const std::wstring windows = WindowsFolderFile(bare, "[S]\r\nk=changed\r\n");
    const std::wstring current = File(bare, "[S]\r\nk=current\r\n");
    EnterFolder();
    IniTargetCollection targets;
    Target(targets, L"App", bare, L"[S]k");
    // The stored entries are given directly and name the file by its bare name, exactly as the
    // target lists it.
    const IniEntryList stored = {{L"App", bare}, {L"App.1", L"[ITEM]S"}, {L"App.1.k", L"[STR]restored"}};

    Recorder recorder;
    ASSERT_TRUE(RestoreIniTargets(stored, targets, recorder));
    EXPECT_TRUE(recorder.errors.empty());
    EXPECT_EQ((Contents{{L"S", {{L"k", L"restored"}}}}), Read(windows));
    // The same-named file in the test's folder keeps its contents.
    EXPECT_EQ((Contents{{L"S", {{L"k", L"current"}}}}), Read(current));

    // A capture through a bare candidate stores that file's full path.
    IniTargetCollection fresh;
    Target(fresh, L"App", bare, L"[S]k");
    IniEntryList captured;
    // The value read back is the one the restore above wrote.
    ASSERT_TRUE(CaptureIniTargets(fresh, captured, recorder));
    EXPECT_EQ((IniEntryList{{L"App", windows}, {L"App.1", L"[ITEM]S"}, {L"App.1.k", L"[STR]restored"}}), captured);
}

TEST_F(IniConfigurationTest, StoredEntriesWithoutATargetOrSectionAreIgnored) {
    const std::wstring path = File(L"app.ini", "[S]\r\nk=v\r\n");
    IniTargetCollection targets;
    Target(targets, L"App", path, L"[S]k");
    // Removed has no target in the collection, App.1.k has no App.1 entry, App.2 has an unknown
    // section type and App.3.k an unknown value type. Only App.3.j is usable, and it is written
    // trimmed to "spaced"; none of these cases produces an error.
    const IniEntryList configuration = {
        {L"Removed", path},   {L"Removed.0", L"[ALL_SECTION]"}, {L"Removed.1", L"[ITEM]S"},
        {L"Removed.1.k", L"[STR]other"}, {L"App", path}, {L"App.1.k", L"[STR]unnumbered"},
        {L"App.2", L"[UNKNOWN]S"},       {L"App.2.k", L"[STR]untyped"}, {L"App.3", L"[ITEM]S"},
        {L"App.3.k", L"[BAD]x"},         {L"App.3.j", L"[STR] spaced "},
    };
    Recorder recorder;
    ASSERT_TRUE(RestoreIniTargets(configuration, targets, recorder));
    EXPECT_EQ((Contents{{L"S", {{L"j", L"spaced"}, {L"k", L"v"}}}}), Read(path));
    EXPECT_TRUE(recorder.errors.empty());

    // Records are still collected for Removed, even though the restore ignores it for lack of a
    // target.
    const auto records = CollectIniRestoreRecords(configuration);
    ASSERT_EQ(1u, records.count(L"Removed"));
    EXPECT_TRUE(records.at(L"Removed").IsClearAll());
    EXPECT_EQ(path, records.at(L"App").GetFile());
    // App's only usable section comes from an [ITEM] entry, which updates keys instead of
    // replacing the section, so no section is marked for replacement.
    EXPECT_TRUE(records.at(L"App").GetSectionsToReplace().empty());
}

}  // namespace
}  // namespace velostra::test
