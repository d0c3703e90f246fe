/*
 * Builds throwaway program folders for the wizard tests and writes the files the wizard reads from
 * them. WizardProgram makes a folder with a settings file, a configuration root, the shared
 * library and the default plug-in icon, and points the profile's program file name into that
 * folder until it is destroyed. AddPlugin, InstallPlugin and SaveConfiguration then put plug-ins
 * and saved configurations into it. A global test environment, set up before any test, makes a
 * separate folder whose error log the whole process keeps; ProcessLogTail reads that log.
 */
#include "WizardTestSupport.h"

#include <shlobj.h>

#include "TestFiles.h"
#include "TestPaths.h"
#include "foundation/ErrorLog.h"
#include "foundation/UniqueHandle.h"
#include "foundation/VelostraProfile.h"

namespace velostra::test {

namespace {
// The class id that every generated plugin.xml gives for the copied TestPlugin.dll, so all test
// plug-ins load the same library and differ only in folder and definition.
const wchar_t kTestPluginClassId[] = L"{5B0C8E11-6A3D-4C0E-9F21-7E5A2B9C4D10}";

// Converts to UTF-8 and escapes &, < and " so the text can sit inside a double-quoted XML
// attribute; for example a"b becomes a&quot;b.
std::string Attribute(const std::wstring& value) {
    std::string text;
    for (const char c : Utf8(value)) {
        switch (c) {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '"': text += "&quot;"; break;
            default: text += c;
        }
    }
    return text;
}
// The error log of this test program, fixed before any test writes one.
class ProcessLog : public ::testing::Environment {
public:
    void SetUp() override {
        // Stored in the function-local static so that ProcessLogTail can find this folder later.
        Folder() = ScratchDir(L"wizard-log");
        // The configuration root named here is the "root" folder beside the settings file, created
        // on the next line.
        WriteBytes(Folder() + L"\\Velostra.ini", "[Velostra]\r\nConfigRoot=" + Utf8(Folder()) + "\\root\r\n");
        CreateDirectoryW((Folder() + L"\\root").c_str(), nullptr);
        VelostraProfile::SetProgramFileName(Folder() + L"\\VelostraWizard.exe");
        // Writing a message while the program file name points here makes this folder's log the
        // one the process keeps.
        ErrorLog::WriteMessage(L"The wizard tests start.");
        // Cleared again so that no test starts with this folder as its program location.
        VelostraProfile::SetProgramFileName(std::wstring());
    }
    // A function-local static, shared by SetUp and ProcessLogTail.
    static std::wstring& Folder() {
        static std::wstring folder;
        return folder;
    }
};

// Registered during static initialisation, so googletest runs SetUp before the first test;
// googletest takes ownership of the environment object.
const ::testing::Environment* const kProcessLog = ::testing::AddGlobalTestEnvironment(new ProcessLog);

}  // namespace

// The ErrorLogTail is constructed while the program file name points at the log folder. The test's
// own setting is then restored, so a live WizardProgram keeps pointing at its own folder.
ErrorLogTail ProcessLogTail() {
    const std::wstring current = VelostraProfile::GetProgramFileName();
    VelostraProfile::SetProgramFileName(ProcessLog::Folder() + L"\\VelostraWizard.exe");
    ErrorLogTail tail;
    VelostraProfile::SetProgramFileName(current);
    return tail;
}

// Two passes: the first call returns only the byte count, the second fills a buffer of exactly
// that size. The explicit length means no terminating null is counted; an empty input gives size 0
// and an empty string. For example, L"é" yields 2 bytes.
std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

// CSIDL_DESKTOPDIRECTORY is the desktop's file-system folder; FALSE means the call does not create
// it.
std::wstring DesktopFolder() {
    wchar_t desktop[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE);
    return desktop;
}

WizardProgram::WizardProgram(const std::wstring& name) : folder_(ScratchDir(name)) {
    WriteBytes(folder_ + L"\\Velostra.ini", "[Velostra]\r\nConfigRoot=" + Utf8(ConfigRoot()) + "\r\n");
    CreateDirectoryW((folder_ + L"\\plugins").c_str(), nullptr);
    CreateDirectoryW(ConfigRoot().c_str(), nullptr);
    CopyFileW((ProgramDir() + L"\\VelostraLib.dll").c_str(), (folder_ + L"\\VelostraLib.dll").c_str(), FALSE);
    // As installed: the picture of the plug-ins that bring none of their own.
    CopyFileW((ProgramDir() + L"\\plugins\\plugin.png").c_str(), (folder_ + L"\\plugins\\plugin.png").c_str(), FALSE);
    // Set last, after the folder is complete; the destructor clears it again.
    VelostraProfile::SetProgramFileName(folder_ + L"\\VelostraWizard.exe");
}

WizardProgram::~WizardProgram() { VelostraProfile::SetProgramFileName(std::wstring()); }

void WizardProgram::AddPlugin(const TestPluginDefinition& definition) const {
    // Each plug-in gets its own subfolder named by its id, holding a copy of the test plug-in
    // library.
    const std::wstring pluginFolder = folder_ + L"\\plugins\\" + definition.id;
    CreateDirectoryW(pluginFolder.c_str(), nullptr);
    CopyFileW((TestProgramDir() + L"\\plugins\\Velostra.TestPlugin\\TestPlugin.dll").c_str(),
              (pluginFolder + L"\\TestPlugin.dll").c_str(), FALSE);
    // An empty name falls back to the id. For example, id Alpha with no name gives name="Alpha".
    // requireAdministrator is written as TRUE or FALSE.
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Plugin version=\"1.1\" name=\"" +
                      Attribute(definition.name.empty() ? definition.id : definition.name) +
                      "\" description=\"Test plug-in\" support=\"test\" requireAdministrator=\"" +
                      (definition.requireAdministrator ? "TRUE" : "FALSE") + "\" type=\"" +
                      Utf8(definition.type) + "\">\r\n  <Module classId=\"" + Utf8(kTestPluginClassId) +
                      "\" codeBase=\"TestPlugin.dll\">\r\n";
    // Parameters are written in the map's key order, one Parameter element each.
    for (const auto& parameter : definition.parameters) {
        xml += "    <Parameter name=\"" + Attribute(parameter.first) + "\" value=\"" + Attribute(parameter.second) +
               "\"/>\r\n";
    }
    xml += "  </Module>\r\n</Plugin>\r\n";
    WriteBytes(pluginFolder + L"\\plugin.xml", xml);
}

void WizardProgram::InstallPlugin(const std::wstring& id) const {
    const std::wstring source = ProgramDir() + L"\\plugins\\" + id;
    const std::wstring target = folder_ + L"\\plugins\\" + id;
    // Creation fails if the target folder already exists, so each id can be installed only once
    // per program. ASSERT_TRUE returns from this function on failure.
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr)) << Utf8(target);
    WIN32_FIND_DATAW found{};
    UniqueFindHandle search(FindFirstFileW((source + L"\\*").c_str(), &found));
    ASSERT_TRUE(search.valid()) << "not built: " << Utf8(source);
    do {
        // Only the files directly in the folder are copied: ".", ".." and any subfolders are
        // skipped. A failed copy is reported but the remaining files are still copied.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            const std::wstring name = found.cFileName;
            EXPECT_TRUE(CopyFileW((source + L"\\" + name).c_str(), (target + L"\\" + name).c_str(), FALSE))
                << Utf8(name);
        }
    } while (FindNextFileW(search.get(), &found));
}

std::wstring WizardProgram::SaveConfiguration(const std::wstring& name, int iconId, const std::wstring& pluginId,
                                              const std::map<std::wstring, std::wstring>& values) const {
    // ConfigRoot() already ends with a backslash; for example, name Home gives
    // folder_\root\Home\config.xml.
    const std::wstring folder = ConfigRoot() + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Velostra version=\"1.2\" name=\"" +
                      Attribute(name) + "\" iconId=\"" + std::to_string(iconId) +
                      "\">\r\n  <VelostraPlugin>\r\n    <Plugin pluginId=\"" + Attribute(pluginId) + "\">\r\n";
    // Written in the map's key order as Configuration elements of the single plug-in item.
    for (const auto& value : values) {
        xml += "      <Configuration name=\"" + Attribute(value.first) + "\" value=\"" + Attribute(value.second) +
               "\"/>\r\n";
    }
    xml += "    </Plugin>\r\n  </VelostraPlugin>\r\n</Velostra>\r\n";
    WriteBytes(folder + L"\\config.xml", xml);
    return folder + L"\\config.xml";
}

}  // namespace velostra::test
