#pragma once
#include <winsock2.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ErrorLogTail.h"
#include "foundation/ComApartmentGuard.h"
#include "wizard/CWizardThread.h"

namespace velostra::test {

// One test plug-in as the wizard finds it in its plugins folder: the test
// plug-in library under an id of its own, with its parameters.
struct TestPluginDefinition {
    std::wstring id;
    std::wstring type = L"NORMAL";
    std::wstring name;
    bool requireAdministrator = false;
    std::map<std::wstring, std::wstring> parameters;
};

// A program folder of the test's own: the settings file (configuration
// root "root" beside it), VelostraLib.dll, the plugins folder's shared icon
// and the plug-ins the test installs,
// with the wizard's program file name pointing into it for its lifetime.
class WizardProgram {
public:
    explicit WizardProgram(const std::wstring& name);
    ~WizardProgram();
    WizardProgram(const WizardProgram&) = delete;
    WizardProgram& operator=(const WizardProgram&) = delete;

    void AddPlugin(const TestPluginDefinition& definition) const;
    // A plug-in as the build installs it: every file of its folder under
    // the program folder's "plugins" (library, definition, icon).
    void InstallPlugin(const std::wstring& id) const;
    // A saved configuration in its folder under the configuration root: a
    // config.xml of version 1.2 holding one plug-in item with these values.
    // Returns the config.xml path.
    std::wstring SaveConfiguration(const std::wstring& name, int iconId, const std::wstring& pluginId,
                                   const std::map<std::wstring, std::wstring>& values) const;
    const std::wstring& Folder() const { return folder_; }     // no trailing backslash
    std::wstring ConfigRoot() const { return folder_ + L"\\root\\"; }

private:
    std::wstring folder_;
};

// What a capture reported, in order.
class ProgressRecorder : public ui::wizard::ICaptureProgress {
public:
    void OnPhase(const std::wstring& text) override { phases.push_back(text); }
    void OnSucceeded() override { ++successes; }
    void OnFailed(const std::wstring& text) override { failures.push_back(text); }
    int Endings() const { return successes + static_cast<int>(failures.size()); }

    std::vector<std::wstring> phases;
    int successes = 0;
    std::vector<std::wstring> failures;
};

// Every wizard test runs in a single-threaded apartment, as the wizard's
// user-interface thread does.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED))); }

private:
    ComApartmentGuard com_;
};

std::string Utf8(const std::wstring& text);

// The process keeps the error log it wrote first, whatever program folder a
// test sets later; the wizard tests make it one of their own at start. The
// tail of that log.
class ErrorLogTail;
ErrorLogTail ProcessLogTail();
std::wstring DesktopFolder();

}  // namespace velostra::test
