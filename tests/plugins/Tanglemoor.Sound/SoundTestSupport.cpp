/*
 * Prepares the sound plug-in tests. Each test enters a single-threaded COM apartment and gets a
 * fake site whose parameter dictionary holds the message templates the plug-in looks up by key.
 * XML results are compared only after each text has been parsed and written back by an MSXML 6
 * document, so texts that parse alike compare equal.
 */
#include "SoundTestSupport.h"

#include <comdef.h>
#include <msxml2.h>

#include "foundation/MsxmlGuids.h"

namespace velostra::test {

void SoundApiTest::SetUp() {
    // The apartment comes first because Make creates COM objects, and a failed ASSERT here ends
    // the test before its body runs.
    ASSERT_TRUE(SUCCEEDED(com_.Initialize(COINIT_APARTMENTTHREADED)));
    object_ = FakePluginSite::Make(site_, {{L"ParseError", L"parse error"},
                                           {L"NotFoundDevice", L"no device"},
                                           {L"UnknownError", L"unknown"},
                                           {L"SucceededToSetMux", L"mux set: %s"},
                                           {L"FailedToSetMux", L"mux refused: %s"},
                                           {L"SucceededToSetVolume", L"volume set: %s"},
                                           {L"FailedToSetVolume", L"volume refused: %s"},
                                           {L"SucceededToSetMute", L"mute set: %s"},
                                           {L"FailedToSetMute", L"mute refused: %s"}});
}

namespace {

std::wstring Normalized(const std::wstring& text) {
    Microsoft::WRL::ComPtr<IXMLDOMDocument2> document;
    if (FAILED(CoCreateInstance(msxml::CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                msxml::IID_IXMLDOMDocument2, reinterpret_cast<void**>(document.GetAddressOf())))) {
        ADD_FAILURE() << "no XML document";
        return L"";
    }
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->loadXML(_bstr_t(text.c_str()), &loaded);
    if (loaded != VARIANT_TRUE) {
        // Text that does not parse is compared as written behind a marker. Two identical
        // unparsable texts still match, and the failure message shows the raw input.
        return L"(no XML) " + text;
    }
    BSTR xml = nullptr;
    document->get_xml(&xml);
    // Passing false hands the string to owned without a copy. It is freed at scope end, after the
    // returned wstring has been built from it.
    const _bstr_t owned(xml, false);
    return xml != nullptr ? std::wstring(xml) : L"";
}

}  // namespace

void ExpectSameXml(const std::wstring& expected, const std::wstring& actual) {
    EXPECT_EQ(Normalized(expected), Normalized(actual));
}

std::wstring True() {
    return L"-1";
}

std::wstring False() {
    return L"0";
}

}  // namespace velostra::test
