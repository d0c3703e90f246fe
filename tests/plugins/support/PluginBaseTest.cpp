/*
 * Drives PluginBase through TinyPlugin, whose Capture and Restore return 1 and 2 or throw on
 * request. FakeSite makes a new CountingDictionary on every dictionary getter, so the static alive
 * count equals the dictionaries the plug-in still holds, and TearDown requires it back at zero
 * after each test. The tests cover what a first and a second Initialize keep, how a failed
 * Initialize leaves the plug-in refusing work, calls made before Initialize, and how each kind of
 * exception from Capture or Restore becomes an HRESULT or a prompt.
 */
#include <windows.h>
#include <comdef.h>
#include <wrl/client.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WithoutDispatch.h"
#include "platform/com/ComObject.h"
#include "plugins/support/Exception.h"
#include "plugins/support/PluginBase.h"

// The shared IPlugin side driven through a tiny plug-in against a site and
// dictionaries that count what the plug-in holds.

namespace velostra::test {
namespace {

using Microsoft::WRL::ComPtr;

// A dictionary that only knows how many of its kind are alive and answers
// every key with one message template.
class CountingDictionary : public WithoutDispatch<IDictionary> {
public:
    // Shared by every test in the process, so a dictionary leaked by one test shows up in that
    // test's TearDown.
    static int alive;

    CountingDictionary() { ++alive; }
    ~CountingDictionary() { --alive; }

    void* FindInterface(REFIID iid) noexcept { return com::CastTo<IDictionary>(this, iid); }

