// The capture under Wine in a fresh configuration root with test plug-ins:
// what config.xml, agent.xml, the plug-ins' files and the desktop shortcut
// hold afterwards, and that every failure is told once and leaves agent.xml
// as it was.
#include <winsock2.h>
#include <gtest/gtest.h>

#include <windows.h>

#include "TestFiles.h"
#include "WizardTestSupport.h"
#include "core/config/AutoMappingDocument.h"
#include "core/config/Configuration.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/plugin/VelostraPluginWorker.h"
#include "core/workers/ExecutionWorker.h"
#include "foundation/DOMDocument.h"
#include "foundation/StringUtil.h"
#include "wizard/CWizardSession.h"
#include "wizard/CWizardThread.h"
#include "wizard/WizardResources.h"

using namespace velostra;
using namespace velostra::ui::wizard;
using velostra::test::ProgressRecorder;
using velostra::test::ReadBytes;
using velostra::test::WizardProgram;
using velostra::test::WriteBytes;

namespace {

// An attribute lookup that fails for any reason counts as absent.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// An agent.xml with this configuration's old entry, another one, and the
// other one as current.
const char kAgentXml[] =
    "<VelostraAgent version='1.0'><AutoMapping currentConfiguration='Elsewhere'>"
    "<Configuration name='Elsewhere'><NetworkInterface/></Configuration>"
    "<Configuration name='%NAME%'><NetworkInterface/></Configuration>"
    "</AutoMapping></VelostraAgent>";

// What a test ticks in the wizard: built-in items, plug-in names and application command lines,
// applied by Choose.
struct Choices {
    std::vector<SettingItem> items;
    std::vector<std::wstring> plugins;
    std::vector<core::CommandLine> applications;
};

// Drives CWizardThread::SaveConfig directly on a session over a WizardProgram with three test
// plug-ins, and records its progress so each test can check phases, successes and failures.
class CaptureTest : public velostra::test::WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        Fresh();
    }

    // A new program folder and session, as at a wizard start.
    void Fresh() {
        // ShortCut() is built from name_, so the previous row's shortcut is removed while name_
        // still holds that row's name.
        if (!name_.empty()) {
            ::DeleteFileW(ShortCut().c_str());
        }
        session_.reset();
        program_.reset();
        progress_ = ProgressRecorder();
        program_ = std::make_unique<WizardProgram>(L"wizard-capture");
        // P1 and P2 both write data.xml and shared.dat with different text, so the tests can tell
        // whose private file and whose shared file survived.
        program_->AddPlugin({L"P1", L"NORMAL", L"First", false,
                             {{L"Capture.A", L"1"}, {L"WritePrivate", L"data.xml"}, {L"WriteFile", L"shared.dat"},
                              {L"WriteText", L"first"}}});
        program_->AddPlugin({L"P2", L"BOOTSTRAP", L"Second", false,
                             {{L"Capture.B", L"two"}, {L"WritePrivate", L"data.xml"}, {L"WriteFile", L"shared.dat"},
                              {L"WriteText", L"second"}}});
        // PF is given only an HRESULT setting, and the failure table expects its capture to fail
        // as a COM error.
        program_->AddPlugin({L"PF", L"NORMAL", L"Failing", false, {{L"GetHResult", L"80004005"}}});
        session_ = std::make_unique<CWizardSession>(&job_);
    }

    void TearDown() override {
        ::DeleteFileW(ShortCut().c_str());
        session_.reset();
        program_.reset();
    }

    // Sets the choices as a user would, then resets the outside state a capture touches: the
    // shortcut is removed and agent.xml is rewritten from kAgentXml, so later checks can compare
    // it with Agent().
    void Choose(const std::wstring& name, const Choices& choices) {
        name_ = name;
        session_->SetName(name);
        session_->SetIconId(6);
        for (SettingItem item : choices.items) {
            session_->SetItemSelected(item, true);
        }
        for (const std::wstring& plugin : choices.plugins) {
            session_->SetPluginSelected(plugin, true);
            session_->SetItemSelected(Plugins, true);
        }
        session_->SetApplications(choices.applications);
        job_.SetDestinationFolder(program_->ConfigRoot() + name);
        ::DeleteFileW(ShortCut().c_str());
        WriteBytes(core::AutoMappingDocument::GetFilePath(), Agent());
    }

    std::string Agent() const { return Utf8Replace(kAgentXml, "%NAME%", name_); }
    static std::string Utf8Replace(std::string text, const std::string& from, const std::wstring& to) {
        // Replaces the first %NAME% only, inserting the wide name as UTF-8 so it matches the bytes
        // later read back from agent.xml.
        text.replace(text.find(from), from.size(), velostra::test::Utf8(to));
        return text;
    }

    // Runs the capture on the test thread; the tests treat 0 as success and -1 as failure.
    int Capture() { return job_.SaveConfig(SaveConfigParam{session_.get(), &progress_}); }

    std::wstring Folder() const { return program_->ConfigRoot() + name_ + L"\\"; }
    std::wstring ShortCut() const { return velostra::test::DesktopFolder() + L"\\" + name_ + L".lnk"; }

    std::unique_ptr<core::Configuration> Saved() const {
        auto configuration = std::make_unique<core::Configuration>(Folder());
        configuration->Load(Folder() + L"config.xml");
        return configuration;
    }

    // The names of the entries in agent.xml and the current configuration.
    static std::vector<std::wstring> AgentEntries(std::wstring& current) {
        velostra::DOMDocument document;
        document.Load(core::AutoMappingDocument::GetFilePath());
        const DOMElement mapping = document.SelectSingleNode(L"//VelostraAgent/AutoMapping");
        current = mapping.GetAttribute(L"currentConfiguration");
        std::vector<std::wstring> names;
        for (const DOMElement& entry : mapping.SelectNodes(L"Configuration")) {
            names.push_back(entry.GetAttribute(L"name"));
        }
        return names;
    }

    // Which built-in items a configuration holds, as item numbers.
    static std::vector<int> Items(const core::Configuration& c) {
        // The index follows the order of these getters, so 0 is the network database worker and 9
        // the plug-in worker. For example, ticking NetworkDatabase, NetworkInterface, Domain,
        // Printer and Execution plus plug-ins gives {0, 1, 2, 6, 8, 9}.
        const bool present[] = {c.GetNetworkDatabaseWorker() != nullptr, c.GetNetworkInterfaceWorker() != nullptr,
                                c.GetDomainWorker() != nullptr, c.GetSharedResourceWorker() != nullptr,
                                c.GetInternetOptionWorker() != nullptr, c.GetNetworkRedirectionWorker() != nullptr,
                                c.GetPrinterWorker() != nullptr, c.GetDesktopWorker() != nullptr,
                                c.GetExecutionWorker() != nullptr, c.GetVelostraPluginWorker() != nullptr};
        std::vector<int> items;
        for (int i = 0; i < 10; ++i) {
            if (present[i]) {
                items.push_back(i);
            }
        }
        return items;
    }

    std::unique_ptr<WizardProgram> program_;
    // job_ is declared before session_, so the session, built with a pointer to it, is destroyed
    // first.
    CWizardThread job_;
    std::unique_ptr<CWizardSession> session_;
    ProgressRecorder progress_;
    std::wstring name_;
};

