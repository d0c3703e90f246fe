#pragma once
#include <windows.h>

#include <memory>
#include <string>

// One registry value: type and raw bytes, and its text form "[TYPE]data" as
// the plug-ins store it in their Configuration dictionary.
//
// Text forms: the named types write their data readably (strings as text,
// multi-strings comma-separated with a literal comma doubled, DWORDs in
// decimal, the rest as hex pairs). A value whose data the named form cannot
// carry exactly (REG_NONE and other types without a name, a multi-string
// whose items would not split back the same way, a DWORD that is not four
// bytes long) is written "[REG_TYPE_<code>]" with its bytes as hex pairs.
// "[REG_NONE]" marks a value that did not exist; restoring deletes it.
class RegistryValueData {
public:
    // A value as read from the registry (size bytes copied).
    RegistryValueData(DWORD type, const BYTE* bytes, DWORD size);
    // Parses a text form; text that does not fit gives the missing-value
    // marker (type REG_NONE).
    explicit RegistryValueData(const std::wstring& text);
    // The marker of a value that did not exist when it was captured.
    static std::unique_ptr<RegistryValueData> CreateMissingMarker();
    // True when a text form names the type REG_NONE (in any case), whatever
    // follows it: the registry plug-in reads it as the missing-value marker,
    // the default-program plug-in as an empty REG_NONE value.
    static bool NamesNoneType(const std::wstring& text);

    RegistryValueData(const RegistryValueData&) = delete;
    RegistryValueData& operator=(const RegistryValueData&) = delete;

    std::wstring ToText() const;

    DWORD GetType() const { return type_; }
    const BYTE* GetData() const { return data_.get(); }
    DWORD GetSize() const { return size_; }
    // Restoring deletes the value instead of writing it.
    bool IsMissingMarker() const { return missing_; }

private:
    RegistryValueData() = default;
    void SetData(const BYTE* bytes, DWORD size);
    void ParseBody(const std::wstring& body);
    // The named text form; false when it would not carry the data exactly.
    bool TryFormatNamed(std::wstring& text) const;

    DWORD type_ = REG_NONE;
    std::unique_ptr<BYTE[]> data_;
    DWORD size_ = 0;
    bool missing_ = false;
};
