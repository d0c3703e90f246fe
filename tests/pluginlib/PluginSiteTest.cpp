/*
 * Checks the site object a host hands to a plug-in: its three dictionaries, its page collection,
 * locale, private file path and configuration XML, the IPropertyPageSite it also implements, and
 * prompts passed on to a host observer. A site is set up by Initialize, which takes a locale and
 * an observer, or by Initialize2, which takes a dictionary of host variables holding Locale and,
 * optionally, PrivateFilePathPrefix. The tests show what each call keeps, replaces and releases,
 * including an observer that is replaced while it is running. RecordingObserver stores each prompt
 * and returns its preset answer.
 */
#include "TestDoubles.h"

class PluginSiteTest : public VelostraLibTest {
protected:
    // A site initialised as a host does: variables, then Initialize2.
    ComPtr<IPluginSite> HostSite(const std::wstring& locale, const std::wstring* prefix,
                                 IPluginSiteObserver* observer) {
        // Returns nullptr when either object cannot be made; a failing Initialize2 is reported,
        // but the site is still returned.
        ComPtr<IPluginSite> site = Create<IPluginSite>(CLSID_PluginSite);
        ComPtr<IDictionary> variables = NewDictionary();
        if (!site || !variables) {
            return nullptr;
        }
        Put(variables.Get(), L"Locale", locale);
        // Without this variable, GetPrivateFilePath later fails with E_FAIL.
        if (prefix) {
            Put(variables.Get(), L"PrivateFilePathPrefix", *prefix);
        }
        EXPECT_EQ(S_OK, site->Initialize2(variables.Get(), observer));
        return site;
    }
};

TEST_F(PluginSiteTest, NewSiteHasItsOwnEmptyDictionariesAndNoPages) {
    ComPtr<IPluginSite> site = Create<IPluginSite>(CLSID_PluginSite);
    ASSERT_TRUE(site);
    ComPtr<IDictionary> parameter, configuration, previous;
    ASSERT_EQ(S_OK, site->get_Parameter(&parameter));
    ASSERT_EQ(S_OK, site->get_Configuration(&configuration));
    ASSERT_EQ(S_OK, site->get_PreviousConfiguration(&previous));
    ASSERT_TRUE(parameter && configuration && previous);
    // Each dictionary is a separate object.
    EXPECT_NE(parameter.Get(), configuration.Get());
    EXPECT_NE(configuration.Get(), previous.Get());
    EXPECT_EQ(0, Count(parameter.Get()));
    // The same object each time, and what a plug-in writes the host reads.
    Put(configuration.Get(), L"k", L"v");
    ComPtr<IDictionary> again;
    ASSERT_EQ(S_OK, site->get_Configuration(&again));
    // The same object comes back on every call, so a plug-in's writes reach the host.
    EXPECT_EQ(configuration.Get(), again.Get());

    ComPtr<IPluginPages> pages;
    ASSERT_EQ(S_OK, site->get_PluginPages(&pages));
    // No page collection exists before Initialize or Initialize2.
    EXPECT_EQ(nullptr, pages.Get());
    EXPECT_EQ(S_OK, site->get_Parameter(nullptr)) << "a null out pointer is answered, not written";

    long version = 0;
    ASSERT_EQ(S_OK, site->get_Version(&version));
    EXPECT_EQ(2, version);
    UniqueBstr xml;
    ASSERT_EQ(S_OK, site->get_ConfigurationXml(xml.put()));
    // Unset XML reads as an empty string.
    EXPECT_EQ(L"", Text(xml.get()));
}

TEST_F(PluginSiteTest, Initialize2TakesLocaleAndObserverFromTheHost) {
    RecordingObserver* recorder = nullptr;
    ComPtr<IPluginSiteObserver> observer = RecordingObserver::Make(recorder);
    ComPtr<IPluginSite> site = HostSite(L"ja", nullptr, observer.Get());
    ASSERT_TRUE(site);
    UniqueBstr locale;
    ASSERT_EQ(S_OK, site->get_locale(locale.put()));
    EXPECT_EQ(L"ja", Text(locale.get()));

    // Prompt reaches the observer at once, unchanged, with the observer's answer.
    recorder->answer = E_ABORT;
    // Priority 5 is passed on unchanged, and the observer's E_ABORT becomes Prompt's result.
    EXPECT_EQ(E_ABORT, site->Prompt(5, Bstr(L"odd priority").get()));
    recorder->answer = S_OK;
    EXPECT_EQ(S_OK, site->Prompt(2, Bstr(L"failed").get()));
    ASSERT_EQ(2u, recorder->calls.size());
    EXPECT_EQ(5, recorder->calls[0].priority);
    EXPECT_EQ(L"odd priority", recorder->calls[0].message);
    EXPECT_EQ(2, recorder->calls[1].priority);
    EXPECT_EQ(L"failed", recorder->calls[1].message);
}