TEST_F(CaptureTest, NothingChosenWritesNameAndIconRemovesTheAgentEntryAndMakesTheShortcut) {
    Choose(L"Capture none", {});
    // With nothing ticked the only phases are the folder, the settings file and the shortcut. The
    // old entry for this name leaves agent.xml, and Elsewhere stays current.
    ASSERT_EQ(0, Capture());
    EXPECT_EQ(1, progress_.successes);
    EXPECT_EQ(1, progress_.Endings());
    EXPECT_EQ((std::vector<std::wstring>{LoadResourceString(IDS_PHASE_DESTINATION),
                                         LoadResourceString(IDS_PHASE_SETTINGS_FILE),
                                         LoadResourceString(IDS_PHASE_SHORTCUT)}),
              progress_.phases);
    const auto saved = Saved();
    EXPECT_EQ(L"Capture none", saved->GetName());
    EXPECT_EQ(6, saved->GetIconId());
    EXPECT_TRUE(Items(*saved).empty());
    std::wstring current;
    EXPECT_EQ(std::vector<std::wstring>{L"Elsewhere"}, AgentEntries(current));
    EXPECT_EQ(L"Elsewhere", current);
    EXPECT_TRUE(Exists(ShortCut()));
}

TEST_F(CaptureTest, ItemsApplicationsAndPluginsLandInConfigXmlAndTheFolder) {
    Choose(L"Capture items",
           {{NetworkDatabase, NetworkInterface, Domain, Printer, Execution},
            {L"P1", L"P2"},
            {core::CommandLine(L"C:\\Tools\\vpn.exe", L"/connect"), core::CommandLine(L"", L"")}});
    // On failure the first recorded failure text is printed to explain it.
    ASSERT_EQ(0, Capture()) << (progress_.failures.empty() ? "" : velostra::test::Utf8(progress_.failures[0]));
    EXPECT_EQ(1, progress_.Endings());
    // The folder, five items, two plug-ins (in their folders' order), the file, the shortcut.
    EXPECT_EQ(10u, progress_.phases.size());
    // Phases 0 to 5 are the folder and the five items, so the plug-ins' titles come at 6 and 7.
    EXPECT_EQ(L"First", progress_.phases[6]);
    EXPECT_EQ(L"Second", progress_.phases[7]);

    const auto saved = Saved();
    // Printer is item 6 and Execution item 8; item 9 is there because plug-ins were captured.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 6, 8, 9}), Items(*saved));
    const auto& commands = saved->GetExecutionWorker()->GetCommandLines();
    ASSERT_EQ(2u, commands.size());
    EXPECT_EQ(L"C:\\Tools\\vpn.exe", commands[0].GetCommand());
    EXPECT_EQ(L"/connect", commands[0].GetArgument());
    // The empty command line is kept as given, so it holds slot 1.
    EXPECT_EQ(L"", commands[1].GetCommand());
    const core::VelostraPluginWorker* plugins = saved->GetVelostraPluginWorker();
    ASSERT_NE(nullptr, plugins->FindPlugin(L"P1"));
    ASSERT_NE(nullptr, plugins->FindPlugin(L"P2"));
    // The settings are stored without their Capture. prefix: Capture.A=1 comes back as A=1.
    EXPECT_EQ(L"1", plugins->FindPlugin(L"P1")->GetConfiguration().at(L"A"));
    EXPECT_EQ(L"two", plugins->FindPlugin(L"P2")->GetConfiguration().at(L"B"));
    // PF was not chosen, so it has no entry.
    EXPECT_EQ(nullptr, plugins->FindPlugin(L"PF"));

    // Each plug-in's private file moved in; the file both wrote is the second's.
    EXPECT_EQ("first", ReadBytes(Folder() + L"P1.data.xml"));
    EXPECT_EQ("second", ReadBytes(Folder() + L"P2.data.xml"));
    EXPECT_EQ("second", ReadBytes(Folder() + L"shared.dat"));
    // The shared file ends in the configuration folder and not in the temporary folder.
    EXPECT_FALSE(Exists(GetTempFolderPath() + L"shared.dat"));
    // The captured plug-ins left the session; the others stay.
    EXPECT_FALSE(session_->OwnsPlugin(nullptr));
    // Three plug-ins were loaded and two were captured, which leaves one non-null slot.
    int left = 0;
    for (const auto& plugin : session_->GetPlugins()) {
        left += plugin ? 1 : 0;
    }
    EXPECT_EQ(1, left);

    std::wstring current;
    // The new entry is appended after Elsewhere and becomes current.
    EXPECT_EQ((std::vector<std::wstring>{L"Elsewhere", L"Capture items"}), AgentEntries(current));
    EXPECT_EQ(L"Capture items", current);
    EXPECT_TRUE(Exists(ShortCut()));
}

