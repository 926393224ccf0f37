// The Quick forms of an assignment.
#include "engine/compiler/instructions/quick_assign.h"

#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/core/arrays/elements.h"

namespace kvb {
namespace {

KV_Value& OperandValue(const QuickOperand& operand, CodeUnit& code)
{
    return operand.constant ? *operand.constant : ValueOf(*operand.variable, code);
}

/// Whether reading the value as it is now may run code, as an object's default member does. An array may hold objects,
/// and so may a Variant within it.
bool HoldsWhatRunsCode(KV_Value& value)
{
    const VARTYPE content = value.GetContentVarType();
    const VARTYPE base = content & VT_TYPEMASK;
    return (content & VT_ARRAY) || base == VT_DISPATCH || base == VT_UNKNOWN || base == VT_VARIANT || base == VT_RECORD;
}

/// Writes itself back as the instruction that it replaces.
class KV_AssignQuickInstr : public KV_Instr {
public:
    explicit KV_AssignQuickInstr(const QuickAssignment& assignment)
        : target_(assignment.target), kind_(assignment.kind), original_(assignment.original)
    {
    }

    Token GetToken() const final { return original_.GetToken(); }
    void WriteKeyword(TextBuffer& out) const final { original_.WriteKeyword(out); }
    void WriteOperands(TextBuffer& out) const final { original_.WriteOperands(out); }
    bool EmitReg(RegBuilder& builder) final { return original_.EmitReg(builder); }

protected:
    void Assign(CodeUnit& code, KV_Value& source) const
    {
        KV_Value& target = ValueToReplace(target_, code);
        if (!IsLet(kind_) || !source.TryCopyNumberTo(target)) target.CompoundAssign(code, source, kind_);
    }

    /// Pops the top value, and assigns it unless its computation has failed.
    void AssignTop(CodeUnit& code) const
    {
        if (!code.StopRequested()) Assign(code, code.TopValue());
        code.PopValue();
    }

    /// AssignTop for a text that begins with the target's: one that adds nothing to a String without a text leaves it
    /// without one, as an append does.
    void AssignJoinTop(CodeUnit& code) const
    {
        if (target_.GetTypeMask() == KV_STR && ValueOf(target_, code).HasNullText()) {
            if (const auto text = code.TopValue().PeekString(); text && text->empty()) return code.PopValue();
        }
        AssignTop(code);
    }

    KV_Var& target_;
    AssignKind kind_;
    KV_Instr& original_;
};

class KV_OperandAssignQuickInstr final : public KV_AssignQuickInstr {
public:
    KV_OperandAssignQuickInstr(const QuickAssignment& assignment, QuickOperand source)
        : KV_AssignQuickInstr(assignment), source_(source)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        Assign(code, OperandValue(source_, code));
        return Done(code);
    }

private:
    QuickOperand source_;
};

class KV_ExprAssignQuickInstr final : public KV_AssignQuickInstr {
public:
    KV_ExprAssignQuickInstr(const QuickAssignment& assignment, KV_Expr& source)
        : KV_AssignQuickInstr(assignment), source_(source),
          extendsTarget_(IsLet(assignment.kind) && assignment.target.GetTypeMask() == KV_STR &&
                         source.FirstJoined() == &assignment.target)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        if (!source_.Execute(code)) {
            code.PushPending(*this, kEvaluated);
            return false;
        }
        StoreTop(code);
        return Done(code);
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        StoreTop(code);
        return Finish(code, entry);
    }

private:
    static constexpr int32_t kEvaluated = 1;

    void StoreTop(CodeUnit& code) const { extendsTarget_ ? AssignJoinTop(code) : AssignTop(code); }

    KV_Expr& source_;
    /// `s = (s & t) & u`, which the append of `s = s & t & u` does not take.
    bool extendsTarget_;
};

class KV_MonAdicAssignQuickInstr final : public KV_AssignQuickInstr {
public:
    KV_MonAdicAssignQuickInstr(const QuickAssignment& assignment, MonadicOp op, KV_Var& operand)
        : KV_AssignQuickInstr(assignment), op_(op), operand_(operand)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        KV_Value& operand = ValueOf(operand_, code);
        if (IsCompound(kind_)) {
            code.PushValue(operand);
            operand.UnaryOp(code, op_, nullptr);
            AssignTop(code);
        } else {
            operand.UnaryOp(code, op_, &ValueToReplace(target_, code));
        }
        return Done(code);
    }

private:
    MonadicOp op_;
    KV_Var& operand_;
};

struct DyadicShape {
    DyadicOp op;
    QuickOperand left;
    QuickOperand right;
};

