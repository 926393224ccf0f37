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

/// With the engine's own formatter.
Bstr FormatBySections(UnitState& unit, Variant value, std::wstring_view format, WeekRules weeks);

} // namespace kvb
