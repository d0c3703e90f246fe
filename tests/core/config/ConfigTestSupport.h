#pragma once
// The network headers the tests use need the socket declarations first.
#include <winsock2.h>
#include <windows.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "foundation/ComApartmentGuard.h"

namespace velostra::test {

// Every configuration test runs in a single-threaded apartment, as the
// restore thread and the wizard do.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED))); }

private:
    ComApartmentGuard com_;
};

// Writes text as UTF-8 to <scratch folder>\config.xml and returns that path.
std::wstring WriteConfig(const std::wstring& scratchName, const std::wstring& xml);
// A fixture of tests\fixtures\config with each key replaced by its value,
// written as a scratch config.xml.
std::wstring FixtureConfig(const std::wstring& fixture, const std::map<std::wstring, std::wstring>& replacements = {});

// What the process's error log gained since construction.
class ErrorLogWatch {
public:
    ErrorLogWatch();
    std::string NewText() const;

private:
    size_t start_;
};

}  // namespace velostra::test