TEST_F(PluginSiteTest, EachInitializeGivesAFreshPageCollection) {
    ComPtr<IPluginSite> site = HostSite(L"en", nullptr, nullptr);
    ComPtr<IPluginPages> first, second;
    ASSERT_EQ(S_OK, site->get_PluginPages(&first));
    ASSERT_TRUE(first);
    ComPtr<IPropertyPage> page = FakePage::Make(false);
    ASSERT_EQ(S_OK, first->Add(page.Get()));
    // Initialize with a BSTR locale and no observer replaces both the page collection and the
    // locale that Initialize2 set.
    ASSERT_EQ(S_OK, site->Initialize(Bstr(L"de").get(), nullptr));
    ASSERT_EQ(S_OK, site->get_PluginPages(&second));
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    long count = -1;
    ASSERT_EQ(S_OK, second->get_Count(&count));
    // The new collection starts empty, while the old one, still held by first, keeps its page.
    EXPECT_EQ(0, count);
    UniqueBstr locale;
    ASSERT_EQ(S_OK, site->get_locale(locale.put()));
    EXPECT_EQ(L"de", Text(locale.get()));
}

TEST_F(PluginSiteTest, PromptWithoutObserverDoesNothing) {
    ComPtr<IPluginSite> site = Create<IPluginSite>(CLSID_PluginSite);
    // With no observer, Prompt returns S_OK both before any setup and after setup with a null
    // observer.
    EXPECT_EQ(S_OK, site->Prompt(1, Bstr(L"nobody listens").get()));
    ComPtr<IPluginSite> initialised = HostSite(L"en", nullptr, nullptr);
    EXPECT_EQ(S_OK, initialised->Prompt(0, Bstr(L"still nobody").get()));
}

namespace {

// An observer that hands the site over to another observer while it answers a
// prompt, and notes whether it was destroyed before its answer was done.
class HandingOverObserver : public IPluginSiteObserver {
public:
    HandingOverObserver(IPluginSite* site, IPluginSiteObserver* next, bool* destroyedInCall)
        : site_(site), next_(next), destroyedInCall_(destroyedInCall) {}
    // Writes through a pointer to a test-local flag that outlives this object.
    ~HandingOverObserver() { *destroyedInCall_ = inCall_; }

    // Gives ComObject its interface lookup, naming only IPluginSiteObserver.
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPluginSiteObserver>(this, iid); }

    STDMETHODIMP OnPrompt(long, BSTR) override {
        inCall_ = true;
        // Re-initialising swaps the site's observer, dropping the site's reference to this object
        // while OnPrompt is still running.
        const HRESULT hr = site_->Initialize(Bstr(L"en").get(), next_);
        inCall_ = false;
        return hr;
    }

private:
    // Not owned; the test keeps both objects alive.
    IPluginSite* site_;
    IPluginSiteObserver* next_;
    bool* destroyedInCall_;
    bool inCall_ = false;
};

}  // namespace

TEST_F(PluginSiteTest, ObserverReplacedDuringItsOwnPromptLivesUntilItAnswers) {
    ComPtr<IPluginSite> site = Create<IPluginSite>(CLSID_PluginSite);
    ASSERT_TRUE(site);
    RecordingObserver* recorder = nullptr;
    ComPtr<IPluginSiteObserver> next = RecordingObserver::Make(recorder);
    bool destroyedInCall = false;
    {
        ComPtr<IPluginSiteObserver> first;
        ASSERT_HRESULT_SUCCEEDED(velostra::com::ComObject<HandingOverObserver>::Create(
            first, site.Get(), next.Get(), &destroyedInCall));
        // Once first leaves scope, the site's reference is the only one.
        ASSERT_EQ(S_OK, site->Initialize(Bstr(L"en").get(), first.Get()));
    }  // the site holds the only reference now
    // The site must keep the observer alive until OnPrompt returns; otherwise the destructor runs
    // with inCall_ still true.
    EXPECT_EQ(S_OK, site->Prompt(0, Bstr(L"hand over").get()));
    EXPECT_FALSE(destroyedInCall) << "the observer was released while it was still answering";

    EXPECT_EQ(S_OK, site->Prompt(2, Bstr(L"to the next").get()));
    // Only the second prompt reached next, because the first went to the handing-over observer.
    ASSERT_EQ(1u, recorder->calls.size());
    EXPECT_EQ(L"to the next", recorder->calls[0].message);
}

