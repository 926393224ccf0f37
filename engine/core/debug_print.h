// The output of `Debug.Print`.
#pragma once

#include "engine/core/text.h"

namespace kvb {

/// Goes to the host of the selected code unit, and to its debugger when one is attached.
void DebugPrint(WideText text);
void DebugPrintLine(std::wstring_view text);

} // namespace kvb
