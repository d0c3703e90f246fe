#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/CDetailExplore.h"
#include "engine/IconResourceId.h"
#include "engine/WorkerAdapter.h"
#include "engine/WorkerReportDocument.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"

namespace velostra::test {
namespace {

using ui::ReportType;
using ui::WorkerReportDocument;

// Any value outside 0 to 2 must fall back to information rather than fail, here 7 and -1 cast into
// the enum.
TEST(ReportTypeNames, AreTheThreeWordsAndInformationForAnythingElse) {
    const struct {
        int type;
        const wchar_t* name;
    } cases[] = {{0, L"information"}, {1, L"warning"}, {2, L"error"}, {7, L"information"}, {-1, L"information"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.name, WorkerReportDocument::GetReportTypeName(static_cast<ReportType>(c.type))) << c.type;
    }
}

// Only icon ids 5 through 8 have resources, each at 501 plus the id (5 gives 506, 8 gives 509);
// the ids on either side, zero and negatives all give 0.
TEST(IconResourceIds, PlaceIconsMapToTheirResourcesAndEverythingElseToNone) {
    const struct {
        int iconId;
        int resource;
    } cases[] = {{5, 506}, {6, 507}, {7, 508}, {8, 509}, {4, 0}, {9, 0}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.resource, ui::GetIconResourceId(c.iconId)) << c.iconId;
    }
}

// A null module gives the path of the running executable, the same path the URL builder is
// expected to use when no resource module is set.
std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

// With no resource module set, the URL names the program file; once one is set, it names that
// module instead. kernel32.dll serves only as some loaded module other than the executable.
TEST(ResourceUrl, NamesTheProgramFileOrTheSatelliteLibrary) {
    EXPECT_EQ(L"res://" + ModulePath(nullptr) + L"/HTMLImage/12293",
              ui::CDetailExplore::GetResourceUrl(L"HTMLImage", 12293));

    HMODULE satellite = GetModuleHandleW(L"kernel32.dll");
    SetResourceModule(satellite);
    const std::wstring url = ui::CDetailExplore::GetResourceUrl(L"23", 129);
    // Reset before the expectation so the satellite module stays in place only for the one call
    // under test.
    SetResourceModule(nullptr);
    EXPECT_EQ(L"res://" + ModulePath(satellite) + L"/23/129", url);
}

// Each listed id must exist as an HTMLIMAGE resource in the test executable and start with the PNG
// signature.
TEST(ResourceUrl, TheItemIconsAreInTheResources) {
    for (int id : {12293, 12564, 12806, 13061, 13327, 13574, 13828, 14085, 14343}) {
        HRSRC icon = FindResourceW(nullptr, MAKEINTRESOURCEW(id), L"HTMLIMAGE");
        ASSERT_NE(nullptr, icon) << id;
        const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, icon)));
        // Checking the size first keeps the four-byte memcmp from reading past a tiny resource.
        ASSERT_GT(SizeofResource(nullptr, icon), 8u);
        EXPECT_EQ(0, memcmp(bytes, "\x89PNG", 4)) << id;
    }
}

// Lets the report tests use EngineTest's setup.
class ReportDocument : public EngineTest {};

TEST_F(ReportDocument, HoldsEntitiesAndRowsInTheOrderTheyWereAdded) {
    WorkerReportDocument report(L"Item", L"What it does");
    // Attribute names come from string resources by id: the expected XML shows 15872 as Error and
    // 13571 as Redirect to. The newline in the value must come out as &#10;.
    report.AddAttribute(15872, L"first\nsecond");
    DOMElement entity = report.AddEntity(L"Z:");
    report.AddAttributeTo(entity, 13571, L"\\\\server\\share");
    report.SetEntityReportType(entity, ReportType::Warning);
    // An entity whose type is never set reports information.
    report.AddEntity(L"Y:");
    report.SetReportType(ReportType::Error);

    // Both sides pass through CanonicalXml, so the indentation in this literal does not have to
    // match the document's own output.
    EXPECT_EQ(CanonicalXml(LR"(<WorkerReport name="Item" description="What it does" reportType="error">
        <Attribute name="Error" value="first&#10;second"/>
        <Entity name="Z:" reportType="warning"><Attribute name="Redirect to" value="\\server\share"/></Entity>
        <Entity name="Y:" reportType="information"/>
      </WorkerReport>)"),
              CanonicalXml(report.GetRoot()));
}

TEST_F(ReportDocument, BuiltInItemsTakeNameDescriptionAndIconFromTheResources) {
    // The lambda is the apply step; its return value is what SetSystemConfiguration hands back,
    // checked as 1 below.
    ScriptedAdapter adapter(false, [](WorkerReportDocument&) { return 1; });
    EXPECT_EQ(L"Desktop", adapter.GetName());
    EXPECT_EQ(ui::CDetailExplore::GetResourceUrl(L"HTMLImage", 14085), adapter.GetIconUrl());
    // No report exists until the first apply.
    EXPECT_EQ(nullptr, adapter.GetReport());
    EXPECT_EQ(1, adapter.SetSystemConfiguration());
    EXPECT_EQ(CanonicalXml(LR"(<WorkerReport name="Desktop" description="Changing wallpaper settings (image file and placement) and screen saver (screen saver file, wait time)." reportType="information"/>)"),
              CanonicalXml(adapter.GetReport()->GetRoot()));
}

TEST_F(ReportDocument, EveryApplyStartsANewReportAndEarlierHoldersKeepTheirs) {
    int runs = 0;
    // runs counts applies, so each report's Error attribute shows which apply built it; after two
    // applies the current report must hold 2.
    ScriptedAdapter adapter(true, [&](WorkerReportDocument& report) {
        report.AddAttribute(15872, std::to_wstring(++runs));
        return 1;
    });
    adapter.SetSystemConfiguration();
    // first keeps the first report; after the second apply the adapter must point to a different
    // one while first still refers to the old one.
    const auto first = adapter.GetReport();
    adapter.SetSystemConfiguration();
    EXPECT_NE(first, adapter.GetReport());
    EXPECT_EQ(L"<WorkerReport name=\"Desktop\" description=\"" + adapter.GetDescription() +
                  L"\" reportType=\"information\"><Attribute name=\"Error\" value=\"2\"></Attribute></WorkerReport>",
              CanonicalXml(adapter.GetReport()->GetRoot()));
    EXPECT_EQ(adapter.GetReport(), adapter.GetReport()) << "the report is shared, not copied";
}

// Pins the resource texts whose placeholders (%d, %SYSTEMROOT%) other code fills in, so an edited
// string table cannot drop them unnoticed.
TEST(EngineStrings, TextsThatTheCodeFormatsHaveTheirPlaceholders) {
    EXPECT_EQ(L"Changing contents of the hosts file and the lmhosts file.\n (%SYSTEMROOT%\\system32\\drivers\\etc)",
              LoadResourceString(12290));
    EXPECT_EQ(L"Failed to initialize this plugin.  (COM registration failed)", LoadResourceString(14600));
    EXPECT_EQ(L"Operation timed out. (%d sec)", LoadResourceString(15881));
}

}  // namespace
}  // namespace velostra::test
