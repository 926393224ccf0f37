// The defaults of expressions and operator nodes.
#include "engine/compiler/instructions/quick_assign.h"
#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/nodes/op.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/declarations/variables/var.h"

namespace kvb {

bool KV_Expr::MayChange(const KV_Var&) { return !GetConstValue() && !GetVar(true); }

bool ReadsOnlyValues(KV_Expr& expression, FunctionRef<bool(const KV_Var&)> mayRead)
{
    if (expression.GetConstValue()) return true;
    if (const KV_Var* variable = expression.GetVar(true)) return mayRead(*variable);
    return expression.ReadsOnly(mayRead);
}

bool MayRunCodeWhenRead(TypeMask type)
{
    // An array is read element by element, as `Join` does.
    const TypeMask value = type.Element();
    return type.IsNone() || value.IsLateBound() || value.IsSpecificObjectType();
}

bool IsReachableFromOtherCode(const KV_Var& variable) { return variable.GetSlotAccess() != SlotAccess::FrameValue; }

RegValue KV_Expr::EmitReg(RegBuilder& builder)
{
    if (KV_Value* constant = GetConstValue()) return builder.Constant(*constant);
    KV_Var* variable = GetVar(true);
    return variable ? builder.LoadVariable(*variable) : RegValue{};
}

Formula KV_Expr::GetFormula(KV_Parse& parser)
{
    if (KV_Value* constant = GetConstValue()) return Formula::OfConstant(parser, *constant, GetTypeMask());
    KV_Var* variable = GetVar(true);
    return variable ? Formula::OfVariable(parser, *variable) : Formula();
}

Formula KV_Op::GetMemberFormula(KV_Parse&, const Formula&) { return {}; }

KV_Instr* KV_Expr::MakeAssignInstr(const QuickAssignment& assignment) { return MakeQuickExprAssign(assignment, *this); }

KV_Instr* KV_Op::MakeAssignInstr(const QuickAssignment& assignment)
{
    if (KV_Value* constant = GetConstValue()) return MakeQuickOperandAssign(assignment, *constant);
    if (KV_Var* variable = GetVar(true)) return MakeQuickOperandAssign(assignment, *variable);
    return KV_Expr::MakeAssignInstr(assignment);
}

bool KV_VtExpr::Execute(CodeUnit& code)
{
    if (type_.IsNone())
        code.NewTempMissing();
    else
        code.NewTempDefault(type_);
    return true;
}

void KV_VtExpr::WriteSource(TextBuffer& out) const
{
    if (type_.IsNumber()) out.Append(L"0");
    if (type_.IsString()) out.Append(L"\"\"");
}

} // namespace kvb
