#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/WorkerAdapter.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/DOMElement.h"
#include "ErrorLogTail.h"

namespace velostra::test {

// An element as one line of text: name, attributes in document order, then
// the children in brackets. Two elements are equal XML exactly when their
// lines are equal (attribute order included).
std::wstring CanonicalXml(const DOMElement& element);
// The same for a document given as text; "&#10;" in an attribute value
// stands for a line feed.
std::wstring CanonicalXml(const std::wstring& xmlText);

// The expected report of a built-in item, canonical: its name and
// description texts, the root's reportType and the rows / entities given as
// XML.
std::wstring ExpectedReport(UINT nameId, UINT descriptionId, const wchar_t* reportType, const std::wstring& body);

// An item whose capture and restore run the given code, for the base's rules.
class ScriptedAdapter : public ui::WorkerAdapter {
public:
    using Body = std::function<std::int32_t(ui::WorkerReportDocument&)>;
    ScriptedAdapter(bool requireAdministrator, Body body)
        : WorkerAdapter(14085, 14081, 14082), requireAdministrator_(requireAdministrator), body_(std::move(body)) {}

    bool RequireAdministrator() const override { return requireAdministrator_; }

protected:
    std::int32_t OnGetSystemConfiguration(ui::WorkerReportDocument& report) override { return body_(report); }
    ui::WorkerResult OnSetSystemConfiguration(ui::WorkerReportDocument& report) override { return body_(report); }

private:
    bool requireAdministrator_;
    Body body_;
};

// Whether the calling thread impersonates, and whether that token carries
// the mark of the test's stand-in shell (SeUndockPrivilege enabled).
struct ThreadTokenState {
    bool impersonating = false;
    bool marked = false;
};
ThreadTokenState CurrentThreadToken();

// Tests that build reports need a COM apartment for the XML documents.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED))); }

private:
    ComApartmentGuard com_;
};

}  // namespace velostra::test
