/*
 * Helpers for the plugin host tests. A global environment points the program's settings at a
 * scratch folder before any test runs. ScratchPlugins writes definition files and copies the test
 * library into a per-test plugins folder. ErrorLogWatch records the error log's size when it is
 * built and later reads only the bytes past it. MakeTestPlugin builds a Plugin directly and
 * attaches the installed VelostraLib.dll.
 */
#include "PluginHostTestSupport.h"

#include <cstdio>

#include "TestFiles.h"
#include "TestPaths.h"
#include "foundation/VelostraProfile.h"

namespace velostra::test {

const wchar_t kTestPluginClassId[] = L"{5B0C8E11-6A3D-4C0E-9F21-7E5A2B9C4D10}";

namespace {

std::string Narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The first call's size counts the terminating zero, so the string holds size-1 characters; an
    // empty or failed conversion gives an empty result.
    std::string result(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &result[0], size, nullptr, nullptr);
    return result;
}

// The program folder of these tests is a scratch folder with a settings file
// that sends the error log to a place of its own; VelostraLib.dll is not
// there, so each test names the installed one.
class ProgramFolder : public ::testing::Environment {
public:
    void SetUp() override {
        const std::wstring folder = ScratchDir(L"pluginhost-program");
        // The settings file sends the configuration root to a config folder inside this scratch
        // folder and sets the locale to de.
        WriteBytes(folder + L"\\Velostra.ini",
                   "[Velostra]\r\nConfigRoot=" + Narrow(folder) + "\\config\r\nLocale=de\r\n");
        VelostraProfile::SetProgramFileName(folder + L"\\Velostra.exe");
    }
};

// Registering during static initialisation lets gtest run SetUp before any test.
const ::testing::Environment* const kProgramFolder = ::testing::AddGlobalTestEnvironment(new ProgramFolder);

long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        // A missing log counts as size 0, so a log created later is read from its start.
        return 0;
    }
    // The size comes from joining the high and low 32-bit halves into one 64-bit value.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

std::wstring LibraryPath() {
    return ProgramDir() + L"\\VelostraLib.dll";
}

std::wstring TestPluginsFolder() {
    return TestProgramDir() + L"\\plugins\\";
}

std::wstring TestPluginFolder() {
    return TestPluginsFolder() + L"Velostra.TestPlugin\\";
}

ErrorLogWatch::ErrorLogWatch() : start_(FileSize(VelostraProfile::GetErrorLogPath())) {}

std::wstring ErrorLogWatch::NewText() const {
    std::wstring text;
    std::FILE* file = _wfopen(VelostraProfile::GetErrorLogPath().c_str(), L"rb");
    if (file == nullptr) {
        return text;
    }
    _fseeki64(file, start_, SEEK_SET);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        // Each byte becomes one wchar_t without UTF-8 decoding, so only ASCII log text compares as
        // written.
        text += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    std::fclose(file);
    return text;
}

ScratchPlugins::ScratchPlugins(const std::wstring& name) : folder_(ScratchDir(name) + L"\\") {}

void ScratchPlugins::Write(const std::wstring& relativePath, const std::string& utf8Text) const {
    const std::wstring path = folder_ + relativePath;
    const size_t slash = path.rfind(L'\\');
    // Only the last folder level is created. A folder that already exists makes the call fail, and
    // the result is ignored. For a loose file like plugin.xml, the slash found is the folder's own
    // trailing backslash.
    CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    WriteBytes(path, utf8Text);
}

void ScratchPlugins::CopyTestLibrary(const std::wstring& pluginId, const std::wstring& fileName) const {
    CreateDirectoryW((folder_ + pluginId).c_str(), nullptr);
    // FALSE lets the copy overwrite a library already there.
    CopyFileW((TestPluginFolder() + fileName).c_str(), (folder_ + pluginId + L"\\" + fileName).c_str(), FALSE);
}

std::unique_ptr<core::Plugin> MakeTestPlugin(const core::Plugin::ValueMap& parameters, const std::wstring& modulePath,
                                             const std::wstring& classId, const std::wstring& privateFolder) {
    auto plugin = std::make_unique<core::Plugin>(
        L"Velostra.TestPlugin", core::PluginType::Normal, classId,
        modulePath.empty() ? TestPluginFolder() + L"TestPlugin.dll" : modulePath, L"Test plug-in", L"description",
        L"support", L"icon.png", false, parameters, L"de", privateFolder);
    plugin->SetLibraryPath(LibraryPath());
    return plugin;
}

std::vector<std::wstring> MessageTexts(const core::Plugin& plugin) {
    std::vector<std::wstring> texts;
    for (const core::PluginMessage& message : plugin.GetMessages()) {
        texts.push_back(message.text);
    }
    return texts;
}

}  // namespace velostra::test
