/*
 * Implements PowerSchemes with the powrprof calls. The one instance is a function-local static
 * returned by System(). Each method passes the platform's error code back to its caller.
 */
#include "plugins/Tanglemoor.Power/PowerSchemes.h"

#include <powrprof.h>

#include <vector>

#include "foundation/UniqueHandle.h"

namespace {

class PlatformPowerSchemes final : public PowerSchemes {
public:
    DWORD GetActive(GUID& scheme) override {
        GUID* active = nullptr;
        const DWORD error = PowerGetActiveScheme(nullptr, &active);
        // owned releases the GUID the call allocated on every path, including failures.
        const velostra::UniqueLocalMemory owned(active);
        if (error == ERROR_SUCCESS && active != nullptr) {
            // scheme is left unchanged unless the call succeeded and returned a GUID.
            scheme = *active;
        }
        return error;
    }

    DWORD SetActive(const GUID& scheme) override { return PowerSetActiveScheme(nullptr, &scheme); }

    DWORD ReadFriendlyName(const GUID& scheme, std::wstring& name) override {
        DWORD size = 0;
        // This first call passes no buffer and asks only for the name's size in bytes.
        DWORD error = PowerReadFriendlyName(nullptr, &scheme, nullptr, nullptr, nullptr, &size);
        if (error != ERROR_SUCCESS) {
            return error;
        }
        // One extra zeroed wchar_t keeps the text terminated even if the returned bytes are not,
        // and wcsnlen caps the length at the buffer's size.
        std::vector<UCHAR> buffer(size + sizeof(wchar_t), 0);
        error = PowerReadFriendlyName(nullptr, &scheme, nullptr, nullptr, buffer.data(), &size);
        if (error == ERROR_SUCCESS) {
            const auto* text = reinterpret_cast<const wchar_t*>(buffer.data());
            name.assign(text, wcsnlen(text, buffer.size() / sizeof(wchar_t)));
        }
        return error;
    }
};

}  // namespace

PowerSchemes& PowerSchemes::System() {
    // Created on the first call; C++11 makes this initialisation thread-safe.
    static PlatformPowerSchemes platform;
    return platform;
}
