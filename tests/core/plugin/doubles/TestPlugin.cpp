// A plug-in whose behaviour its definition's parameters choose, so host tests
// can drive every answer a plug-in may give:
//   Pages=n                 n property pages offered in Initialize
//   Initialize=fail         Initialize answers E_FAIL (after offering its pages)
//   GetResult, SetResult    the result values (default 1)
//   GetHResult, SetHResult  the HRESULTs, hexadecimal (default S_OK)
//   Capture.<name>=v        captured as <name>=v; CaptureEmptyName=v as ""=v
//   CaptureXml=text         captured as the configuration XML
//   PromptPriority, PromptText   one extra prompt during each call
//   WritePrivate=s, WriteFile=n, WriteText=t   capture writes t into its
//                           private file s, and into the file n beside it
//   HoldEvent=name          capture waits (at most a minute) until the named
//                           event is set
//   PageTitle               the text of its pages' windows ("<title> <n>")
//   Page<n>.Apply, Page<n>.Prompt   page n (from 1) prompts the text during
//                           Apply and answers the HRESULT (hexadecimal)
// Capture also reports the private file path of "data.xml", the locale and
// each previous pair; restore reports each pair and the XML it was given.
// Its pages are child windows of the page area while activated.
#include <windows.h>
#include <ocidl.h>
#include <comdef.h>
#include <wrl/client.h>

#include <cwchar>
#include <string>

#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"
#include "plugins/support/DictionaryEntries.h"
#include "pluginlib/VelostraLib.h"
#include "tests/support/PropertyPageStub.h"

using Microsoft::WRL::ComPtr;

// {5B0C8E11-6A3D-4C0E-9F21-7E5A2B9C4D10}
const CLSID CLSID_TestPlugin = {0x5B0C8E11, 0x6A3D, 0x4C0E, {0x9F, 0x21, 0x7E, 0x5A, 0x2B, 0x9C, 0x4D, 0x10}};

namespace {

std::wstring Text(BSTR text) {
    return text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

class TestPlugin;

// One property page: a child window while activated; Apply answers as the
// plug-in's parameters say.
class FakePage : public velostra::test::PropertyPageStub {
public:
    FakePage(TestPlugin* plugin, long number);
    ~FakePage() { Deactivate(); }
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPropertyPage>(this, iid); }

    STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override;
    STDMETHODIMP Deactivate() override {
        if (window_ != nullptr) {
            DestroyWindow(window_);
            window_ = nullptr;
        }
        return S_OK;
    }
    STDMETHODIMP Show(UINT command) override {
        ShowWindow(window_, static_cast<int>(command));
        return window_ != nullptr ? S_OK : E_UNEXPECTED;
    }
    STDMETHODIMP Apply() override;

private:
    TestPlugin* plugin_;
    ComPtr<IPlugin> keepAlive_;  // a host may drop the plug-in before its pages
    long number_;
    HWND window_ = nullptr;
};

class TestPlugin : public IPlugin {
public:
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPlugin>(this, iid); }

    STDMETHODIMP Initialize(IPluginSite* site) override {
        site_ = site;
        site_->get_Parameter(&parameter_);
        site_->get_Configuration(&configuration_);
        ComPtr<IPluginPages> pages;
        site_->get_PluginPages(&pages);
        const long count = std::wcstol(Parameter(L"Pages").c_str(), nullptr, 10);
        for (long i = 0; i < count && pages; ++i) {
            ComPtr<IPropertyPage> page;
            velostra::com::ComObject<FakePage>::Create(page, this, i + 1);
            pages->Add(page.Get());
        }
        return Parameter(L"Initialize") == L"fail" ? E_FAIL : S_OK;
    }

    STDMETHODIMP GetSystemConfiguration(long* result) override {
        Prompt(PromptPriorityInformation, L"locale=" + Locale());
        _bstr_t path;
        if (SUCCEEDED(site_->GetPrivateFilePath(_bstr_t(L"data.xml"), path.GetAddress()))) {
            Prompt(PromptPriorityInformation, L"prefix=" + std::wstring(static_cast<const wchar_t*>(path)));
        }
        ComPtr<IDictionary> previous;
        site_->get_PreviousConfiguration(&previous);
        for (const auto& pair : VelostraCppLib::ReadDictionaryEntries(previous.Get())) {
            Prompt(PromptPriorityInformation, L"previous:" + pair.first + L"=" + pair.second);
        }
        for (const auto& pair : VelostraCppLib::ReadDictionaryEntries(parameter_.Get())) {
            if (pair.first.compare(0, 8, L"Capture.") == 0) {
                Put(pair.first.substr(8), pair.second);
            }
        }
        if (IsParameter(L"CaptureEmptyName")) {
            Put(L"", Parameter(L"CaptureEmptyName"));
        }
        if (IsParameter(L"CaptureXml")) {
            site_->put_ConfigurationXml(_bstr_t(Parameter(L"CaptureXml").c_str()));
        }
        WriteFiles();
        Hold();
        ExtraPrompt();
        return Answer(L"GetResult", L"GetHResult", result);
    }

