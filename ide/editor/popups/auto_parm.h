// The parameter tip popup, as the text area creates it.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

/// Sent to the owner before the tip's Closed event.
inline constexpr wchar_t kAutoParmEventMessage[] = L"Korvane.AutoParmEvent.9";

/// A new parameter tip object, or null when it cannot be made (the text area then shows no parameter information).
IDispatch* CreateAutoParm() noexcept;

/// Draws (or, with draw false, measures into `rect`) a prototype with argument `index` in bold, wrapping at
/// rect.right; false when the prototype has no such argument.
bool RenderPrototype(HDC dc, RECT& rect, const wchar_t* text, long index, HFONT regular, HFONT bold, bool draw);

} // namespace kvb::ide
