// The output of `Debug.Print`.
#pragma once

#include "engine/core/text.h"

namespace kvb {

/// Goes to the host of the selected code unit, and to its debugger when one is attached. Raises "Out of memory" when
/// there is no memory to hand the text over.
void DebugPrint(WideText text);
void DebugPrintLine(std::wstring_view text);

} // namespace kvb
