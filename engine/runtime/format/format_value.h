// Formatting a value by a format text.
#pragma once

#include "base/variant.h"
#include "engine/core/text.h"

#include <vector>

namespace kvb {

class CodeUnit;

/// How the calendar codes count, as `VbDayOfWeek` and `VbFirstWeekOfYear`.
struct WeekRules {
    int firstDayOfWeek = 1;
    int firstWeekOfYear = 1;

    bool operator==(const WeekRules&) const = default;
};

/// With the system's formatter or, where there is none, with `FormatBySections`. Raises for a bad format.
Bstr FormatByText(CodeUnit& unit, Variant value, WideText format, WeekRules weeks);

/// What the system's formatter has read of a format, by the usual week rules, for a caller that formats by the same
/// format again and again: empty where there is no system formatter or it refuses the format.
using FormatTokens = std::vector<BYTE>;
FormatTokens ReadFormatTokens(std::wstring_view format);

/// FormatByText by the usual week rules, of a `format` that ReadFormatTokens has read into `tokens`, which are not read
/// again; empty tokens read it anew.
Bstr FormatByTokens(CodeUnit& unit, Variant value, WideText format, const FormatTokens& tokens);

/// Whether the Format built-in of the COM dialects gives `FormatByText` of its value by `format`, with the usual
/// week rules: a format that is neither empty nor a name.
bool FormatsByText(std::wstring_view format);

/// With the engine's own formatter.
Bstr FormatBySections(CodeUnit& unit, Variant value, std::wstring_view format, WeekRules weeks);

} // namespace kvb
