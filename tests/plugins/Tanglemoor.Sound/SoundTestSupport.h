#pragma once
#include <windows.h>
#include <wrl/client.h>

#include <string>

#include <gtest/gtest.h>

#include "FakePluginSite.h"
#include "foundation/ComApartmentGuard.h"

namespace velostra::test {

// A site with the sound plug-in's message texts, in an apartment.
class SoundApiTest : public ::testing::Test {
protected:
    void SetUp() override;

    FakePluginSite* site_ = nullptr;
    Microsoft::WRL::ComPtr<IPluginSite> object_;

private:
    ComApartmentGuard com_;
};

// Both texts read as the same document (quotes and empty elements as XML
// writes them, whatever the spelling).
void ExpectSameXml(const std::wstring& expected, const std::wstring& actual);

// Booleans as the XML library writes them.
std::wstring True();
std::wstring False();

}  // namespace velostra::test
