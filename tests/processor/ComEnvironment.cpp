#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

namespace {

// The restore program's main thread is an OLE apartment (the report view is an
// ActiveX control); the tests' main thread is one too.
class OleEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr))); }
    void TearDown() override { ::OleUninitialize(); }
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new OleEnvironment);

}  // namespace