/// The result is of the target's type, and is computed straight into it.
class KV_DyAdicAssignQuickInstr final : public KV_AssignQuickInstr {
public:
    KV_DyAdicAssignQuickInstr(const QuickAssignment& assignment, const DyadicShape& shape)
        : KV_AssignQuickInstr(assignment), shape_(shape)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        KV_Value& target = ValueOf(target_, code);
        if (shape_.left.variable == &target_) {
            KV_Value& right = OperandValue(shape_.right, code);
            if (shape_.op == KV_OPNUM_CAT && HoldsWhatRunsCode(right)) {
                // What the text of an object runs may change the target, which then keeps the text that it had first.
                const auto text = target.PeekString();
                code.NewTempString(text ? Bstr::FromBytes(*text) : Bstr()).DyadicAssign(code, shape_.op, right);
                AssignJoinTop(code);
                return Done(code);
            }
            target.DyadicAssign(code, shape_.op, right);
        } else {
            KV_Value& left = OperandValue(shape_.left, code);
            target.DyadicStore(code, shape_.op, left, OperandValue(shape_.right, code));
        }
        return Done(code);
    }

private:
    DyadicShape shape_;
};

/// The result is computed in a temporary of its own type first.
class KV_DiffDyAdicAssignQuickInstr final : public KV_AssignQuickInstr {
public:
    KV_DiffDyAdicAssignQuickInstr(const QuickAssignment& assignment, const DyadicShape& shape, TypeMask type)
        : KV_AssignQuickInstr(assignment), shape_(shape), type_(type)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        KV_Value& left = OperandValue(shape_.left, code);
        KV_Value& right = OperandValue(shape_.right, code);
        const bool extendsTarget = shape_.op == KV_OPNUM_CAT && IsLet(kind_) && shape_.left.variable == &target_;
        if (extendsTarget && left.PeekString() && right.PeekString()) {
            // A Variant that is building up a string need not copy it.
            left.DyadicAssign(code, shape_.op, right);
        } else {
            code.NewTempDefault(type_).DyadicStore(code, shape_.op, left, right);
            extendsTarget ? AssignJoinTop(code) : AssignTop(code);
        }
        return Done(code);
    }

private:
    DyadicShape shape_;
    TypeMask type_;
};

/// Appends in place, so that a loop that builds a string never copies what it has so far. As an assignment of the
/// whole would, a part that fails leaves the target as it was. Parts whose objects may change the target are joined
/// aside, after the text that the target had when the statement began.
class KV_CatAssignQuickInstr final : public KV_AssignQuickInstr {
public:
    KV_CatAssignQuickInstr(const QuickAssignment& assignment, std::span<KV_Expr* const> parts,
                           std::span<KV_Var* const> watched, bool joinsAside)
        : KV_AssignQuickInstr(assignment), parts_(parts), watched_(watched), joinsAside_(joinsAside)
    {
    }

    /// Stage 2n starts part n, and stage 2n + 1 appends it; from kAside on, the same for the text joined aside.
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage == RunEntry::kStart && (joinsAside_ || MayRunCode(code))) {
            // A compound assignment reads its target once the parts are made.
            const auto text = IsLet(kind_) ? ValueOf(target_, code).PeekString() : std::nullopt;
            code.NewTempString(text ? Bstr::FromBytes(*text) : Bstr());
            entry.stage = kAside;
        }
        if (entry.stage >= kAside) return JoinAside(code, entry);
        // Of several parts none can change the target or wait; a lone part may do either, but fails before anything is
        // appended.
        const bool mayCut = entry.stage == 0 && parts_.size() > 1;
        const std::optional<size_t> lengthBefore = mayCut ? TargetLength(code) : std::nullopt;
        const bool appended = AppendParts(code, entry);
        if (code.StopRequested() && lengthBefore) CutTarget(code, *lengthBefore);
        return appended && Finish(code, entry);
    }

private:
    bool MayRunCode(CodeUnit& code) const
    {
        return std::ranges::any_of(watched_,
                                   [&](KV_Var* variable) { return HoldsWhatRunsCode(ValueOf(*variable, code, true)); });
    }

    static constexpr int32_t kAside = 0x10000;

    /// Joins the parts to the text on top of the stack, and stores that unless a part fails.
    bool JoinAside(CodeUnit& code, RunEntry& entry) const
    {
        for (size_t n = (entry.stage - kAside) / 2; n < parts_.size() && !code.StopRequested();
             entry.stage = kAside + 2 * static_cast<int32_t>(++n)) {
            if (!RunAt(kAside + 2 * static_cast<int32_t>(n), *parts_[n], code, entry)) return false;
            code.Values().FromTop(1).DyadicAssign(code, KV_OPNUM_CAT, code.TopValue());
            code.PopValue();
        }
        AssignJoinTop(code);
        return Finish(code, entry);
    }

    /// False when a part suspends or fails.
    bool AppendParts(CodeUnit& code, RunEntry& entry) const
    {
        for (size_t n = entry.stage / 2; n < parts_.size() && !code.StopRequested(); entry.stage = 2 * ++n) {
            if (!RunAt(2 * n, *parts_[n], code, entry)) return false;
            ValueOf(target_, code).DyadicAssign(code, KV_OPNUM_CAT, code.TopValue());
            code.PopValue();
        }
        return true;
    }

    std::optional<size_t> TargetLength(CodeUnit& code) const
    {
        const auto text = ValueOf(target_, code).PeekString();
        return text ? std::optional(text->size()) : std::nullopt;
    }

    /// Takes back what the parts before a failed one have appended.
    void CutTarget(CodeUnit& code, size_t length) const
    {
        KV_Value& target = ValueOf(target_, code);
        if (const auto text = target.PeekString(); text && text->size() > length)
            target.SetBSTRMove(Bstr::FromBytes(text->substr(0, length)));
    }

    std::span<KV_Expr* const> parts_;
    std::span<KV_Var* const> watched_;
    bool joinsAside_;
};