TEST_F(CaptureTest, NetworkInterfacesWithoutAnyChosenStillNameTheConfigurationAsCurrent) {
    Choose(L"Capture no interfaces", {{NetworkInterface}, {}, {}});
    ASSERT_EQ(0, Capture());
    const auto saved = Saved();
    ASSERT_NE(nullptr, saved->GetNetworkInterfaceWorker());
    // An interface item with no adapter or dial-up entry still makes this configuration current in
    // agent.xml.
    EXPECT_TRUE(saved->GetNetworkInterfaceWorker()->GetInterfaces().empty());
    EXPECT_TRUE(saved->GetNetworkInterfaceWorker()->GetRasEntries().empty());
    std::wstring current;
    EXPECT_EQ((std::vector<std::wstring>{L"Elsewhere", L"Capture no interfaces"}), AgentEntries(current));
    EXPECT_EQ(L"Capture no interfaces", current);
}

TEST_F(CaptureTest, ReplacingAConfigurationRewritesConfigXmlAndKeepsItsOtherFiles) {
    Choose(L"Capture replaced", {{Domain}, {}, {}});
    // Stands for an earlier capture: a config.xml with network database and desktop items, plus a
    // plug-in file that is no longer chosen.
    CreateDirectoryW(Folder().c_str(), nullptr);
    {
        core::Configuration old(Folder());
        old.SetName(L"Capture replaced");
        old.EnableNetworkDatabaseWorker(true);
        old.EnableDesktopWorker(true);
        old.Save(Folder() + L"config.xml");
    }
    WriteBytes(Folder() + L"Gone.data.xml", "stale");
    ASSERT_EQ(0, Capture());
    // Only Domain (item 2) is left, so config.xml was rewritten and not merged, while
    // Gone.data.xml was left in place.
    EXPECT_EQ(std::vector<int>{2}, Items(*Saved()));
    EXPECT_EQ("stale", ReadBytes(Folder() + L"Gone.data.xml"));
}

