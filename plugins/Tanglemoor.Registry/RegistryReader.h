#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "plugins/Tanglemoor.Registry/RegistryKeySpec.h"

// Reads values of an open key into a key spec. Failures go to the sink as a
// message key ("__ReadFailed", "__AccessViolation") and its detail; the
// plug-in turns them into prompts.
class RegistryReader {
public:
    using ErrorSink = std::function<void(const wchar_t* key, const std::wstring& detail)>;

    explicit RegistryReader(ErrorSink sink) : sink_(std::move(sink)) {}

    // One value; a value that does not exist is recorded as the missing
    // marker. False (nothing recorded) when it cannot be read.
    bool ReadValue(HKEY key, RegistryKeySpec& spec, const std::wstring& name) const;
    // Every value of the key; false when the walk could not finish.
    bool ReadAllValues(HKEY key, RegistryKeySpec& spec) const;

    void Report(const wchar_t* key, const std::wstring& detail) const { sink_(key, detail); }

    // "__AccessViolation" for a refused access, else the given key.
    static const wchar_t* MessageKeyFor(LSTATUS status, const wchar_t* otherwise);

private:
    ErrorSink sink_;
};