class KV_VarIndex1AssignQuickInstr final : public KV_AssignQuickInstr {
public:
    KV_VarIndex1AssignQuickInstr(const QuickAssignment& assignment, QuickOperand index, QuickOperand source)
        : KV_AssignQuickInstr(assignment), index_(index), source_(source)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        const int32_t index = OperandValue(index_, code).GetInt32();
        if (code.StopRequested()) return false;
        KV_Value& source = OperandValue(source_, code);
        ValueOf(target_, code).AssignItem({code, {&index, 1}, source, kind_});
        return Done(code);
    }

private:
    QuickOperand index_;
    QuickOperand source_;
};

/// With a `Type` of VT_I4 or VT_R8, a number of that type is computed into a variable of the same, and needs no
/// conversion on its way; VT_EMPTY stands for any other pair of types.
template <VARTYPE Type>
class FormulaAssignInstr final : public KV_Instr {
public:
    FormulaAssignInstr(KV_Instr& general, const Formula& target, const Formula& result)
        : general_(general), target_(target), result_(result)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        if constexpr (Type == VT_I4 || Type == VT_R8) {
            NumberOf<Type> number;
            bool computed;
            if constexpr (Type == VT_I4)
                computed = result_.ComputeLong(code, number);
            else
                computed = result_.ComputeDouble(code, number);
            void* data = computed ? target_.Locate(code) : nullptr;
            if (!data) return general_.Execute(code);
            *static_cast<NumberOf<Type>*>(data) = number;
            return Done(code);
        } else {
            return target_.Store(code, result_.Compute(code)) ? Done(code) : general_.Execute(code);
        }
    }

    Token GetToken() const override { return general_.GetToken(); }
    bool EmitReg(RegBuilder& builder) override { return general_.EmitReg(builder); }
    void WriteKeyword(TextBuffer& out) const override { general_.WriteKeyword(out); }
    void WriteOperands(TextBuffer& out) const override { general_.WriteOperands(out); }

private:
    KV_Instr& general_;
    Formula target_;
    Formula result_;
};

} // namespace

KV_Instr* MakeQuickOperandAssign(const QuickAssignment& assignment, QuickOperand source)
{
    return MakeNode<KV_OperandAssignQuickInstr>(assignment.parsing, assignment, source);
}

KV_Instr* MakeQuickExprAssign(const QuickAssignment& assignment, KV_Expr& source)
{
    return MakeNode<KV_ExprAssignQuickInstr>(assignment.parsing, assignment, source);
}

KV_Instr* MakeQuickMonadicAssign(const QuickAssignment& assignment, MonadicOp op, KV_Var& operand)
{
    return MakeNode<KV_MonAdicAssignQuickInstr>(assignment.parsing, assignment, op, operand);
}

KV_Instr* MakeQuickDyadicAssign(const QuickAssignment& assignment, DyadicOp op, TypeMask type, QuickOperand left,
                                QuickOperand right)
{
    const DyadicShape shape{op, left, right};
    if (!IsCompound(assignment.kind) && TypeMasksCompatible(type, assignment.target.GetTypeMask())) {
        return MakeNode<KV_DyAdicAssignQuickInstr>(assignment.parsing, assignment, shape);
    }
    return MakeNode<KV_DiffDyAdicAssignQuickInstr>(assignment.parsing, assignment, shape, type);
}

KV_Instr* MakeQuickAppend(const QuickAssignment& assignment, std::span<KV_Expr* const> parts,
                          std::span<KV_Var* const> watched, bool joinsAside)
{
    Parsing& parsing = assignment.parsing;
    return MakeNode<KV_CatAssignQuickInstr>(parsing, assignment, parsing.Pool().CopyArray(parts),
                                            parsing.Pool().CopyArray(watched), joinsAside);
}

KV_Instr* MakeQuickElementAssign(const QuickAssignment& assignment, QuickOperand index, QuickOperand source)
{
    return MakeNode<KV_VarIndex1AssignQuickInstr>(assignment.parsing, assignment, index, source);
}

KV_Instr* MakeFormulaAssign(Parsing& parsing, KV_Instr& general, const Formula& target, const Formula& result)
{
    if (target.Type() == VT_I4 && result.Type() == VT_I4)
        return MakeNode<FormulaAssignInstr<VT_I4>>(parsing, general, target, result);
    if (target.Type() == VT_R8 && result.Type() == VT_R8)
        return MakeNode<FormulaAssignInstr<VT_R8>>(parsing, general, target, result);
    return MakeNode<FormulaAssignInstr<VT_EMPTY>>(parsing, general, target, result);
}

} // namespace kvb
