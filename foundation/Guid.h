#pragma once
#include <windows.h>

#include <string>

namespace velostra {

// One GUID with the system's text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// (upper case), which is also its identity for equality and ordering.
class Guid {
public:
    Guid();  // the null GUID
    Guid(const GUID& value);
    explicit Guid(const std::wstring& text) : Guid(Parse(text)) {}

    // Braces, surrounding blanks and case do not matter. A text that is not a
    // GUID gives the null GUID.
    static GUID Parse(const std::wstring& text);
    static GUID Create();

    std::wstring ToString() const;
    const GUID& GetValue() const { return value_; }
    operator const GUID&() const { return value_; }

    bool operator==(const Guid& other) const;
    bool operator!=(const Guid& other) const { return !(*this == other); }
    bool operator<(const Guid& other) const;

private:
    GUID value_;
};

}  // namespace velostra
