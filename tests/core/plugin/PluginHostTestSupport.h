#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/plugin/IPluginObserver.h"
#include "core/plugin/Plugin.h"
#include "foundation/ComApartmentGuard.h"

namespace velostra::test {

// VelostraLib.dll as the build installs it.
std::wstring LibraryPath();
// The installed test plug-in folder (testbin\plugins\Velostra.TestPlugin) and
// its plugins folder, ending in a backslash.
std::wstring TestPluginsFolder();
std::wstring TestPluginFolder();
extern const wchar_t kTestPluginClassId[];

// What the process's error log gained since construction.
class ErrorLogWatch {
public:
    ErrorLogWatch();
    std::wstring NewText() const;

private:
    long long start_;
};

// A plugins folder of the test's own under the scratch area.
class ScratchPlugins {
public:
    explicit ScratchPlugins(const std::wstring& name);
    const std::wstring& Folder() const { return folder_; }  // ends with a backslash
    void Write(const std::wstring& relativePath, const std::string& utf8Text) const;
    void CopyTestLibrary(const std::wstring& pluginId, const std::wstring& fileName) const;

private:
    std::wstring folder_;
};

// A test plug-in built directly (as the database would) with the given
// parameters, ready to be initialised against the installed VelostraLib.dll.
std::unique_ptr<core::Plugin> MakeTestPlugin(const core::Plugin::ValueMap& parameters,
                                             const std::wstring& modulePath = std::wstring(),
                                             const std::wstring& classId = kTestPluginClassId,
                                             const std::wstring& privateFolder = L"C:\\x\\cfg\\");

// Texts of the messages, in order.
std::vector<std::wstring> MessageTexts(const core::Plugin& plugin);

class RecordingObserver : public core::IPluginObserver {
public:
    void OnMessage(core::Plugin* plugin, const core::PluginMessage& message) override {
        plugins.push_back(plugin);
        messages.push_back(message);
    }
    std::vector<core::Plugin*> plugins;
    std::vector<core::PluginMessage> messages;
};

// Every test here runs in a single-threaded apartment.
class PluginHostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED))); }

private:
    ComApartmentGuard com_;
};

}  // namespace velostra::test
