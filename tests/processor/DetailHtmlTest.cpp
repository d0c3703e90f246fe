/*
 * Tests CDetailExplore's report HTML. The title becomes a div with an icon and the rows sit in
 * tables. Entities become collapsible blocks numbered in order, text and the icon address are
 * escaped, and failed items get error classes. The embedded page template is checked for the
 * element and script the HTML needs.
 */
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/WorkerReportDocument.h"
#include "processor/CDetailExplore.h"
#include "processor/ProcessorResources.h"
#include "ScriptedAdapter.h"

namespace velostra::ui::processor {
namespace {

const wchar_t kIcon[] = L"res://C:\\P\\Velostra.exe/HTMLImage/14085";

size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t count = 0;
    // Counts matches that do not overlap, because the search resumes after each one: "aaaa" holds
    // "aa" 2 times.
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

TEST(DetailHtml, DesktopReportIsATitleAndOneTable) {
    WorkerReportDocument report(L"Desktop", L"Changing wallpaper settings.");
    report.AddAttribute(14083, L"C:\\Windows\\system32\\scrnsave.scr");
    report.AddAttribute(14084, L"C:\\Pictures\\sea.bmp");

    // The description text does not appear in the output, and every row ends with "</tr> "
    // including the space.
    EXPECT_EQ(CDetailExplore::BuildReportHtml(kIcon, report),
              std::wstring(L"<div class='title'><img src='") + kIcon + L"' class='icon' />Desktop</div>"
              L"<table>"
              L"<tr><th class='attribute-information'>Screen Saver</th>"
              L"<td class='value-information'>C:\\Windows\\system32\\scrnsave.scr</td></tr> "
              L"<tr><th class='attribute-information'>Wall Paper</th>"
              L"<td class='value-information'>C:\\Pictures\\sea.bmp</td></tr> "
              L"</table>");
}

TEST(DetailHtml, EntitiesBecomeCollapsibleBlocksNumberedInOrder) {
    WorkerReportDocument report(L"Shared Folders", L"Changing shared folders.");
    // Ids _0 and _1 follow the order of AddEntity; the second entity's name is escaped in its
    // header.
    DOMElement first = report.AddEntity(L"Docs");
    report.AddAttributeTo(first, 13059, L"C:\\Docs");
    DOMElement second = report.AddEntity(L"Print<er>");
    report.AddAttributeTo(second, 13059, L"C:\\Spool");
    report.AddAttributeTo(second, 15872, L"Denied access to [C:\\Spool].");
    // Error switches the entity's header class and every row's classes to the -error form.
    report.SetEntityReportType(second, ReportType::Error);

    const std::wstring html = CDetailExplore::BuildReportHtml(kIcon, report);
    EXPECT_EQ(Count(html, L"<table>"), 2u);
    EXPECT_NE(html.find(L"<div class='entity-information'><input id='_0_button' class='expansion' type='image' "
                        L"src='/HTMLIMAGE/133' onclick='ToggleExpansion(\"_0\");'/>Docs</div><div id='_0'><table>"),
              std::wstring::npos)
        << html;
    EXPECT_NE(html.find(L"<div class='entity-error'><input id='_1_button' class='expansion' type='image' "
                        L"src='/HTMLIMAGE/133' onclick='ToggleExpansion(\"_1\");'/>Print&lt;er&gt;</div>"
                        L"<div id='_1'>"),
              std::wstring::npos)
        << html;
    // Every row of the failed entity takes the error classes.
    EXPECT_NE(html.find(L"<th class='attribute-error'>Shared folder</th><td class='value-error'>C:\\Spool</td>"),
              std::wstring::npos);
    EXPECT_NE(html.find(L"<th class='attribute-error'>Error</th>"), std::wstring::npos);
    // Equal counts show that every opened block is closed.
    EXPECT_EQ(Count(html, L"<div"), Count(html, L"</div>"));
}

TEST(DetailHtml, ValuesAreTextWithLineBreaks) {
    WorkerReportDocument report(L"A \"quoted\" & <b>bold</b> item", L"");
    report.AddAttribute(12291, L"127.0.0.1 localhost\n<script>alert('x')</script> & \"q\"");
    const std::wstring html = CDetailExplore::BuildReportHtml(kIcon, report);
    // The title is escaped like any value.
    EXPECT_NE(html.find(L"A &quot;quoted&quot; &amp; &lt;b&gt;bold&lt;/b&gt; item</div>"), std::wstring::npos) << html;
    // The newline becomes <br/> after escaping, so only that tag is real markup, while the
    // apostrophes stay literal.
    EXPECT_NE(html.find(L"<td class='value-information'>127.0.0.1 localhost<br/>&lt;script&gt;alert('x')"
                        L"&lt;/script&gt; &amp; &quot;q&quot;</td>"),
              std::wstring::npos)
        << html;
    EXPECT_EQ(html.find(L"<script"), std::wstring::npos);
}

TEST(DetailHtml, AnApostropheInTheProgramFolderCannotEndTheIconAddress) {
    WorkerReportDocument report(L"Desktop", L"");
    const std::wstring html =
        CDetailExplore::BuildReportHtml(L"res://C:\\O'Neil & Co\\Velostra.exe/HTMLImage/14085", report);
    // The icon address sits in a single-quoted attribute, so its apostrophe becomes &#39;, which
    // EscapeHtml alone leaves as it is.
    EXPECT_NE(html.find(L"<img src='res://C:\\O&#39;Neil &amp; Co\\Velostra.exe/HTMLImage/14085' class='icon' />"),
              std::wstring::npos)
        << html;
}

TEST(DetailHtml, EscapingLooksAtEachCharacterOnce) {
    // An existing entity is escaped again, so each & is treated the same whatever follows it.
    EXPECT_EQ(CDetailExplore::EscapeHtml(L"&amp;<>\"x'"), L"&amp;amp;&lt;&gt;&quot;x'");
    // EscapeHtml keeps the newline; the <br/> seen above comes from the report builder.
    EXPECT_EQ(CDetailExplore::EscapeHtml(L"a\nb"), L"a\nb");
}

TEST(DetailHtml, AnItemThatFailedBeforeAnyRowShowsOneRedErrorRow) {
    test::ScriptedAdapter adapter(L"Default Printer", [](WorkerReportDocument&) -> WorkerResult {
        throw NotFoundException(L"PrinterWorker::OnSetSystemConfiguration", L"Missing");
    });
    EXPECT_EQ(adapter.SetSystemConfiguration(), 0);
    // This overload takes the icon from the adapter, here C:\Icons\item.png.
    const std::wstring html = CDetailExplore::BuildReportHtml(adapter);
    EXPECT_NE(html.find(L"<img src='C:\\Icons\\item.png' class='icon' />Default Printer</div>"), std::wstring::npos);
    // The exception's own text is not shown, only the one generic message row.
    EXPECT_NE(html.find(L"<table><tr><th class='attribute-error'>Error</th><td class='value-error'>"
                        L"Unexpected error occurred.</td></tr> </table>"),
              std::wstring::npos)
        << html;
    EXPECT_EQ(Count(html, L"<tr>"), 1u);
}

TEST(DetailHtml, ARowWithoutANameSpansBothColumns) {
    WorkerReportDocument report(L"Item", L"");
    report.AddAttribute(1, L"free text");  // no text has id 1: the name stays empty
    // With no name the row has no th, and the value cell takes colspan='2'.
    EXPECT_NE(CDetailExplore::BuildReportHtml(kIcon, report)
                  .find(L"<tr><td class='value-information' colspan='2'>free text</td></tr> "),
              std::wstring::npos);
}

TEST(DetailHtml, TheTemplateHasTheDetailElementAndTheToggle) {
    // Resource type 23 is RT_HTML.
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_DETAIL_TEMPLATE), MAKEINTRESOURCEW(23));
    ASSERT_NE(found, nullptr);
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(nullptr, found)));
    // The resource data has no terminator, so SizeofResource gives the length.
    const std::string page(data, ::SizeofResource(nullptr, found));
    EXPECT_NE(page.find("<div id=\"detail\"></div>"), std::string::npos);
    EXPECT_NE(page.find("function ToggleExpansion(id)"), std::string::npos);
    EXPECT_NE(page.find("/HTMLIMAGE/134"), std::string::npos);
    // Each report type needs both its value class and its entity class in the template's styles.
    for (const char* type : {"information", "warning", "error"}) {
        EXPECT_NE(page.find(std::string(".value-") + type), std::string::npos) << type;
        EXPECT_NE(page.find(std::string(".entity-") + type), std::string::npos) << type;
    }
}

}  // namespace
}  // namespace velostra::ui::processor
