// Formatting a value by a format text.
#pragma once

#include "base/variant.h"
#include "engine/core/text.h"

namespace kvb {

class UnitState;

/// How the calendar codes count, as `VbDayOfWeek` and `VbFirstWeekOfYear`.
struct WeekRules {
    int firstDayOfWeek = 1;
    int firstWeekOfYear = 1;

    bool operator==(const WeekRules&) const = default;
};

/// With the system's formatter or, where there is none, with `FormatBySections`. Raises for a bad format.
Bstr FormatByText(UnitState& unit, Variant value, WideText format, WeekRules weeks);

/// Whether the Format built-in of the COM dialects gives `FormatByText` of its value by `format`, with the usual
/// week rules: a format that is neither empty nor a name.
bool FormatsByText(std::wstring_view format);

/// With the engine's own formatter.
Bstr FormatBySections(UnitState& unit, Variant value, std::wstring_view format, WeekRules weeks);

} // namespace kvb
