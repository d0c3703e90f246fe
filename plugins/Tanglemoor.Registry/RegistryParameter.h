#pragma once
#include <string>
#include <vector>

#include "plugins/Tanglemoor.Registry/RegistryKeySpec.h"

// One key the plug-in definition lists: the Parameter entry's name is the
// key path, its value the mode word, for DATA followed by '=' and the value
// names separated by commas.
class RegistryParameter {
public:
    RegistryParameter(const std::wstring& name, const std::wstring& value);

    const std::wstring& GetKeyPath() const { return keyPath_; }
    RegistryKeyMode GetMode() const { return mode_; }
    // DATA only; always ends with the empty name (the key's default value),
    // except for an unknown mode word, which captures nothing but existence.
    const std::vector<std::wstring>& GetValueNames() const { return valueNames_; }

private:
    std::wstring keyPath_;
    RegistryKeyMode mode_ = RegistryKeyModeData;
    std::vector<std::wstring> valueNames_;
};
