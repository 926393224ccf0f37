// The parse functions of the file statements, each called on the token after its keyword.
#pragma once

#include "engine/compiler/expressions/expression_parser.h"

namespace kvb {

class KV_Instr;

enum class PoundSign { Optional, Required };

/// [ "#" ] number; the .NET dialect has no "#". When `parens` becomes open, the caller expects the ")" after its last
/// operand.
KV_Expr* ParseFileNumber(KV_Parse& parser, PoundSign pound, ParenState& parens);

KV_Instr* ParseOpenInstr(KV_Parse& parser);
KV_Instr* ParseCloseInstr(KV_Parse& parser);
KV_Instr* ParseNameInstr(KV_Parse& parser);
KV_Instr* ParseSeekInstr(KV_Parse& parser);
KV_Instr* ParseGetInstr(KV_Parse& parser);
KV_Instr* ParsePutInstr(KV_Parse& parser);
KV_Instr* ParseLockInstr(KV_Parse& parser);
KV_Instr* ParseUnlockInstr(KV_Parse& parser);
KV_Instr* ParsePrintInstr(KV_Parse& parser);
KV_Instr* ParseWriteInstr(KV_Parse& parser);

} // namespace kvb
