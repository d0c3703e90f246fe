/*
 * Runs the built console as a child process from a program folder of its own, with its standard
 * output and error written to files, and checks its exit code and the exact bytes printed.
 * SetUpTestSuite builds that folder once for the suite, with a settings file pointing the
 * configuration root into the scratch area and four copies of a test plug-in, each reporting a
 * fixed result. Each test writes config.xml files under that root with WriteConfiguration and
 * PluginConfiguration, then calls Run. The folder paths are static members shared by all tests.
 * The error log in the configuration root is searched with find rather than compared whole.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestPaths.h"
#include "tests/core/workers/SavedState.h"

namespace {

using velostra::test::ProgramDir;
using velostra::test::ReadBytes;
using velostra::test::WriteBytes;
using velostra::test::ScratchDir;
using velostra::test::TestProgramDir;

struct RunResult {
    int exitCode = 0;
    std::string out;
    std::string err;
};

// Passing -1 as the length makes the conversion include the terminating null, so n counts it and
// the resize drops it; a failed conversion gives n = 0 and an empty string. Four bytes per UTF-16
// unit is more room than UTF-8 ever needs.
std::string Narrow(const std::wstring& text) {
    std::string bytes(text.size() * 4 + 1, '\0');
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                nullptr);
    bytes.resize(n > 0 ? n - 1 : 0);
    return bytes;
}

// A program folder of its own: the console, VelostraLib.dll, a Velostra.ini
// whose configuration root is in the scratch area, and test plug-ins that
// answer a fixed restore result.
class ConsoleProgram : public testing::Test {
protected:
    // An ASSERT here returns from this function only, so a failed copy leaves the folder
    // unfinished while the tests still run.
    static void SetUpTestSuite() {
        root = ScratchDir(L"console-program");
        program = root + L"\\program";
        configRoot = root + L"\\configs";
        CreateDirectoryW(program.c_str(), nullptr);
        CreateDirectoryW(configRoot.c_str(), nullptr);
        CreateDirectoryW((program + L"\\plugins").c_str(), nullptr);
        for (const wchar_t* file : {L"VelostraConsole.exe", L"VelostraLib.dll"}) {
            ASSERT_TRUE(CopyFileW((ProgramDir() + L"\\" + file).c_str(), (program + L"\\" + file).c_str(), FALSE))
                << Narrow(file);
        }
        // ConfigRoot sends the console's error log into the scratch area, where the tests read
        // error.txt.
        WriteBytes(program + L"\\Velostra.ini",
                       "[Velostra]\r\nConfigRoot=" + Narrow(configRoot) + "\r\nStats=0\r\n");
        // Done and Also answer 1, Reboot 2 and Broken 0; ExitCodeFollowsTheItemResults shows these
        // printed as Succeeded, Succeeded (require reboot) and Failed.
        InstallTestPlugin(L"Done", "Done item", "1");
        InstallTestPlugin(L"Reboot", "Reboot item", "2");
        InstallTestPlugin(L"Broken", "Broken item", "0");
        InstallTestPlugin(L"Also", "Also item", "1");
    }

    // Each plug-in folder gets its own copy of the same DLL and a plugin.xml; configurations name
    // the plug-in by that folder name, and the console prints the name attribute.
    static void InstallTestPlugin(const std::wstring& id, const std::string& name, const std::string& result) {
        const std::wstring folder = program + L"\\plugins\\" + id;
        CreateDirectoryW(folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW((TestProgramDir() + L"\\plugins\\Velostra.TestPlugin\\TestPlugin.dll").c_str(),
                              (folder + L"\\TestPlugin.dll").c_str(), FALSE));
        WriteBytes(folder + L"\\plugin.xml",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                       "<Plugin version=\"1.1\" name=\"" + name + "\" description=\"test\" support=\"\" "
                       "requireAdministrator=\"FALSE\" type=\"NORMAL\">\r\n"
                       "  <Module classId=\"{5B0C8E11-6A3D-4C0E-9F21-7E5A2B9C4D10}\" codeBase=\"TestPlugin.dll\">\r\n"
                       "    <Parameter name=\"SetResult\" value=\"" + result + "\"/>\r\n"
                       "  </Module>\r\n</Plugin>\r\n");
    }

    // A configuration folder under the root holding config.xml.
    static std::wstring WriteConfiguration(const std::wstring& name, const std::string& body) {
        // An existing folder is reused, and WriteBytes replaces config.xml, so a test may write
        // the same name twice.
        const std::wstring folder = configRoot + L"\\" + name;
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring path = folder + L"\\config.xml";
        WriteBytes(path, body);
        return path;
    }

    // more goes before the plug-in section, as the Printer and Execution elements of the built-in
    // item tests do; each id becomes an empty Plugin element, in the order given.
    static std::string PluginConfiguration(const std::string& name, const std::vector<std::string>& plugins,
                                           const std::string& more = "") {
        std::string xml = "<Velostra version=\"1.2\" name=\"" + name + "\" iconId=\"5\">" + more + "<VelostraPlugin>";
        for (const std::string& id : plugins) {
            xml += "<Plugin pluginId=\"" + id + "\"/>";
        }
        return xml + "</VelostraPlugin></Velostra>";
    }

    // arguments is appended right after the quoted program path, so it must begin with a space, as
    // in " config.xml"; an empty currentDirectory leaves the child in this process's directory.
    static RunResult Run(const std::wstring& arguments, const std::wstring& currentDirectory = L"") {
        // Fresh files for every run: a program the restore started may still
        // hold the previous run's handles.
        static int run = 0;
        // The first run writes stdout1.txt and stderr1.txt, the second stdout2.txt and so on.
        ++run;
        const std::wstring outPath = root + L"\\stdout" + std::to_wstring(run) + L".txt";
        const std::wstring errPath = root + L"\\stderr" + std::to_wstring(run) + L".txt";
        // The handles are inheritable and CreateProcessW is told to inherit, so the child writes
        // straight into the files.
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 CREATE_ALWAYS, 0, nullptr);
        HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, out);
        EXPECT_NE(INVALID_HANDLE_VALUE, err);
        STARTUPINFOW startup{sizeof(startup)};
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        std::wstring commandLine = L"\"" + program + L"\\VelostraConsole.exe\"" + arguments;
        PROCESS_INFORMATION process{};
        RunResult result;
        const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                            currentDirectory.empty() ? nullptr : currentDirectory.c_str(), &startup,
                                            &process);
        // This process's copies are closed at once; the child keeps its own.
        CloseHandle(out);
        CloseHandle(err);
        EXPECT_TRUE(started);
        if (!started) {
            return result;
        }
        // A child still running after 120 s fails the expectation without stopping the test.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 120000));
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        // The DWORD is read back as a signed value, so 0xFFFFFFF6 becomes the -10 the cases
        // expect.
        result.exitCode = static_cast<int>(code);
        result.out = ReadBytes(outPath);
        result.err = ReadBytes(errPath);
        return result;
    }

    static std::wstring root;
    static std::wstring program;
    static std::wstring configRoot;
};

std::wstring ConsoleProgram::root;
std::wstring ConsoleProgram::program;
std::wstring ConsoleProgram::configRoot;

TEST_F(ConsoleProgram, UsageErrorsAndMissingFiles) {
    // Compared byte for byte, so the two spaces and the CRLF must stay as printed.
    const std::string usage = "Invalid Syntax -  VelostraConsole.exe [**\\config.xml]\r\n";
    struct Case {
        std::wstring arguments;
        int exitCode;
        std::string err;
    };
    const std::wstring missing = configRoot + L"\\nowhere\\config.xml";
    // No argument and two arguments both give the usage line with -10; a missing file gives -11
    // and its path. Nothing goes to standard output in any case.
    const Case cases[] = {
        {L"", -10, usage},
        {L" a.xml b.xml", -10, usage},
        {L" \"" + missing + L"\"", -11, "File Not Found (" + Narrow(missing) + ")\r\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = Run(c.arguments);
        EXPECT_EQ(c.exitCode, result.exitCode) << Narrow(c.arguments);
        EXPECT_EQ(c.err, result.err) << Narrow(c.arguments);
        EXPECT_EQ("", result.out) << Narrow(c.arguments);
    }
}

TEST_F(ConsoleProgram, ConfigurationsThatCannotBeLoadedEndWithTheGeneralError) {
    const std::wstring malformed = WriteConfiguration(L"Malformed", "<Velostra version=\"1.2\"><Desktop");
    const std::wstring wrongRoot = WriteConfiguration(L"WrongRoot", "<Settings version=\"1.2\"/>");
    const std::wstring badVersion = WriteConfiguration(L"BadVersion", "<Velostra version=\"9.9\"/>");
    // A malformed document, a wrong root element and an unknown version all end with -93 and the
    // same line on standard error.
    for (const std::wstring& path : {malformed, wrongRoot, badVersion}) {
        const RunResult result = Run(L" \"" + path + L"\"");
        EXPECT_EQ(-93, result.exitCode) << Narrow(path);
        EXPECT_EQ("Unexpected error occured\r\n", result.err) << Narrow(path);
    }
    // The reason goes to the error log in the configuration root.
    const std::string log = ReadBytes(configRoot + L"\\error.txt");
    // The log is read once after all three runs, and only the wrong-root message is looked for.
    EXPECT_NE(std::string::npos,
              log.find("console::_tmain: Exception occured. [Configuration::Load: Invalid format 'Not Found <Velostra> as Root Element']"))
        << log;
}

TEST_F(ConsoleProgram, ExitCodeFollowsTheItemResults) {
    struct Case {
        const char* name;
        std::vector<std::string> plugins;
        int exitCode;
        std::string lines;
    };
    // Results 1 and 1 give exit code 0; 1 and 2 give 1; 2, 0 and 1 give 8. Every item runs and
    // prints its line even after one fails.
    const Case cases[] = {
        {"AllDone", {"Done", "Also"}, 0, "* Done item -> Succeeded\r\n* Also item -> Succeeded\r\n"},
        {"NeedsReboot", {"Done", "Reboot"}, 1, "* Done item -> Succeeded\r\n* Reboot item -> Succeeded (require reboot)\r\n"},
        {"OneFails", {"Reboot", "Broken", "Done"}, 8,
         "* Reboot item -> Succeeded (require reboot)\r\n* Broken item -> Failed\r\n* Done item -> Succeeded\r\n"},
    };
    for (const Case& c : cases) {
        // Widening char by char is enough because the case names are ASCII.
        const std::wstring path = WriteConfiguration(std::wstring(c.name, c.name + strlen(c.name)),
                                                     PluginConfiguration(c.name, c.plugins));
        const RunResult result = Run(L" \"" + path + L"\"");
        EXPECT_EQ(c.exitCode, result.exitCode) << c.name;
        EXPECT_EQ("Begin Restoring\r\n" + c.lines + "Restoring Completed\r\n", result.out) << c.name;
        EXPECT_EQ("", result.err) << c.name;
    }
}

TEST_F(ConsoleProgram, BuiltInItemsChangeThePrefix) {
    // The applications item starts a program that leaves a file behind, and a
    // default printer that does not exist fails its item.
    const std::wstring marker = root + L"\\started.txt";
    // Removing the marker first keeps a file from an earlier run from passing the poll.
    DeleteFileW(marker.c_str());
    // The XML escapes read back as /c echo restored>"path", so cmd redirects the echo into the
    // marker file.
    const std::string items =
        "<Printer defaultPrinter=\"No Such Printer 4711\"/>"
        "<Execution><CommandLine command=\"cmd.exe\" argument=\"/c echo restored&gt;&quot;" + Narrow(marker) +
        "&quot;\"/></Execution>";
    const std::wstring path = WriteConfiguration(L"BuiltIn", PluginConfiguration("BuiltIn", {"Done"}, items));
    const RunResult result = Run(L" \"" + path + L"\"");
    EXPECT_EQ(8, result.exitCode);
    EXPECT_EQ("Begin Restoring\r\n* Default Printer -> Failed\r\n* Done item -> Succeeded\r\n"
              "* Application -> Succeeded\r\nRestoring Completed\r\n",
              result.out);
    // Applications are started without waiting for them: poll (bounded) until
    // the started program has written its line.
    std::string written;
    // At most 200 polls of 50 ms, so up to 10 s.
    for (int i = 0; i < 200 && written.find("restored") == std::string::npos; ++i) {
        Sleep(50);
        written = ReadBytes(marker);
    }
    EXPECT_NE(std::string::npos, written.find("restored")) << written;
}

TEST_F(ConsoleProgram, AnItemWhoseSystemLibraryCannotLoadFailsAndTheOthersRun) {
    // The print spooler's library is loaded only when the printer item needs
    // it. Wine's per-program overrides make it unloadable for the console (a
    // changed WINEDLLOVERRIDES would not reach the child process).
    const wchar_t devices[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
    const wchar_t overrides[] = L"Software\\Wine\\AppDefaults\\VelostraConsole.exe\\DllOverrides";
    const wchar_t printer[] = L"Velostra Console Printer";
    // The three saved values are taken before any write below.
    velostra::test::SavedRegistryValue device{HKEY_CURRENT_USER,
                                              L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", L"Device"};
    velostra::test::SavedRegistryValue listed{HKEY_CURRENT_USER, devices, printer};
    velostra::test::SavedRegistryValue disabled{HKEY_CURRENT_USER, overrides, L"winspool.drv"};
    // Listing the printer lets the default-printer item succeed while the library still loads,
    // which the first run shows with exit code 0.
    velostra::test::WriteRegistryText(HKEY_CURRENT_USER, devices, printer, L"winspool,FILE:");
    const std::string items =
        "<Printer defaultPrinter=\"" + Narrow(printer) + "\"/>"
        "<Execution><CommandLine command=\"cmd.exe\" argument=\"/c exit\"/></Execution>";
    const std::wstring path = WriteConfiguration(L"NoSpooler", PluginConfiguration("NoSpooler", {"Done"}, items));
    const std::string lines = "* Done item -> Succeeded\r\n* Application -> Succeeded\r\nRestoring Completed\r\n";

    const RunResult loadable = Run(L" \"" + path + L"\"");
    EXPECT_EQ(0, loadable.exitCode);
    EXPECT_EQ("Begin Restoring\r\n* Default Printer -> Succeeded\r\n" + lines, loadable.out);

    // The empty override value makes winspool.drv unloadable for this program only; the second run
    // then fails just that item with 8, prints nothing on standard error and logs the load
    // failure.
    velostra::test::WriteRegistryText(HKEY_CURRENT_USER, overrides, L"winspool.drv", L"");
    const RunResult unloadable = Run(L" \"" + path + L"\"");
    EXPECT_EQ(8, unloadable.exitCode);
    EXPECT_EQ("Begin Restoring\r\n* Default Printer -> Failed\r\n" + lines, unloadable.out);
    EXPECT_EQ("", unloadable.err);
    const std::string log = ReadBytes(configRoot + L"\\error.txt");
    EXPECT_NE(std::string::npos, log.find("Default Printer> DelayLoad: [0x7e LoadLibrary WINSPOOL.DRV]")) << log;
}

TEST_F(ConsoleProgram, BareFileNameUsesTheCurrentDirectory) {
    const std::wstring path = WriteConfiguration(L"Here", PluginConfiguration("Here", {"Done"}));
    // Starting the child in the configuration's folder makes the bare file name resolve there.
    const RunResult result = Run(L" config.xml", configRoot + L"\\Here");
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("Begin Restoring\r\n* Done item -> Succeeded\r\nRestoring Completed\r\n", result.out);
}

TEST_F(ConsoleProgram, AnotherRunHoldingTheMutexStopsTheRun) {
    // This process plays the other restore: it owns the run mutex for longer
    // than the console waits (30 s).
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Global\\velostra-processor");
    ASSERT_NE(nullptr, mutex);
    const std::wstring path = WriteConfiguration(L"Blocked", PluginConfiguration("Blocked", {"Done"}));
    const RunResult result = Run(L" \"" + path + L"\"");
    // The mutex is released only after Run returns, so the child has already given up waiting.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    // Exit code 9 and "Restoring Failed" come without any item line: no item ran.
    EXPECT_EQ(9, result.exitCode);
    EXPECT_EQ("Begin Restoring\r\nRestoring Failed\r\n", result.out);
}

}  // namespace
