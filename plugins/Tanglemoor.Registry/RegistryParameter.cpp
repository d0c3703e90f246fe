#include "plugins/Tanglemoor.Registry/RegistryParameter.h"

#include "plugins/Tanglemoor.Registry/RegistryText.h"

namespace {

// Tokens between commas; runs of commas and leading commas are skipped and
// tokens are kept as written. The empty token that tells the list is used up
// is appended as well: it stands for the key's default value.
std::vector<std::wstring> SplitValueNames(const std::wstring& list) {
    std::vector<std::wstring> names;
    size_t position = 0;
    for (;;) {
        while (position < list.size() && list[position] == L',') {
            ++position;
        }
        if (position >= list.size()) {
            names.emplace_back();
            return names;
        }
        const size_t end = list.find(L',', position);
        const size_t stop = end == std::wstring::npos ? list.size() : end;
        names.push_back(list.substr(position, stop - position));
        position = stop;
    }
}

}  // namespace

RegistryParameter::RegistryParameter(const std::wstring& name, const std::wstring& value) : keyPath_(name) {
    const size_t equals = value.find(L'=');
    const std::wstring modeText = ToUpperAscii(value.substr(0, equals));
    const std::wstring listText = equals == std::wstring::npos ? std::wstring() : value.substr(equals + 1);
    if (modeText == L"DATA") {
        mode_ = RegistryKeyModeData;
        valueNames_ = SplitValueNames(listText);
    } else if (modeText == L"ALL_DATA") {
        mode_ = RegistryKeyModeAllData;
    } else if (modeText == L"ALL_SUBKEY") {
        mode_ = RegistryKeyModeAllSubKey;
    }
}
