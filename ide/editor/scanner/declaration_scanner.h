// The declaration scanner: reads a module's declarations through the line walks of its view and records their
// names, the Def statements' default types and a prototype for every member.
#pragma once

#include "ide/editor/text/wstring.h"

namespace kvb::ide {

class Sheet;

/// A procedure's or event's text as a prototype: comment cut, spacing made regular, suffix characters turned into
/// type texts, parentheses balanced, and every parameter typed.
WString NormalizePrototype(const wchar_t* text, const Sheet& sheet);

} // namespace kvb::ide
