#pragma once
#include <cstring>
#include <memory>
#include <string>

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
    }

    std::wstring File(const std::wstring& name, const std::string& content) {
        const std::wstring path = folder_ + L"\\" + name;
        WriteBytes(path, content);
        return path;
    }

    std::shared_ptr<IniTarget> Target(IniTargetCollection& targets, const std::wstring& name,
                                      const std::wstring& paths, const std::wstring& items = L"*") {
        targets.AddTarget(name, name + L" file", paths, items);
        return targets.FindTarget(name);
    }

    std::wstring folder_;
};

}  // namespace velostra::test