TEST_F(PluginSiteTest, PrivateFilePathIsThePrefixFollowedByTheName) {
    const std::wstring prefix = L"C:\\x\\cfg\\p1.";
    ComPtr<IPluginSite> site = HostSite(L"en", &prefix, nullptr);
    UniqueBstr path;
    ASSERT_EQ(S_OK, site->GetPrivateFilePath(Bstr(L"data.xml").get(), path.put()));
    // Prefix and name are joined with no separator, so the prefix supplies its own trailing dot or
    // backslash.
    EXPECT_EQ(L"C:\\x\\cfg\\p1.data.xml", Text(path.get()));
    EXPECT_EQ(E_POINTER, site->GetPrivateFilePath(Bstr(L"data.xml").get(), nullptr));
}

TEST_F(PluginSiteTest, PrivateFilePathFailsWithoutAPrefix) {
    ComPtr<IPluginSite> withoutPrefix = HostSite(L"en", nullptr, nullptr);
    ComPtr<IPluginSite> uninitialised = Create<IPluginSite>(CLSID_PluginSite);
    for (IPluginSite* site : {withoutPrefix.Get(), uninitialised.Get()}) {
        // A nonzero preset shows that failure writes null to the out pointer.
        BSTR path = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(E_FAIL, site->GetPrivateFilePath(Bstr(L"data.xml").get(), &path));
        EXPECT_EQ(nullptr, path);
    }
}

TEST_F(PluginSiteTest, Initialize2WithoutVariablesIsRefusedAndChangesNothing) {
    RecordingObserver* recorder = nullptr;
    ComPtr<IPluginSiteObserver> observer = RecordingObserver::Make(recorder);
    const std::wstring prefix = L"C:\\cfg\\";
    ComPtr<IPluginSite> site = HostSite(L"fr", &prefix, observer.Get());
    // Refused, and the locale, prefix and observer from HostSite must all survive.
    EXPECT_EQ(E_POINTER, site->Initialize2(nullptr, nullptr));
    UniqueBstr locale, path;
    ASSERT_EQ(S_OK, site->get_locale(locale.put()));
    EXPECT_EQ(L"fr", Text(locale.get()));
    EXPECT_EQ(S_OK, site->GetPrivateFilePath(Bstr(L"a").get(), path.put()));
    EXPECT_EQ(S_OK, site->Prompt(0, Bstr(L"still connected").get()));
    // Only the prompt just above was recorded.
    EXPECT_EQ(1u, recorder->calls.size());
}

TEST_F(PluginSiteTest, ConfigurationXmlIsACopy) {
    ComPtr<IPluginSite> site = Create<IPluginSite>(CLSID_PluginSite);
    UniqueBstr given = Bstr(L"<settings a=\"1\"/>");
    ASSERT_EQ(S_OK, site->put_ConfigurationXml(given.get()));
    given.reset();
    UniqueBstr xml;
    ASSERT_EQ(S_OK, site->get_ConfigurationXml(xml.put()));
    EXPECT_EQ(L"<settings a=\"1\"/>", Text(xml.get()));
    // A null put reads back as empty, the same as an unset value.
    ASSERT_EQ(S_OK, site->put_ConfigurationXml(nullptr));
    ASSERT_EQ(S_OK, site->get_ConfigurationXml(xml.put()));
    EXPECT_EQ(L"", Text(xml.get()));
}

