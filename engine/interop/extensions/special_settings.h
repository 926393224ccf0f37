// The switches of a code unit that have no property of their own.
#pragma once

#include <cstdint>

namespace kvb {

class CodeUnit;

/// The Kind of `_CodeUnit.Special`.
enum class SpecialKind : int32_t {
    SetTrace = 0,
    SetKeywords = 1,
    SetReferenceMode = 2,
    GetTrayIcon = 3,
    SetTrayIcon = 4,
    GetTrayFlags = 5,
    SetTrayFlags = 6,
    GetLargeIcon = 7,
    SetLargeIcon = 8,
    GetSmallIcon = 9,
    SetSmallIcon = 10,
    FreezeEvents = 11,
    GetParseFailed = 12,
    SetSyntaxCheck = 13,
    GetSyntaxCheck = 14,
    SetSiteBreaks = 15,
    GetSiteBreaks = 16,
    SetSynchronized = 17,
    GetSynchronized = 18,
    GetBrowseModules = 19,
    GetResolveGlobalsFirst = 20,
    GetStoreEncoding = 21,
    GetAppLanguage = 22,
    ExchangeLanguage = 23,
    IsNetAvailable = 24,
    GetNetUtil = 25,
    GetDefaultLanguage = 26,
    GetShortNetEnumNames = 31,
};

/// The argument of `SetSynchronized` that switches it off and leaves the breakpoints.
constexpr int32_t kUnsynchronizeKeepingBreaks = -2;

/// Zero for a kind that answers nothing or does not exist.
int32_t SpecialSetting(CodeUnit& code, SpecialKind kind, int32_t argument);

} // namespace kvb
