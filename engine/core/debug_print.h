// The output of `Debug.Print`.
#pragma once

#include "engine/core/text.h"

namespace kvb {

class CodeUnit;

/// Goes to the unit's host, and to its debugger when one is attached. Raises "Out of memory" when there is no memory
/// to hand the text over.
void DebugPrint(const CodeUnit& unit, WideText text);
void DebugPrintLine(const CodeUnit& unit, std::wstring_view text);

} // namespace kvb