// ---------------------------------------------------------------- failures

// A job whose thread cannot start.
class NoThreadJob : public CWizardThread {
protected:
    // A null handle makes Start see a thread that could not be created.
    HANDLE BeginThread(unsigned(__stdcall*)(void*), void*) override { return nullptr; }
};

TEST_F(CaptureTest, EveryFailureIsToldOnceWithItsTextAndLeavesAgentXmlAsItWas) {
    const struct {
        const char* name;
        Choices choices;
        bool configXmlIsAFolder;
        std::wstring text;
    } rows[] = {
        // Wine cannot read the Internet options; the network interfaces before them read fine.
        {"item 4", {{NetworkInterface, InternetOption}, {}, {}}, false, L"Failed to get Internet Properties settings."},
        {"config.xml unwritable", {{NetworkInterface}, {}, {}}, true, LoadResourceString(IDS_SAVE_FAILED)},
        {"a plug-in's COM error", {{}, {L"PF"}, {}}, false, L"Failed to get Failing settings."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new program, session and progress recorder, so counts from one row never
        // add to the next.
        Fresh();
        // The plug-ins' libraries stay loaded, so the program folder is reused:
        // each row has a configuration of its own.
        Choose(L"Capture failing " + std::to_wstring(&row - rows), row.choices);
        if (row.configXmlIsAFolder) {
            CreateDirectoryW(Folder().c_str(), nullptr);
            // A folder named config.xml makes writing the settings file fail.
            CreateDirectoryW((Folder() + L"config.xml").c_str(), nullptr);
        }
        EXPECT_EQ(-1, Capture());
        EXPECT_EQ(0, progress_.successes);
        ASSERT_EQ(1u, progress_.failures.size());
        EXPECT_EQ(row.text, progress_.failures[0]);
        // agent.xml must still match, byte for byte, what Choose wrote, so a failed capture must
        // not even write it back reformatted.
        EXPECT_EQ(Agent(), ReadBytes(core::AutoMappingDocument::GetFilePath()));
        EXPECT_FALSE(Exists(ShortCut()));
        // When config.xml is a folder it still exists, so that check is skipped.
        if (!row.configXmlIsAFolder) {
            EXPECT_FALSE(Exists(Folder() + L"config.xml"));
        }
    }
}

TEST_F(CaptureTest, OnItsOwnThreadTheCaptureEndsOnceAndAThreadThatCannotStartIsAFailure) {
    Choose(L"Capture threaded", {{Domain}, {}, {}});
    // Start runs the same capture on a thread, and Join waits at most 60 seconds for it.
    ASSERT_TRUE(job_.Start(SaveConfigParam{session_.get(), &progress_}));
    ASSERT_TRUE(job_.Join(60000));
    EXPECT_EQ(1, progress_.successes);
    EXPECT_EQ(1, progress_.Endings());
    EXPECT_EQ(std::vector<int>{2}, Items(*Saved()));

    NoThreadJob job;
    ProgressRecorder progress;
    WriteBytes(core::AutoMappingDocument::GetFilePath(), Agent());
    // The failed start reports exactly one failure, IDS_SYSTEM_ERROR, and Join(0) answers true
    // without waiting.
    EXPECT_FALSE(job.Start(SaveConfigParam{session_.get(), &progress}));
    EXPECT_TRUE(job.Join(0));
    EXPECT_EQ(std::vector<std::wstring>{LoadResourceString(IDS_SYSTEM_ERROR)}, progress.failures);
    EXPECT_EQ(0, progress.successes);
    EXPECT_EQ(Agent(), ReadBytes(core::AutoMappingDocument::GetFilePath()));
}

}  // namespace
