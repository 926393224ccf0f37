// The messages by which the frame sizes the drop-down of its object and procedure lists, which are labelled combo
// boxes ("KorvaneFancyCombobox.9").
#pragma once

#include "base/platform.h"

namespace kvb::ide {

enum ComboMessage : UINT {
    kComboGetItemHeight = WM_USER,
    kComboGetDropHeight = WM_USER + 1,
    kComboSetDropHeight = WM_USER + 2, // lParam: the height
    kComboGetLabelWidth = WM_USER + 3, // the label's width; the box proper starts after it
};

} // namespace kvb::ide
