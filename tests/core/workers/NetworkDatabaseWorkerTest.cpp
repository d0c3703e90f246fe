/*
 * Tests NetworkDatabaseWorker against the real hosts and lmhosts files in the folder the worker
 * reports, with the system folder's nbtstat.exe swapped for a recording program whose log the
 * fixture reads back. SetUp wraps all three files in SavedFile holders before anything is
 * overwritten, and TearDown releases them in reverse order. Each test drives the worker through
 * its setters and SetSystemConfiguration to write, or GetSystemConfiguration to read. It then
 * compares the worker's texts with each other, with raw file bytes, or with the nbtstat runs the
 * log shows.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SavedState.h"
#include "TestPaths.h"
#include "core/workers/NetworkDatabaseWorker.h"
#include "foundation/Exception.h"

using velostra::core::NetworkDatabaseWorker;
using velostra::test::TryReadBytes;
using velostra::test::SavedFile;

namespace {

// On failure the zero-filled buffer stays untouched, so the result is an empty string rather than
// garbage.
std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

// Two-pass conversion: the first call with a null output buffer returns the needed character
// count, and the second fills a string of exactly that size. Empty input gives a size of 0 and so
// an empty string.
std::wstring AnsiToWide(const std::string& bytes) {
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(size, L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    return text;
}

// Same two-pass conversion for UTF-8, used to read the recorder's log.
std::wstring Utf8ToWide(const std::string& bytes) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    return text;
}

// Works on the prefix's real hosts and lmhosts (the test holds the "hosts"
// lock) with our recording nbtstat.exe in the system folder; everything is
// put back afterwards.
class NetworkDatabaseWorkerTest : public testing::Test {
protected:
    // The saves come before the copy over nbtstat.exe, so the original is held before it is
    // replaced. The ASSERT stops the test here if the recorder cannot be put in place. CopyFileW's
    // FALSE lets it overwrite the existing file.
    void SetUp() override {
        folder = NetworkDatabaseWorker::GetNetworkDatabasePath();
        hostsPath = folder + L"hosts";
        lmHostsPath = folder + L"lmhosts";
        savedHosts = std::make_unique<SavedFile>(hostsPath);
        savedLmHosts = std::make_unique<SavedFile>(lmHostsPath);
        nbtstatPath = SystemFolder() + L"\\nbtstat.exe";
        savedNbtstat = std::make_unique<SavedFile>(nbtstatPath);
        ASSERT_TRUE(CopyFileW((velostra::test::TestProgramDir() + L"\\nbtstat.exe").c_str(), nbtstatPath.c_str(), FALSE));
        // The scratch folder is keyed by the active code page, so runs under different code pages
        // keep separate logs.
        log = velostra::test::ScratchDir(L"nbtstat-" + std::to_wstring(GetACP())) + L"\\nbtstat.log";
        // The log path goes into this process's environment so the recording nbtstat started from
        // here can find it.
        SetEnvironmentVariableW(L"VELOSTRA_RECORDER_LOG", log.c_str());
    }

    // The variable is cleared first, then the holders are released in the reverse of the order
    // SetUp created them.
    void TearDown() override {
        SetEnvironmentVariableW(L"VELOSTRA_RECORDER_LOG", nullptr);
        savedNbtstat.reset();
        savedLmHosts.reset();
        savedHosts.reset();
    }

    // If nbtstat never ran there is no log, and this reads as an empty string.
    std::wstring NbtstatRuns() const { return Utf8ToWide(TryReadBytes(log).value_or("")); }

    std::wstring folder;
    std::wstring hostsPath;
    std::wstring lmHostsPath;
    std::wstring nbtstatPath;
    std::wstring log;
    std::unique_ptr<SavedFile> savedHosts;
    std::unique_ptr<SavedFile> savedLmHosts;
    std::unique_ptr<SavedFile> savedNbtstat;
};

TEST_F(NetworkDatabaseWorkerTest, FilesLiveInTheSystemFoldersDriversEtc) {
    // The expected path ends in a backslash, which SetUp relies on when it appends "hosts" and
    // "lmhosts".
    EXPECT_EQ(SystemFolder() + L"\\drivers\\etc\\", folder);
    NetworkDatabaseWorker worker;
    EXPECT_TRUE(worker.RequireAdministrator());
}

// Texts in the user's ANSI code page survive a restore and a capture, and
// land on disk in that code page with Windows line ends.
TEST_F(NetworkDatabaseWorkerTest, RestoredTextsReadBackUnchangedInTheUsersCodePage) {
    // Picks text the user's ANSI code page can encode: one sample when GetACP reports 932 and
    // another for every other page, so the round trip never hits an unconvertible character.
    const std::wstring local = GetACP() == 932 ? L"\u65e5\u672c\u8a9e\u30db\u30b9\u30c8" : L"caf\u00e9 \u00fcber";
    const struct {
        std::wstring hosts;
        std::wstring lmHosts;
    } cases[] = {
        {L"127.0.0.1 localhost\n10.0.0.5 files # " + local + L"\n", L"10.0.0.7 SERVER #PRE\n"},
        {L"\n\n  10.1.1.1 padded  \n\n", L"# " + local},
    };
    // Each case restores with one worker and captures with a fresh one, so the capture can only
    // come from disk.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << GetACP());
        NetworkDatabaseWorker restore;
        restore.SetHosts(c.hosts);
        restore.SetLmHosts(c.lmHosts);
        restore.SetSystemConfiguration();

        NetworkDatabaseWorker capture;
        capture.GetSystemConfiguration();
        EXPECT_EQ(restore.GetHosts(), capture.GetHosts());
        EXPECT_EQ(restore.GetLmHosts(), capture.GetLmHosts());

        // Turns each LF into CRLF to predict the bytes on disk; `at += 2` steps past the inserted
        // CR and the LF. Example: "a\nb" finds LF at 1, becomes "a\r\nb", then searches from 3 and
        // stops.
        std::wstring onDisk = restore.GetHosts();
        for (size_t at = 0; (at = onDisk.find(L'\n', at)) != std::wstring::npos; at += 2) {
            onDisk.insert(at, 1, L'\r');
        }
        EXPECT_EQ(onDisk, AnsiToWide(TryReadBytes(hostsPath).value_or("")));
    }
}

TEST_F(NetworkDatabaseWorkerTest, LoadedTextsAreTrimmedButCapturedTextsKeptAsRead) {
    NetworkDatabaseWorker loaded;
    loaded.SetHosts(L" \r\n\t10.0.0.1 a\n10.0.0.2 b \n\n");
    loaded.SetLmHosts(L"\n\n");
    EXPECT_EQ(L"10.0.0.1 a\n10.0.0.2 b", loaded.GetHosts());
    EXPECT_EQ(L"", loaded.GetLmHosts());

    ASSERT_TRUE(velostra::test::WriteBytes(hostsPath, "\r\n  10.0.0.3 c  \r\n\r\n"));
    NetworkDatabaseWorker captured;
    captured.GetSystemConfiguration();
    EXPECT_EQ(L"\n  10.0.0.3 c  \n\n", captured.GetHosts());
}

TEST_F(NetworkDatabaseWorkerTest, MissingLmHostsCapturesEmptyAndRestoresAnEmptyFile) {
    // With lmhosts deleted, capture yields an empty text, and restoring still writes a zero-byte
    // file instead of skipping it.
    DeleteFileW(lmHostsPath.c_str());
    NetworkDatabaseWorker worker;
    worker.GetSystemConfiguration();
    EXPECT_EQ(L"", worker.GetLmHosts());

    worker.SetSystemConfiguration();
    const auto written = TryReadBytes(lmHostsPath);
    ASSERT_TRUE(written.has_value()) << "lmhosts was not created";
    EXPECT_EQ("", *written);
}

TEST_F(NetworkDatabaseWorkerTest, EveryRestoreReloadsTheNameCacheWithNbtstat) {
    NetworkDatabaseWorker worker;
    worker.SetHosts(L"127.0.0.1 localhost");
    worker.SetSystemConfiguration();
    // Identical texts are still written and still trigger nbtstat, so two restores must log
    // exactly two runs.
    worker.SetSystemConfiguration();  // same texts again: still runs

    const std::wstring runs = NbtstatRuns();
    size_t count = 0;
    // `++at` resumes one character past each match start, so every "nbtstat.exe" in the log is
    // counted once.
    for (size_t at = 0; (at = runs.find(L"nbtstat.exe", at)) != std::wstring::npos; ++at) {
        ++count;
    }
    EXPECT_EQ(2u, count) << runs;
    // The recorded command line must carry the -R argument, followed by the log's '|' separator.
    EXPECT_NE(std::wstring::npos, runs.find(L" -R|")) << runs;
}

// A text the code page cannot hold must not leave a cut-off system file.
TEST_F(NetworkDatabaseWorkerTest, UnwritableTextFailsAndKeepsTheOldFiles) {
    // The old files use CRLF and are written as raw bytes, so any change at all is detected byte
    // for byte.
    const std::string oldHosts = "127.0.0.1 localhost\r\n10.9.9.9 keep-me\r\n";
    const std::string oldLmHosts = "10.9.9.8 KEEP #PRE\r\n";
    ASSERT_TRUE(velostra::test::WriteBytes(hostsPath, oldHosts));
    ASSERT_TRUE(velostra::test::WriteBytes(lmHostsPath, oldLmHosts));
    // Mixes convertible lines with characters the worker must fail to convert, checking that a
    // failure part-way through the text writes nothing.
    const std::wstring unwritable = L"10.0.0.1 ok\n10.0.0.2 \u0e01\u0e02 \U0001F600\n10.0.0.3 after";

    {
        NetworkDatabaseWorker worker;
        worker.SetHosts(unwritable);
        // When the hosts text fails, lmhosts is left untouched as well as hosts.
        EXPECT_THROW(worker.SetSystemConfiguration(), velostra::Exception);
        EXPECT_EQ(oldHosts, TryReadBytes(hostsPath).value_or("<missing>"));
        EXPECT_EQ(oldLmHosts, TryReadBytes(lmHostsPath).value_or("<missing>"));
    }
    {
        NetworkDatabaseWorker worker;
        worker.SetHosts(L"127.0.0.1 localhost");
        // Here hosts converts fine and only lmhosts fails; the check covers lmhosts.
        worker.SetLmHosts(unwritable);
        EXPECT_THROW(worker.SetSystemConfiguration(), velostra::Exception);
        EXPECT_EQ(oldLmHosts, TryReadBytes(lmHostsPath).value_or("<missing>"));
    }
    // Neither failed restore may reach the nbtstat step, so the log must not exist.
    EXPECT_EQ(L"", NbtstatRuns()) << "nbtstat ran after a failed write";
}

TEST_F(NetworkDatabaseWorkerTest, MissingNbtstatFailsNamingTheCall) {
    // With the recorder deleted, launching nbtstat fails, and the error must surface as a
    // RuntimeException.
    DeleteFileW(nbtstatPath.c_str());
    NetworkDatabaseWorker worker;
    worker.SetHosts(L"127.0.0.1 localhost");
    try {
        worker.SetSystemConfiguration();
        ADD_FAILURE() << "no failure without nbtstat";
    } catch (const velostra::RuntimeException& e) {
        // The message must start with the method name and a bracketed hex code, and the bracket
        // must close on the command line "nbtstat.exe -R".
        EXPECT_EQ(0u, e.GetMessageText().find(L"NetworkDatabaseWorker::SetSystemConfiguration: [0x"))
            << e.GetMessageText();
        EXPECT_NE(std::wstring::npos, e.GetMessageText().find(L"nbtstat.exe -R)]")) << e.GetMessageText();
    }
}

}  // namespace
