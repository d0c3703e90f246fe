#pragma once
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "plugins/Tanglemoor.IniFile/IniTargetCollection.h"
#include "TestFiles.h"

namespace velostra::test {

// INI text of ASCII names and values.
inline std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// A scratch folder of its own for every test, and targets on files in it.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = ScratchDir(L"inifile-" + std::wstring(info->name(), info->name() + std::strlen(info->name())));
        GetCurrentDirectoryW(MAX_PATH, previousFolder_);
    }
    void TearDown() override {
        SetCurrentDirectoryW(previousFolder_);
        for (const std::wstring& path : windowsFiles_) {
            DeleteFileW(path.c_str());
        }
    }

    std::wstring File(const std::wstring& name, const std::string& content) {
        const std::wstring path = folder_ + L"\\" + name;
        WriteBytes(path, content);
        return path;
    }

    // A file in the Windows folder, where the profile functions look for a
    // file named without a folder; removed after the test.
    std::wstring WindowsFolderFile(const std::wstring& name, const std::string& content) {
        wchar_t windows[MAX_PATH] = {};
        GetWindowsDirectoryW(windows, MAX_PATH);
        const std::wstring path = std::wstring(windows) + L"\\" + name;
        WriteBytes(path, content);
        windowsFiles_.push_back(path);
        return path;
    }

    // The test's folder becomes the current folder until the test ends.
    void EnterFolder() { SetCurrentDirectoryW(folder_.c_str()); }

    std::shared_ptr<IniTarget> Target(IniTargetCollection& targets, const std::wstring& name,
                                      const std::wstring& paths, const std::wstring& items = L"*") {
        targets.AddTarget(name, name + L" file", paths, items);
        return targets.FindTarget(name);
    }

    std::wstring folder_;

private:
    wchar_t previousFolder_[MAX_PATH] = {};
    std::vector<std::wstring> windowsFiles_;
};

}  // namespace velostra::test
