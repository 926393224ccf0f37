// The file number with which the file statements begin.
#pragma once

#include "engine/compiler/expressions/expression_parser.h"

namespace kvb {

/// "#" and an expression, or an expression alone. The .NET dialect has no "#".
KV_Expr* ParseFileNumber(KV_Parse& parser, bool needsPound, ParenState& parens);

} // namespace kvb
