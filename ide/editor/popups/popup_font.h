// What the two popups share of their look and their place among the windows.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

/// The caller's font (or the GUI font) at 9 points, Arial for Western and Cyrillic character sets.
HFONT MakePopupFont(HWND owner, HFONT base, int weight);
/// The top-level window above a child window: the popups' owner.
HWND PopupOwner(HWND window);

} // namespace kvb::ide