    STDMETHODIMP get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
    // Every key reads the one template failed: %s, so a plug-in exception is prompted as failed:
    // followed by its argument.
    STDMETHODIMP get_Item(BSTR, BSTR* value) override {
        *value = ::SysAllocString(L"failed: %s");
        return S_OK;
    }
    STDMETHODIMP put_Item(BSTR, BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_Count(long*) override { return E_NOTIMPL; }
    STDMETHODIMP IsExist(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP Clear() override { return E_NOTIMPL; }
};
int CountingDictionary::alive = 0;

// A site that hands out a new dictionary on every call (so what is alive is
// what the plug-in holds), can fail one getter, and records prompts.
class FakeSite : public WithoutDispatch<IPluginSite> {
public:
    void* FindInterface(REFIID iid) noexcept { return com::CastTo<IPluginSite>(this, iid); }

    STDMETHODIMP Initialize(BSTR, IPluginSiteObserver*) override { return E_NOTIMPL; }
    STDMETHODIMP get_locale(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Parameter(IDictionary** result) override { return Hand(L"Parameter", result); }
    STDMETHODIMP get_Configuration(IDictionary** result) override { return Hand(L"Configuration", result); }
    STDMETHODIMP get_PluginPages(IPluginPages**) override { return E_NOTIMPL; }
    STDMETHODIMP Prompt(long priority, BSTR message) override {
        // A null BSTR is kept as empty text.
        prompts.push_back({priority, message ? message : L""});
        return S_OK;
    }
    STDMETHODIMP Initialize2(IDictionary*, IPluginSiteObserver*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ConfigurationXml(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ConfigurationXml(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_PreviousConfiguration(IDictionary** result) override {
        return Hand(L"PreviousConfiguration", result);
    }
    STDMETHODIMP get_Version(long*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPrivateFilePath(BSTR, BSTR*) override { return E_NOTIMPL; }

    static ComPtr<IPluginSite> Make(FakeSite*& site) {
        ComPtr<IPluginSite> made;
        EXPECT_HRESULT_SUCCEEDED(com::ComObject<FakeSite>::Create(made));
        site = static_cast<FakeSite*>(made.Get());
        return made;
    }

    struct Message {
        long priority;
        std::wstring text;
    };
    std::wstring failing;  // the getter that fails, by its property name
    HRESULT failure = E_ACCESSDENIED;
    // Makes a getter succeed with a null dictionary.
    bool handsOutNothing = false;
    std::vector<Message> prompts;

private:
    HRESULT Hand(const wchar_t* name, IDictionary** result) {
        *result = nullptr;
        // Checked first, so a failing getter leaves *result null and creates nothing.
        if (failing == name) {
            return failure;
        }
        if (handsOutNothing) {
            return S_OK;
        }
        ComPtr<IDictionary> dictionary;
        HRESULT hr = com::ComObject<CountingDictionary>::Create(dictionary);
        *result = dictionary.Detach();
        return hr;
    }
};

// What the tiny plug-in does in capture and restore.
enum class Behaviour { Succeed, ThrowPluginException, ThrowComError, ThrowOther };

class TinyPlugin : public VelostraCppLib::PluginBase {
public:
    explicit TinyPlugin(Dictionaries taken) : PluginBase(taken) {}

    void* FindInterface(REFIID iid) noexcept { return com::CastTo<IPlugin>(this, iid); }

    // taken decides whether Initialize also fetches PreviousConfiguration.
    static ComPtr<IPlugin> Make(TinyPlugin*& plugin, Dictionaries taken = Dictionaries::ParameterAndConfiguration) {
        ComPtr<IPlugin> made;
        EXPECT_HRESULT_SUCCEEDED(com::ComObject<TinyPlugin>::Create(made, taken));
        plugin = static_cast<TinyPlugin*>(static_cast<PluginBase*>(made.Get()));
        return made;
    }

    // What the base kept, for the test to see.
    IDictionary* KeptParameter() const { return Parameter(); }
    IDictionary* KeptConfiguration() const { return Configuration(); }
    IDictionary* KeptPrevious() const { return PreviousConfiguration(); }

    Behaviour behaviour = Behaviour::Succeed;
    HRESULT onInitialize = S_OK;
    int calls = 0;

private:
    HRESULT OnInitialize() override { return onInitialize; }
    long Capture() override { return Run(1); }
    long Restore() override { return Run(2); }

    // The results 1 for Capture and 2 for Restore tell the test which call ran; calls counts each
    // entry, including those that throw.
    long Run(long result) {
        ++calls;
        switch (behaviour) {
        case Behaviour::ThrowPluginException:
            throw VelostraCppLib::Exception(L"CannotReadFile", L"C:\\x.ini");
        case Behaviour::ThrowComError:
            // _com_issue_error throws, so this case never falls through to the next.
            _com_issue_error(E_ACCESSDENIED);
        case Behaviour::ThrowOther:
            throw std::runtime_error("unexpected");
        default:
            return result;
        }
    }
};

class PluginBaseTest : public testing::Test {
protected:
    // Runs after every test, so each test must leave no dictionary alive.
    void TearDown() override { EXPECT_EQ(0, CountingDictionary::alive) << "a dictionary outlived its plug-in"; }
};

TEST_F(PluginBaseTest, InitializeKeepsTheSitesDictionariesAndReleasesThoseOfAnEarlierCall) {
    FakeSite* site = nullptr;
    ComPtr<IPluginSite> siteObject = FakeSite::Make(site);
    for (const auto taken : {VelostraCppLib::PluginBase::Dictionaries::ParameterAndConfiguration,
                             VelostraCppLib::PluginBase::Dictionaries::WithPreviousConfiguration}) {
        const bool previous = taken == VelostraCppLib::PluginBase::Dictionaries::WithPreviousConfiguration;
        // Parameter and Configuration, plus PreviousConfiguration when it is asked for.
        const int held = previous ? 3 : 2;
        TinyPlugin* plugin = nullptr;
        ComPtr<IPlugin> pluginObject = TinyPlugin::Make(plugin, taken);

        ASSERT_EQ(S_OK, pluginObject->Initialize(siteObject.Get()));
        EXPECT_EQ(held, CountingDictionary::alive);
        EXPECT_NE(nullptr, plugin->KeptParameter());
        EXPECT_NE(nullptr, plugin->KeptConfiguration());
        EXPECT_EQ(previous, plugin->KeptPrevious() != nullptr);
        ComPtr<IDictionary> first = plugin->KeptParameter();

        // A second call takes new dictionaries and lets go of the first ones:
        // only the test's own reference keeps one of them alive.
        ASSERT_EQ(S_OK, pluginObject->Initialize(siteObject.Get()));
        // With held = 2, the two new dictionaries plus the old parameter still kept by first make
        // 3; the old configuration is already gone.
        EXPECT_EQ(held + 1, CountingDictionary::alive);
        EXPECT_NE(first.Get(), plugin->KeptParameter());
        first.Reset();
        EXPECT_EQ(held, CountingDictionary::alive);

        long result = 0;
        // GetSystemConfiguration runs Capture and SetSystemConfiguration runs Restore, each
        // passing its result through.
        EXPECT_EQ(S_OK, pluginObject->GetSystemConfiguration(&result));
        EXPECT_EQ(1, result);
        EXPECT_EQ(S_OK, pluginObject->SetSystemConfiguration(&result));
        EXPECT_EQ(2, result);

        // Releasing the last plug-in reference releases every dictionary it held.
        pluginObject.Reset();
        EXPECT_EQ(0, CountingDictionary::alive);
    }
}

TEST_F(PluginBaseTest, AFailedInitializeKeepsNothingAndLeavesThePluginUnusable) {
    // A null site, or a null dictionary from a succeeding getter, gives E_POINTER. A failing
    // getter passes its HRESULT on, and a failing OnInitialize passes its own on after the
    // dictionaries were taken.
    const struct {
        const wchar_t* failing;
        bool handsOutNothing;
        bool nullSite;
        HRESULT onInitialize;
        HRESULT expected;
    } cases[] = {
        {L"", false, true, S_OK, E_POINTER},
        {L"Parameter", false, false, S_OK, E_ACCESSDENIED},
        {L"Configuration", false, false, S_OK, E_ACCESSDENIED},
        {L"PreviousConfiguration", false, false, S_OK, E_ACCESSDENIED},
        {L"", true, false, S_OK, E_POINTER},
        {L"", false, false, E_FAIL, E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "failing " << c.failing << ", expected 0x" << std::hex << c.expected);
        FakeSite* site = nullptr;
        ComPtr<IPluginSite> siteObject = FakeSite::Make(site);
        TinyPlugin* plugin = nullptr;
        ComPtr<IPlugin> pluginObject =
            TinyPlugin::Make(plugin, VelostraCppLib::PluginBase::Dictionaries::WithPreviousConfiguration);
        // A working first call, so the failing one must also let go of it.
        ASSERT_EQ(S_OK, pluginObject->Initialize(siteObject.Get()));
        site->failing = c.failing;
        site->handsOutNothing = c.handsOutNothing;
        plugin->onInitialize = c.onInitialize;

        EXPECT_EQ(c.expected, pluginObject->Initialize(c.nullSite ? nullptr : siteObject.Get()));
        // Zero here also covers any dictionaries fetched during the failed call.
        EXPECT_EQ(0, CountingDictionary::alive);
        long result = 7;
        // The out value is cleared to 0 even when the call is refused, and neither Capture nor
        // Restore runs.
        EXPECT_EQ(E_UNEXPECTED, pluginObject->GetSystemConfiguration(&result));
        EXPECT_EQ(0, result);
        EXPECT_EQ(E_UNEXPECTED, pluginObject->SetSystemConfiguration(&result));
        EXPECT_EQ(0, plugin->calls);
    }
}

TEST_F(PluginBaseTest, CaptureAndRestoreBeforeInitializeAreRefused) {
    TinyPlugin* plugin = nullptr;
    ComPtr<IPlugin> pluginObject = TinyPlugin::Make(plugin);
    long result = 7;
    EXPECT_EQ(E_UNEXPECTED, pluginObject->GetSystemConfiguration(&result));
    EXPECT_EQ(0, result);
    EXPECT_EQ(E_UNEXPECTED, pluginObject->SetSystemConfiguration(&result));
    // A null out pointer is rejected with E_POINTER even before Initialize, so that check precedes
    // the initialization check.
    EXPECT_EQ(E_POINTER, pluginObject->GetSystemConfiguration(nullptr));
    EXPECT_EQ(0, plugin->calls);
}

TEST_F(PluginBaseTest, NoExceptionLeavesCaptureOrRestore) {
    // A _com_error returns its own HRESULT and any other exception becomes E_UNEXPECTED, neither
    // with a prompt; in all three cases the result is set to 0.
    const struct {
        Behaviour behaviour;
        HRESULT expected;
        bool prompted;
    } cases[] = {
        // The plug-ins' own failure: reported to the host, the call done with result 0.
        {Behaviour::ThrowPluginException, S_OK, true},
        {Behaviour::ThrowComError, E_ACCESSDENIED, false},
        {Behaviour::ThrowOther, E_UNEXPECTED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.behaviour));
        FakeSite* site = nullptr;
        ComPtr<IPluginSite> siteObject = FakeSite::Make(site);
        TinyPlugin* plugin = nullptr;
        ComPtr<IPlugin> pluginObject = TinyPlugin::Make(plugin);
        ASSERT_EQ(S_OK, pluginObject->Initialize(siteObject.Get()));
        plugin->behaviour = c.behaviour;

        long result = 7;
        EXPECT_EQ(c.expected, pluginObject->GetSystemConfiguration(&result));
        EXPECT_EQ(0, result);
        EXPECT_EQ(c.expected, pluginObject->SetSystemConfiguration(&result));
        EXPECT_EQ(0, result);
        if (c.prompted) {
            // One prompt from the capture and one from the restore.
            ASSERT_EQ(2u, site->prompts.size());
            EXPECT_EQ(PromptPriorityError, site->prompts[0].priority);
            EXPECT_EQ(L"failed: C:\\x.ini", site->prompts[0].text);
        } else {
            EXPECT_TRUE(site->prompts.empty());
        }
    }
}

}  // namespace
}  // namespace velostra::test
