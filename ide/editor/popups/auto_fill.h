// The completion list popup, as the text area creates it.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

/// Sent to the owner before the list's Closed event: wParam 1 when the user chose an entry.
inline constexpr wchar_t kAutoFillEventMessage[] = L"Korvane.AutoFillEvent.9";

/// A new completion list object, or null when it cannot be made (the text area then offers no completion).
IDispatch* CreateAutoFill() noexcept;

} // namespace kvb::ide
