/*
 * Implements the fake site. The parameter and configuration dictionaries are fetched once from a
 * real site, and the getters hand out new references to those same objects unless a test has set a
 * failing HRESULT. Prompt and the XML property keep their data in the fake for tests to read. Make
 * creates the COM object and fills the parameters, while SetEntry, Entries and Texts let a test
 * prepare and inspect what a plug-in stores and reports.
 */
#include "FakePluginSite.h"

#include <comdef.h>

#include <gtest/gtest.h>

#include "VelostraLibDictionary.h"
#include "plugins/support/DictionaryEntries.h"

namespace velostra::test {

FakePluginSite::FakePluginSite() : real(CreatePluginSite()) {
    // Fetching once means every later get_Parameter and get_Configuration returns the same
    // objects, so entries a test sets are the ones a plug-in reads.
    if (real) {
        real->get_Parameter(parameter.GetAddressOf());
        real->get_Configuration(configuration.GetAddressOf());
    }
}

Microsoft::WRL::ComPtr<IPluginSite> FakePluginSite::Make(FakePluginSite*& site,
                                                         const std::map<std::wstring, std::wstring>& parameters) {
    Microsoft::WRL::ComPtr<IPluginSite> object;
    EXPECT_HRESULT_SUCCEEDED(velostra::com::ComObject<FakePluginSite>::Create(object));
    // The raw pointer owns no reference; it stays valid only while the returned object is held.
    site = static_cast<FakePluginSite*>(object.Get());
    for (const auto& pair : parameters) {
        site->SetParameter(pair.first, pair.second);
    }
    return object;
}

STDMETHODIMP FakePluginSite::get_Parameter(IDictionary** value) {
    // Counted before the failure check, so a refused call is counted too.
    ++dictionaryCalls;
    *value = nullptr;
    if (FAILED(parameterResult)) {
        return parameterResult;
    }
    return parameter.CopyTo(value);
}

STDMETHODIMP FakePluginSite::get_Configuration(IDictionary** value) {
    ++dictionaryCalls;
    *value = nullptr;
    if (FAILED(configurationResult)) {
        return configurationResult;
    }
    return configuration.CopyTo(value);
}

STDMETHODIMP FakePluginSite::Prompt(LONG priority, BSTR message) {
    // The length comes from SysStringLen, so embedded zeros survive; a null BSTR is taken as empty
    // text.
    messages.push_back({priority, message != nullptr ? std::wstring(message, SysStringLen(message)) : L""});
    return S_OK;
}

STDMETHODIMP FakePluginSite::get_ConfigurationXml(BSTR* value) {
    *value = SysAllocStringLen(xml.data(), static_cast<UINT>(xml.size()));
    // An empty text yields a zero-length BSTR rather than null.
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP FakePluginSite::put_ConfigurationXml(BSTR value) {
    xml = value != nullptr ? std::wstring(value, SysStringLen(value)) : L"";
    return S_OK;
}

Microsoft::WRL::ComPtr<IDictionary> FakePluginSite::PreviousConfiguration() const {
    Microsoft::WRL::ComPtr<IDictionary> dictionary;
    if (real) {
        real->get_PreviousConfiguration(dictionary.GetAddressOf());
    }
    return dictionary;
}

void FakePluginSite::SetParameter(const std::wstring& key, const std::wstring& value) {
    parameter->put_Item(_bstr_t(key.c_str()), _bstr_t(value.c_str()));
}

void FakePluginSite::SetEntry(const std::wstring& key, const std::wstring& value) {
    configuration->put_Item(_bstr_t(key.c_str()), _bstr_t(value.c_str()));
}

// On a repeated key, insert keeps the first pair.
std::map<std::wstring, std::wstring> FakePluginSite::Entries() const {
    std::map<std::wstring, std::wstring> entries;
    for (const auto& entry : VelostraCppLib::ReadDictionaryEntries(configuration.Get())) {
        entries.insert(entry);
    }
    return entries;
}

// Texts come back in the order the prompts arrived.
std::vector<std::wstring> FakePluginSite::Texts(long priority) const {
    std::vector<std::wstring> texts;
    for (const Message& message : messages) {
        if (message.priority == priority) {
            texts.push_back(message.text);
        }
    }
    return texts;
}

}  // namespace velostra::test
