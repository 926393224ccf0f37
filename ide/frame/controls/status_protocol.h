// The messages of the status bar ("KorvaneStatusbar.9"). Its message text is its window text (WM_SETTEXT).
#pragma once

#include "base/platform.h"

namespace kvb::ide {

enum StatusBarMessage : UINT {
    SBM_GETNEEDEDHEIGHT = WM_USER,  ///< the height the bar needs in its font
    SBM_SETINDICATOR = WM_USER + 1, ///< lParam: the indicator text at the right end
};

} // namespace kvb::ide