    STDMETHODIMP SetSystemConfiguration(long* result) override {
        for (const auto& pair : VelostraCppLib::ReadDictionaryEntries(configuration_.Get())) {
            Prompt(PromptPriorityInformation, L"config:" + pair.first + L"=" + pair.second);
        }
        _bstr_t xml;
        site_->get_ConfigurationXml(xml.GetAddress());
        const std::wstring xmlText = xml.length() ? static_cast<const wchar_t*>(xml) : L"";
        Prompt(PromptPriorityInformation, L"xml:" + xmlText);
        ExtraPrompt();
        return Answer(L"SetResult", L"SetHResult", result);
    }

    std::wstring Parameter(const std::wstring& name) {
        BSTR value = nullptr;
        parameter_->get_Item(_bstr_t(name.c_str()), &value);
        const std::wstring text = Text(value);
        SysFreeString(value);
        return text;
    }

    bool IsParameter(const std::wstring& name) {
        VARIANT_BOOL exists = VARIANT_FALSE;
        parameter_->IsExist(_bstr_t(name.c_str()), &exists);
        return exists != VARIANT_FALSE;
    }

    void Prompt(long priority, const std::wstring& text) { site_->Prompt(priority, _bstr_t(text.c_str())); }

private:
    void WriteFiles() {
        if (!IsParameter(L"WritePrivate")) {
            return;
        }
        _bstr_t path;
        if (FAILED(site_->GetPrivateFilePath(_bstr_t(Parameter(L"WritePrivate").c_str()), path.GetAddress()))) {
            return;
        }
        const std::wstring privateFile(static_cast<const wchar_t*>(path));
        WriteText(privateFile);
        if (IsParameter(L"WriteFile")) {
            WriteText(privateFile.substr(0, privateFile.rfind(L'\\') + 1) + Parameter(L"WriteFile"));
        }
    }

    void WriteText(const std::wstring& path) {
        const std::wstring text = Parameter(L"WriteText");
        const std::string bytes(text.begin(), text.end());
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(file);
        }
    }

    void Hold() {
        if (!IsParameter(L"HoldEvent")) {
            return;
        }
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, Parameter(L"HoldEvent").c_str());
        if (event != nullptr) {
            WaitForSingleObject(event, 60000);
            CloseHandle(event);
        }
    }


    std::wstring Locale() {
        BSTR value = nullptr;
        site_->get_locale(&value);
        const std::wstring text = Text(value);
        SysFreeString(value);
        return text;
    }

    void Put(const std::wstring& name, const std::wstring& value) {
        configuration_->put_Item(_bstr_t(name.c_str()), _bstr_t(value.c_str()));
    }

    void ExtraPrompt() {
        if (IsParameter(L"PromptText")) {
            Prompt(std::wcstol(Parameter(L"PromptPriority").c_str(), nullptr, 10), Parameter(L"PromptText"));
        }
    }

    HRESULT Answer(const wchar_t* resultName, const wchar_t* hresultName, long* result) {
        *result = IsParameter(resultName) ? std::wcstol(Parameter(resultName).c_str(), nullptr, 10) : 1;
        return IsParameter(hresultName)
                   ? static_cast<HRESULT>(std::wcstoul(Parameter(hresultName).c_str(), nullptr, 16))
                   : S_OK;
    }

    ComPtr<IPluginSite> site_;
    ComPtr<IDictionary> parameter_;
    ComPtr<IDictionary> configuration_;
};

FakePage::FakePage(TestPlugin* plugin, long number) : plugin_(plugin), keepAlive_(plugin), number_(number) {}

STDMETHODIMP FakePage::Activate(HWND parent, LPCRECT rect, BOOL) {
    Deactivate();
    const std::wstring title = plugin_->Parameter(L"PageTitle") + L" " + std::to_wstring(number_);
    window_ = CreateWindowExW(0, L"STATIC", title.c_str(), WS_CHILD | WS_BORDER | SS_CENTER, rect->left, rect->top,
                              rect->right - rect->left, rect->bottom - rect->top, parent, nullptr, nullptr, nullptr);
    return window_ != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP FakePage::Apply() {
    const std::wstring key = L"Page" + std::to_wstring(number_) + L".";
    if (plugin_->IsParameter(key + L"Prompt")) {
        plugin_->Prompt(1, plugin_->Parameter(key + L"Prompt"));
    }
    return plugin_->IsParameter(key + L"Apply")
               ? static_cast<HRESULT>(std::wcstoul(plugin_->Parameter(key + L"Apply").c_str(), nullptr, 16))
               : S_OK;
}

const velostra::com::ClassEntry kClasses[] = {
    {&CLSID_TestPlugin, &velostra::com::ComObject<TestPlugin>::CreateObject},
};

}  // namespace

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** result) {
    return velostra::com::GetClassObject(kClasses, classId, iid, result);
}

STDAPI DllCanUnloadNow() {
    return velostra::com::ComModule::CanUnloadNow();
}