TEST_F(PluginSiteTest, SiteOfPropertyPages) {
    ComPtr<IPluginSite> site = Create<IPluginSite>(CLSID_PluginSite);
    ComPtr<IPropertyPageSite> pageSite;
    ASSERT_HRESULT_SUCCEEDED(site.As(&pageSite));
    EXPECT_EQ(S_OK, pageSite->OnStatusChange(PROPPAGESTATUS_DIRTY));
    LCID locale = 0;
    ASSERT_EQ(S_OK, pageSite->GetLocaleID(&locale));
    // The locale id comes from the thread locale, not from the Locale variable.
    EXPECT_EQ(::GetThreadLocale(), locale);
    ComPtr<IUnknown> container;
    EXPECT_EQ(E_NOTIMPL, pageSite->GetPageContainer(&container));
    MSG message = {};
    EXPECT_EQ(E_NOTIMPL, pageSite->TranslateAccelerator(&message));
    // Both interfaces are one object.
    ComPtr<IPluginSite> back;
    ASSERT_HRESULT_SUCCEEDED(pageSite.As(&back));
    // Both interfaces lead to the same object.
    EXPECT_EQ(site.Get(), back.Get());
}

TEST_F(PluginSiteTest, SiteReleasesWhatItHoldsWhenItGoes) {
    RecordingObserver* recorder = nullptr;
    ComPtr<IPluginSiteObserver> observer = RecordingObserver::Make(recorder);
    ComPtr<IDictionary> variables = NewDictionary();
    const ULONG observerBefore = RefCount(observer.Get());
    const ULONG variablesBefore = RefCount(variables.Get());
    ComPtr<IPluginSite> site = Create<IPluginSite>(CLSID_PluginSite);
    ASSERT_EQ(S_OK, site->Initialize2(variables.Get(), observer.Get()));
    // The second call must release what the first took, leaving one reference to each object.
    ASSERT_EQ(S_OK, site->Initialize2(variables.Get(), observer.Get()));
    EXPECT_EQ(observerBefore + 1, RefCount(observer.Get())) << "one reference, the earlier one released";
    EXPECT_EQ(variablesBefore + 1, RefCount(variables.Get()));
    // Destroying the site releases the observer and the variables dictionary.
    site.Reset();
    EXPECT_EQ(observerBefore, RefCount(observer.Get()));
    EXPECT_EQ(variablesBefore, RefCount(variables.Get()));
}

TEST_F(PluginSiteTest, LateBoundPluginSite) {
    RecordingObserver* recorder = nullptr;
    ComPtr<IPluginSiteObserver> observer = RecordingObserver::Make(recorder);
    const std::wstring prefix = L"C:\\p\\";
    ComPtr<IPluginSite> site = HostSite(L"en", &prefix, observer.Get());
    ComPtr<IDispatch> dispatch;
    ASSERT_HRESULT_SUCCEEDED(site.As(&dispatch));

    Variant version, parameter, path, xml;
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Version", DISPATCH_PROPERTYGET, {}, &version.v));
    EXPECT_EQ(2, version.v.lVal);

    Variant priority(1L), message(std::wstring(L"careful"));
    // Arguments go in Prompt's vtable order, priority then message.
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Prompt", DISPATCH_METHOD, {&priority.v, &message.v}, nullptr));
    ASSERT_EQ(1u, recorder->calls.size());
    EXPECT_EQ(1, recorder->calls[0].priority);
    EXPECT_EQ(L"careful", recorder->calls[0].message);

    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"Parameter", DISPATCH_PROPERTYGET, {}, &parameter.v));
    ASSERT_EQ(VT_DISPATCH, parameter.v.vt);
    ComPtr<IDictionary> parameters;
    ASSERT_HRESULT_SUCCEEDED(parameter.v.pdispVal->QueryInterface(IID_PPV_ARGS(&parameters)));
    ComPtr<IDictionary> direct;
    ASSERT_EQ(S_OK, site->get_Parameter(&direct));
    // Parameter by name returns the same dictionary as the vtable getter.
    EXPECT_EQ(direct.Get(), parameters.Get());

    Variant name(std::wstring(L"f.txt"));
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"GetPrivateFilePath", DISPATCH_METHOD, {&name.v}, &path.v));
    // The prefix "C:\\p\\" followed directly by "f.txt".
    EXPECT_EQ(L"C:\\p\\f.txt", Text(path.v.bstrVal));

    Variant text(std::wstring(L"<x/>"));
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"ConfigurationXml", DISPATCH_PROPERTYPUT, {&text.v}, nullptr));
    ASSERT_EQ(S_OK, CallByName(dispatch.Get(), L"ConfigurationXml", DISPATCH_PROPERTYGET, {}, &xml.v));
    EXPECT_EQ(L"<x/>", Text(xml.v.bstrVal));
}
