// What a statement evaluates. Running an expression leaves its value on top of the operand stack.
#pragma once

#include "base/function_ref.h"
#include "engine/compiler/regcode/register_code.h"
#include "engine/core/containers.h"
#include "engine/core/operators.h"
#include "engine/core/root.h"

#include <vector>

namespace kvb {

class Formula;
class KV_Expr;
class KV_Instr;
class KV_Parse;
class KV_Var;
class RegBuilder;
struct QuickAssignment;

/// Expressions while they are collected, and as the children of a node.
using ExprList = std::vector<KV_Expr*>;
using ExprChildren = KV_IdxsImp<KV_Expr>;

enum class RefKind {
    Constant = -1,
    Variable = 0, ///< Can be assigned to and passed by reference.
    Computed = 1,
};

/// Nodes keep nothing of a run: the progress is the stage of their run-stack entry and what they have pushed.
class KV_Expr : public KV_ {
public:
    virtual RefKind GetRefKind() const { return RefKind::Computed; }
    /// The variable that the expression merely names. With `follow`, parentheses around it do not matter.
    virtual KV_Var* GetVar(bool /*follow*/) const { return nullptr; }
    /// Whether this is a reference in parentheses, which a callee must not change.
    virtual bool IsShieldedReference() const { return false; }

    /// Says that whoever takes the value only reads it, so that a copy may stand in for a reference.
    virtual void UseValueOnly() {}

    /// For `name:=value`; `GetName` is then the name.
    virtual bool IsNamedArg() const { return false; }

    /// Whether `EvalBool` may be used.
    virtual bool IsQuick() const { return false; }
    /// The value as a condition, without the operand stack. Null counts as False.
    virtual bool EvalBool(CodeUnit&) { return false; }

    /// False only when it is certain that running the expression does not assign to the variable.
    virtual bool MayChange(const KV_Var& variable);
    /// Whether running the expression changes nothing and gives a value of its own, computed from constants and from
    /// variables that `mayRead` accepts, as a call of a built-in without effects does. False when unsure.
    virtual bool ReadsOnly(FunctionRef<bool(const KV_Var&)> /*mayRead*/) { return false; }
    /// Empty unless the expression is mere arithmetic.
    virtual Formula GetFormula(KV_Parse& parser);
    /// Whether running the expression calls no procedure and makes no object, so that it pushes its value or its
    /// reference before it returns, or raises: a constant, a variable, an element or a field at indexes of that kind,
    /// and arithmetic and built-ins without effects on those. False when unsure.
    virtual bool PushesAtOnce() { return GetConstValue() != nullptr; }

    /// The Quick instruction that stores this expression into a plain variable.
    virtual KV_Instr* MakeAssignInstr(const QuickAssignment& assignment);
    /// The variable whose text a join of texts begins with, seen through parentheses: `s` of `(s & t) & u`. Null for
    /// anything else.
    virtual KV_Var* FirstJoined() { return nullptr; }

    /// Puts the computation of the value into register code; empty when that cannot hold it. By default, a
    /// constant or a variable.
    virtual RegValue EmitReg(RegBuilder& builder);
    /// The same for an expression that is run for its effect, an assignment or a call. False when it cannot.
    virtual bool EmitRegEffect(RegBuilder&) { return false; }
    /// The same for a store of `value` into this target, when it is not a variable or an element.
    virtual bool EmitRegStore(RegBuilder&, KV_Expr& /*value*/) { return false; }
    /// The same for a store of this array, whole, into the array variable `target`.
    virtual bool EmitRegArrayInto(RegBuilder&, const KV_Var& /*target*/) { return false; }
    /// The same for this member of what the untyped variable `holder` holds, as a chain that begins with it names
    /// it (`v(i)`).
    virtual RegValue EmitRegOfUntyped(RegBuilder&, const KV_Var& /*holder*/) { return {}; }
    /// Whether this stands for the object of the innermost With block.
    virtual bool IsWithObject() const { return false; }
    /// Aims the next call of register code at the instance of `module` that this element holds, computing its index
    /// first; false when the register code cannot reach it.
    virtual bool EmitRegAim(RegBuilder&, const KV_Macro* /*module*/) { return false; }
    /// Puts into register code the reference to this element that the nodes bind to a parameter by reference of
    /// `type`, computing its index first; false, with nothing emitted, when the register code cannot make it.
    virtual bool EmitRegReference(RegBuilder&, RegType /*type*/, RegArgument& /*passed*/) { return false; }
};

/// `ReadsOnly` of any expression, a constant or a variable among them.
bool ReadsOnlyValues(KV_Expr& expression, FunctionRef<bool(const KV_Var&)> mayRead);

/// Whether reading a value of this type, or an element of an array of it, may run code: an object's default member,
/// which may assign to any variable that `IsReachableFromOtherCode`.
bool MayRunCodeWhenRead(TypeMask type);
/// False for a local of the running frame, which other code reaches only as an argument.
bool IsReachableFromOtherCode(const KV_Var& variable);

/// Pushes the default value of its type or, without a type, the marker of a missing argument.
class KV_VtExpr : public KV_Expr {
public:
    explicit KV_VtExpr(TypeMask type) : type_(type) {}

    bool Execute(CodeUnit& code) override;
    TypeMask GetTypeMask() const final { return type_; }
    void WriteSource(TextBuffer& out) const override;

protected:
    TypeMask type_;
};

} // namespace kvb
