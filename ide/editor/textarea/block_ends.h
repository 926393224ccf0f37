// What Enter adds below a line that opens a block: the closing statement, and for some blocks the clauses or
// accessors that belong inside it.
#pragma once

#include "ide/editor/text/wstring.h"

namespace kvb::ide {

/// The closing statement of a block kind (its low 7 bits); "???" for a kind without one. Blocks at module level
/// carry a line break, so that an empty line follows them.
const wchar_t* BlockEndText(int kind);

/// The text that completes a block opened by a header line of kind `kind`. In the inserted text every '!' stands for
/// the header's leading blanks.
struct BlockEnd {
    WString extra;          // what goes before the closing statement
    WString closer;         // the closing statement
    WString firstLine;      // what the line inside the block starts with
    int caretLinesDown = 0; // the caret's line inside the block, counted from the line after the header
};

/// `header` is the header's logical line; a .NET property takes its value's type from it.
BlockEnd BlockEndFor(int kind, bool net, const WString& header);

} // namespace kvb::ide
