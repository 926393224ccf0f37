// The parse functions of the compiler's own instructions, each called on the token after its keyword.
#pragma once

#include "engine/compiler/instructions/instr.h"

namespace kvb {

class KV_Expr;

/// A line that begins with a name instead of Let or Call. `name` is what the current word has been resolved to, or
/// null.
KV_Instr* ParseImplicitInstruction(KV_Parse& parser, KV_* name);
KV_Instr* ParseLetInstr(KV_Parse& parser);
KV_Instr* ParseSetInstr(KV_Parse& parser);
KV_Instr* ParseLsetInstr(KV_Parse& parser);
KV_Instr* ParseRsetInstr(KV_Parse& parser);
KV_Instr* ParseCallInstr(KV_Parse& parser);
KV_Instr* ParseMidInstr(KV_Parse& parser);
/// Reports an array or a record, and answers false for them.
bool CheckSimpleTarget(const KV_Expr& target);
/// Reports a target that cannot hold text.
void CheckTextTarget(const KV_Expr& target);

KV_Instr* ParseIfInstr(KV_Parse& parser);
/// The condition of an If or ElseIf, and its "Then".
KV_Expr& ParseIfCondition(KV_Parse& parser);
/// What follows "Then".
KV_Instr* ParseSingleLineIf(KV_Parse& parser, KV_Expr& condition);

KV_Instr* ParseGotoInstr(KV_Parse& parser);
KV_Instr* ParseExitInstr(KV_Parse& parser);
KV_Instr* ParseReturnInstr(KV_Parse& parser);
KV_Instr* ParseEndInstr(KV_Parse& parser);
KV_Instr* ParseStopInstr(KV_Parse& parser);

KV_Instr* ParseOnErrorInstr(KV_Parse& parser);
KV_Instr* ParseResumeInstr(KV_Parse& parser);
KV_Instr* ParseThrowInstr(KV_Parse& parser);

KV_Instr* ParseRedimInstr(KV_Parse& parser);
KV_Instr* ParseEraseInstr(KV_Parse& parser);

KV_Instr* ParseInputInstr(KV_Parse& parser);
KV_Instr* ParseLineInputInstr(KV_Parse& parser);
KV_Instr* ParseDebugInstr(KV_Parse& parser);
KV_Instr* ParseDialogInstr(KV_Parse& parser);
KV_Instr* ParseRemInstr(KV_Parse& parser);

KV_Instr* ParseRaiseEventInstr(KV_Parse& parser);
KV_Instr* ParseAddHandlerInstr(KV_Parse& parser);
KV_Instr* ParseRemoveHandlerInstr(KV_Parse& parser);

} // namespace kvb
