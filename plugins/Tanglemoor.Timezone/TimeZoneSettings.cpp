/*
 * Saves and restores the system time zone as nine text entries in the site context. Capture reads
 * the zone through system_ and puts each field as text. Restore requires all nine entries,
 * rebuilds the record, holds the time-zone privilege around the write, and reports the key name.
 * Both answer 1 on success and 0 after prompting an error.
 */
#include "plugins/Tanglemoor.Timezone/TimeZoneSettings.h"

#include <cwchar>
#include <string>

#include "foundation/UniqueHandle.h"
#include "plugins/Tanglemoor.Timezone/TimeZoneText.h"

using VelostraCppLib::SiteContext;

namespace {

// Restore checks every one of these before reading any, so a context missing one leaves the zone
// unchanged.
constexpr const wchar_t* kEntries[] = {L"b", L"sn", L"sd", L"sb", L"dn", L"dd", L"db", L"tz", L"td"};

// A fixed name field of the record as text, also when it lacks its zero.
template <size_t N>
std::wstring FieldText(const WCHAR (&field)[N]) {
    // wcsnlen stops at N, so a full field with no zero yields N characters instead of reading past
    // the array.
    return std::wstring(field, wcsnlen(field, N));
}

// Copies at most N - 1 characters, so the field always ends with a zero.
template <size_t N>
void SetField(WCHAR (&field)[N], const std::wstring& text) {
    // For example, with N = 32 a 40-character name is cut to 31 characters and field[31] gets the
    // zero.
    const size_t length = text.size() < N - 1 ? text.size() : N - 1;
    wmemcpy(field, text.data(), length);
    field[length] = L'\0';
}

// The right to set the time zone, held by the process for the restore.
// Failures here are not reported: setting the zone then fails and reports.
class TimeZonePrivilege {
public:
    TimeZonePrivilege() {
        // On either failure token_ ends up empty, so the destructor adjusts nothing.
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token_.put())) {
            return;
        }
        if (!LookupPrivilegeValueW(nullptr, L"SeTimeZonePrivilege", &luid_)) {
            token_.reset();
            return;
        }
        Adjust(SE_PRIVILEGE_ENABLED);
    }
    ~TimeZonePrivilege() {
        if (token_) {
            // Attributes of 0 disable the privilege again when the restore's scope ends.
            Adjust(0);
        }
    }
    TimeZonePrivilege(const TimeZonePrivilege&) = delete;
    TimeZonePrivilege& operator=(const TimeZonePrivilege&) = delete;

private:
    void Adjust(DWORD attributes) {
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Luid = luid_;
        privileges.Privileges[0].Attributes = attributes;
        // FALSE means only this one privilege is changed, and no previous state is requested.
        AdjustTokenPrivileges(token_.get(), FALSE, &privileges, sizeof(privileges), nullptr, nullptr);
    }

    velostra::UniqueKernelHandle token_;
    LUID luid_ = {};
};

}  // namespace

long TimeZoneSettings::Capture(const SiteContext& context) {
    DYNAMIC_TIME_ZONE_INFORMATION zone = {};
    // Only TIME_ZONE_ID_INVALID counts as a failed read; any other result is accepted.
    if (system_.Read(zone) == TIME_ZONE_ID_INVALID) {
        context.PromptText(PromptPriorityError, L"FailedToGetTimezoneInformation");
        return 0;
    }
    const std::wstring keyName = FieldText(zone.TimeZoneKeyName);
    context.Put(L"b", std::to_wstring(zone.Bias));
    context.Put(L"sn", FieldText(zone.StandardName));
    context.Put(L"sd", SystemTimeToText(zone.StandardDate));
    context.Put(L"sb", std::to_wstring(zone.StandardBias));
    context.Put(L"dn", FieldText(zone.DaylightName));
    context.Put(L"dd", SystemTimeToText(zone.DaylightDate));
    context.Put(L"db", std::to_wstring(zone.DaylightBias));
    context.Put(L"tz", keyName);
    // Written as exactly TRUE or FALSE, the forms Restore compares against.
    context.Put(L"td", zone.DynamicDaylightTimeDisabled ? L"TRUE" : L"FALSE");
    context.Prompt(PromptPriorityInformation, keyName);
    return 1;
}

long TimeZoneSettings::Restore(const SiteContext& context) {
    for (const wchar_t* entry : kEntries) {
        if (!context.Has(entry)) {
            context.PromptText(PromptPriorityError, L"InvalidParameter");
            return 0;
        }
    }
    DYNAMIC_TIME_ZONE_INFORMATION zone = {};
    // The bias entries were written by std::to_wstring in Capture and are read back by
    // ReadDecimal.
    zone.Bias = ReadDecimal(context.Get(L"b"));
    SetField(zone.StandardName, context.Get(L"sn"));
    zone.StandardDate = TextToSystemTime(context.Get(L"sd"));
    zone.StandardBias = ReadDecimal(context.Get(L"sb"));
    SetField(zone.DaylightName, context.Get(L"dn"));
    zone.DaylightDate = TextToSystemTime(context.Get(L"dd"));
    zone.DaylightBias = ReadDecimal(context.Get(L"db"));
    SetField(zone.TimeZoneKeyName, context.Get(L"tz"));
    // Only the exact text "TRUE" sets the flag, so "true" reads as false.
    zone.DynamicDaylightTimeDisabled = context.Get(L"td") == L"TRUE";

    // Held in scope across Write and released when Restore returns on either path.
    const TimeZonePrivilege privilege;
    if (!system_.Write(zone)) {
        context.PromptText(PromptPriorityError, L"FailedToSetTimezoneInformation");
        return 0;
    }
    // The name reported is the one written, after any cut to the field's length.
    context.Prompt(PromptPriorityInformation, FieldText(zone.TimeZoneKeyName));
    return 1;
}
