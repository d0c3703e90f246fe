/*
 * Exercises the MSXML-backed DOMDocument and DOMElement wrappers: indented formatting and
 * escaping, saving and reading back, parse errors as InvalidFormatException, loading files in
 * several encodings or held open elsewhere, child and XPath selection, typed attribute accessors
 * and null elements. Each fixture test starts an apartment-threaded COM apartment first and ends
 * it after, since the document is created through COM; the last test stays outside the fixture so
 * that creation fails. File tests work in scratch folders of their own and count what is left, to
 * catch temporary files.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <comdef.h>
#include <shlwapi.h>

#include <cstdio>
#include <string>
#include <thread>

#include "TestFiles.h"
#include "TestPaths.h"
#include "foundation/DOMDocument.h"
#include "foundation/Exception.h"

using velostra::test::CountFiles;
using velostra::test::ReadBytes;
using velostra::test::WriteBytes;

// Inside the namespace: the platform headers declare a global DOMDocument too.
namespace velostra {
namespace {

// Gives each test its own apartment-threaded COM initialization, matched by CoUninitialize in
// TearDown.
class DOMDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { ::CoUninitialize(); }
};

}  // namespace

// The indented form puts each attribute on its own line and the closing marker on the next; a
// depth of 1 prefixes one tab, and text goes one tab deeper. Values are single-quoted and the
// ampersand becomes &amp;.
TEST_F(DOMDocumentTest, FormatsElementsInTheIndentedForm) {
    DOMDocument doc;
    DOMElement e = doc.CreateElement(L"E");
    doc.SetDocumentElement(e);
    e.SetAttribute(L"a", L"1");
    e.SetAttribute(L"b", L"x&y");
    IXMLDOMNode* node = e.GetInterface();
    EXPECT_EQ(DOMDocument::FormatNode(node, 0), L"<E\n a='1'\n b='x&amp;y'\n/>\n");

    DOMElement t = e.AppendChild(doc.CreateElement(L"T"));
    t.SetText(L"a<b");
    EXPECT_EQ(DOMDocument::FormatNode(t.GetInterface(), 1), L"\t<T\n\t>\n\t\ta&lt;b\n\t</T>\n");
}

TEST_F(DOMDocumentTest, EscapesAttributeValues) {
    // All five markup characters become entities, the apostrophe included, so the value reads back
    // the same under either quote style.
    EXPECT_EQ(DOMDocument::EscapeAttributeValue(L"\"&'<>x"), L"&quot;&amp;&apos;&lt;&gt;x");
    // Tab, CR and LF become character references; left as they are, a parser's attribute-value
    // normalization would turn them into spaces on reload.
    EXPECT_EQ(DOMDocument::EscapeAttributeValue(L"a\tb\r\nc"), L"a&#9;b&#13;&#10;c");
}

// The value mixes a tab, CRLF, both quote kinds and non-ASCII characters, so the save has to
// escape them and the load has to restore them exactly.
TEST_F(DOMDocumentTest, SavedFileReadsBackWithNamesAttributesTextsAndWhiteSpaceInValues) {
    const std::wstring folder = test::ScratchDir(L"fnd-dom-roundtrip");
    const std::wstring path = folder + L"\\sub.xml";
    {
        DOMDocument doc;
        DOMElement root = doc.CreateElement(L"Velostra");
        doc.SetDocumentElement(root);
        root.SetAttribute(L"version", L"1.2");
        root.SetAttribute(L"z", L"last");
        root.SetAttribute(L"a", L"tab\there\r\nline 'q' \"d\" \x65e5\x672c");
        DOMElement child = root.AppendChild(doc.CreateElement(L"Hosts"));
        child.SetText(L"127.0.0.1 localhost");
        root.AppendChild(doc.CreateElement(L"Empty"));
        // The scope ends here, so the saving document is released before the file is loaded again.
        doc.Save(path);
    }
    DOMDocument loaded;
    loaded.Load(path);
    DOMElement root = loaded.GetDocumentElement();
    ASSERT_FALSE(root.IsNull());
    EXPECT_EQ(root.GetName(), L"Velostra");
    EXPECT_EQ(root.GetAttribute(L"version"), L"1.2");
    EXPECT_EQ(root.GetAttribute(L"a"), L"tab\there\r\nline 'q' \"d\" \x65e5\x672c");
    const std::wstring xml = root.GetXml();
    // Attributes must keep insertion order (version, z, a); z before a rules out sorting by name.
    EXPECT_LT(xml.find(L"version="), xml.find(L"z=")) << "attribute order";
    EXPECT_LT(xml.find(L"z="), xml.find(L"a="));

    const std::vector<DOMElement> children = root.GetChildElements();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].GetName(), L"Hosts");
    EXPECT_EQ(children[0].GetText(), L"127.0.0.1 localhost");
    EXPECT_EQ(children[1].GetName(), L"Empty");
    // Only sub.xml may remain: any file the save used on the way must be gone after a successful
    // save.
    EXPECT_EQ(CountFiles(folder), 1)
        << "no temporary file may stay behind";
}

TEST_F(DOMDocumentTest, UnparseableIndentedTextNeverReplacesTheFile) {
    const std::wstring folder = test::ScratchDir(L"fnd-dom-badsave");
    const std::wstring path = folder + L"\\config.xml";
    WriteBytes(path, "<Velostra version='1.2'/>");

    DOMDocument doc;
    DOMElement root = doc.CreateElement(L"Velostra");
    doc.SetDocumentElement(root);
    // A control character is not allowed in XML, so the written form cannot
    // parse again.
    root.SetAttribute(L"name", std::wstring(L"bad\x0001value"));
    // The save throws, and the old bytes and the file count stay as they were, so the bad text
    // never reaches config.xml.
    EXPECT_THROW(doc.Save(path), RuntimeException);
    EXPECT_EQ(ReadBytes(path), "<Velostra version='1.2'/>");
    EXPECT_EQ(CountFiles(folder), 1);

    // A missing parent folder fails as well, and leaves no file at the target.
    EXPECT_THROW(doc.Save(folder + L"\\missing\\config.xml"), RuntimeException);
    EXPECT_FALSE(::PathFileExistsW((folder + L"\\missing\\config.xml").c_str()));
}

TEST_F(DOMDocumentTest, ParseErrorsBecomeInvalidFormatWithTheLine) {
    DOMDocument doc;
    try {
        doc.Load(test::FixturePath(L"foundation\\malformed.xml"));
        FAIL() << "no exception";
    } catch (const InvalidFormatException& e) {
        const std::wstring message = e.GetMessageText();
        // The message must start with the Load prefix and end with a [line:...] block just inside
        // the closing quote, so its last two characters are ]'.
        EXPECT_EQ(message.rfind(L"DOMDocument::Load: Invalid format '", 0), 0u) << message;
        const size_t line = message.rfind(L" [line:");
        ASSERT_NE(line, std::wstring::npos) << message;
        EXPECT_EQ(message.back(), L'\'');
        EXPECT_EQ(message[message.size() - 2], L']');
    }
    // A missing file is reported as an invalid format, not as not-found, and so is a mismatched
    // tag given to LoadXML.
    EXPECT_THROW(doc.Load(test::FixturePath(L"foundation\\does-not-exist.xml")), InvalidFormatException);
    EXPECT_THROW(doc.LoadXML(L"<a><b></a>"), InvalidFormatException);
    // Validate with a schema path that does not exist must not throw.
    EXPECT_NO_THROW(doc.Validate(L"Z:\\no\\such\\schema.xsd"));
}

// Files are read through a stream, not by URL: the encoding must still come
// from the bytes, and a file another program has open must still be read.
TEST_F(DOMDocumentTest, FilesOfEveryEncodingLoadAndAFileOpenElsewhereToo) {
    // The same doc.xml is rewritten for each case, and each failure names its case. Every case but
    // the Latin-1 one expects the same two characters; the Latin-1 case expects each of its bytes
    // as a character of its own.
    const std::wstring folder = test::ScratchDir(L"fnd-dom-encodings");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-8 without mark", "<r v='\xE6\x97\xA5\xC3\xA9'/>"},
        {"UTF-8 with mark", "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?><r v='\xE6\x97\xA5\xC3\xA9'/>"},
        {"UTF-16 with mark", std::string("\xFF\xFE<\0r\0 \0v\0=\0'\0\xE5\x65\xE9\0'\0/\0>\0", 24)},
        {"declared Latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?><r v='\xE6\x97\xA5\xC3\xA9'/>"},
    };
    for (const Case& c : cases) {
        const std::wstring path = folder + L"\\doc.xml";
        WriteBytes(path, c.bytes);
        DOMDocument doc;
        ASSERT_NO_THROW(doc.Load(path)) << c.name;
        const std::wstring expected =
            std::string(c.name) == "declared Latin-1" ? L"\x00E6\x0097\x00A5\x00C3\x00A9" : L"\x65E5\x00E9";
        EXPECT_EQ(doc.GetDocumentElement().GetAttribute(L"v"), expected) << c.name;
    }

    const std::wstring path = folder + L"\\open.xml";
    WriteBytes(path, "<r v='1'/>");
    // This handle allows read and write sharing, as a program keeping the file open might; Load
    // must still read the file.
    HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DOMDocument doc;
    EXPECT_NO_THROW(doc.Load(path));
    EXPECT_EQ(doc.GetDocumentElement().GetAttribute(L"v"), L"1");
    ::CloseHandle(writer);

    // Held with no sharing, it cannot be read: reported like a missing file.
    HANDLE exclusive = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Opened with no sharing, the file cannot be read, and Load must report it the way it reports
    // a missing file.
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_THROW(doc.Load(path), InvalidFormatException);
    ::CloseHandle(exclusive);
    // A folder path fails as an invalid format too.
    EXPECT_THROW(doc.Load(folder), InvalidFormatException) << "a folder";
}

// GetChildElements takes the leading element children and stops at the comment, so b is not
// returned; SelectNodes with a relative path returns only the i children and skips j.
TEST_F(DOMDocumentTest, ChildListsStopAtTheFirstNonElement) {
    DOMDocument doc;
    doc.LoadXML(L"<r><a/><!--c--><b/></r>");
    const std::vector<DOMElement> children = doc.GetDocumentElement().GetChildElements();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].GetName(), L"a");

    doc.LoadXML(L"<r><i n='1'/><i n='2'/><j/></r>");
    const std::vector<DOMElement> items = doc.GetDocumentElement().SelectNodes(L"i");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].GetAttributeAsInteger(L"n"), 2);
}

// A selection that hits an attribute or nothing gives a null element rather than an error, whether
// made from the document or from an element.
TEST_F(DOMDocumentTest, SelectSingleNodeGivesElementsOnly) {
    DOMDocument doc;
    doc.LoadXML(L"<r x='1'><c/></r>");
    EXPECT_EQ(doc.SelectSingleNode(L"/r/c").GetName(), L"c");
    EXPECT_TRUE(doc.SelectSingleNode(L"/r/@x").IsNull());
    EXPECT_TRUE(doc.SelectSingleNode(L"/r/none").IsNull());
    EXPECT_TRUE(doc.GetDocumentElement().SelectSingleNode(L"@x").IsNull());

    doc.LoadXML(L"<p:r xmlns:p='urn:velostra'><p:c/></p:r>");
    // The prefix in the query need not match the document's: SetSelectionNamespaces binds v to the
    // same URI, and only the URI has to match.
    doc.SetSelectionNamespaces(L"xmlns:v='urn:velostra'");
    EXPECT_FALSE(doc.SelectSingleNode(L"/v:r/v:c").IsNull());
}

// Only true, in any letter case, counts as true; 1, yes and a missing attribute are false. A
// missing integer reads as 0, while non-digits throw _com_error rather than a RuntimeException.
TEST_F(DOMDocumentTest, BooleanAndIntegerAttributes) {
    DOMDocument doc;
    doc.LoadXML(L"<r t1='true' t2='TRUE' t3='True' f1='1' f2='yes' n='-42' bad='abc'/>");
    DOMElement r = doc.GetDocumentElement();
    for (const wchar_t* name : {L"t1", L"t2", L"t3"}) {
        EXPECT_TRUE(r.GetAttributeAsBoolean(name)) << name;
    }
    for (const wchar_t* name : {L"f1", L"f2", L"absent"}) {
        EXPECT_FALSE(r.GetAttributeAsBoolean(name)) << name;
    }
    EXPECT_EQ(r.GetAttributeAsInteger(L"n"), -42);
    EXPECT_EQ(r.GetAttributeAsInteger(L"absent"), 0);
    EXPECT_THROW(r.GetAttributeAsInteger(L"bad"), _com_error);
    EXPECT_EQ(r.GetAttribute(L"absent"), L"");

    r.SetAttributeAsBoolean(L"b", true);
    r.SetAttributeAsInteger(L"i", 1234);
    // Booleans are written as TRUE in upper case.
    EXPECT_EQ(r.GetAttribute(L"b"), L"TRUE");
    EXPECT_EQ(r.GetAttribute(L"i"), L"1234");
}

// Binary attributes are hex, two digits per byte: 0aff gives 10 and 255. An odd last digit is
// dropped (0af gives only 10, f gives nothing), and a non-hex pair throws with the element and
// attribute named as r@c.
TEST_F(DOMDocumentTest, BinaryAttributes) {
    DOMDocument doc;
    doc.LoadXML(L"<r a='0aff' b='0af' c='zz' d='f'/>");
    DOMElement r = doc.GetDocumentElement();
    const unsigned char aff[] = {10, 255};
    EXPECT_EQ(r.GetAttributeAsBinary(L"a"), ByteBuffer(2, aff));
    EXPECT_EQ(r.GetAttributeAsBinary(L"b"), ByteBuffer(1, aff));
    EXPECT_TRUE(r.GetAttributeAsBinary(L"d").IsEmpty());
    EXPECT_TRUE(r.GetAttributeAsBinary(L"absent").IsEmpty());
    try {
        r.GetAttributeAsBinary(L"c");
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.GetMessageText().rfind(L"DOMElement::GetAttributeAsBinary: [0x", 0), 0u);
        EXPECT_NE(e.GetMessageText().find(L" r@c]"), std::wstring::npos) << e.GetMessageText();
    }

    const unsigned char bytes[] = {10, 0, 171};
    r.SetAttributeAsBinary(L"w", ByteBuffer(3, bytes));
    // Writing uses lowercase hex with leading zeros: 10, 0, 171 give 0a00ab. An empty buffer
    // writes an empty value.
    EXPECT_EQ(r.GetAttribute(L"w"), L"0a00ab");
    EXPECT_EQ(r.GetAttributeAsBinary(L"w"), ByteBuffer(3, bytes));
    r.SetAttributeAsBinary(L"e", ByteBuffer());
    EXPECT_EQ(r.GetAttribute(L"e"), L"");
}

// A default DOMElement is null, and its accessors throw _com_error with E_POINTER.
TEST_F(DOMDocumentTest, NullElementsAndRemoval) {
    DOMElement none;
    EXPECT_TRUE(none.IsNull());
    try {
        none.GetName();
        FAIL() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }

    DOMDocument doc;
    // Before anything is loaded, the document has no root element.
    EXPECT_TRUE(doc.GetDocumentElement().IsNull());
    doc.LoadXML(L"<r><a/><b/></r>");
    DOMElement r = doc.GetDocumentElement();
    // Copies share the node, so a child removed through copy is gone when read through r.
    DOMElement copy = r;  // shares the node
    copy.RemoveChild(r.GetChildElements()[0]);
    ASSERT_EQ(r.GetChildElements().size(), 1u);
    EXPECT_EQ(r.GetChildElements()[0].GetName(), L"b");
}

}  // namespace velostra

namespace velostra {

// The creation failure says why through its HRESULT; the thread's last error
// says nothing about a COM call.
TEST(DOMDocumentCreateTest, FailureCarriesTheHresult) {
    // The thread never initializes COM, so creating the document fails with CO_E_NOTINITIALIZED;
    // the exception must carry that HRESULT, and its message must name the CreateInstance step and
    // the ProgID.
    std::uint32_t code = 0;
    std::wstring message;
    std::thread withoutCom([&] {
        try {
            DOMDocument doc;
        } catch (const RuntimeException& e) {
            code = e.GetErrorCode();
            message = e.GetMessageText();
        }
    });
    // Joined before the checks, so code and message are complete when read.
    withoutCom.join();
    EXPECT_EQ(code, static_cast<std::uint32_t>(CO_E_NOTINITIALIZED));
    EXPECT_EQ(message.rfind(L"DOMDocument::CreateObject: [0x800401f0 CreateInstance[MSXML2::DOMDocument60]]", 0), 0u)
        << message;
}

}  // namespace velostra
