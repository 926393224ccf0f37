// The nodes that leave no value: assignments, dropped values, and the items of ReDim and Erase.
#include "engine/compiler/instructions/quick_assign.h"
#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/regcode/reg_builder.h"

namespace kvb {
namespace {

// Carries out the work of statements that yield no value. An assignment runs its source and then
// lets the target store what lies on the stack; the other nodes run their operands and finish with
// one action on them. The assignment can also be emitted as register code, where false means that
// it declines, or be replaced by a quicker instruction, where the original or general one remains
// the fallback. Which of these apply depends on the AssignKind that the target carries. For the
// quick form an operand must be a constant, which takes precedence, or a variable.
std::optional<QuickOperand> AsQuickOperand(KV_Value* constant, KV_Var* variable)
{
    if (constant) return QuickOperand(*constant);
    if (variable) return QuickOperand(*variable);
    return std::nullopt;
}

class KV_AssignOp final : public KV_Op {
public:
    KV_AssignOp(KV_Op& target, KV_Expr& source) : target_(target), source_(source) {}

    bool Execute(KV_CodeImp& code) override { return RunSteps(*this, code); }
    bool Step(KV_CodeImp& code, RunEntry& entry) override
    {
        // A step entered again after the store must not store twice.
        if (IsFinished(entry)) return true;
        if (!RunFirst(source_, code, entry)) return false;
        // Marked before the target runs, so that the store is not repeated if this step is entered
        // again. The target's own result is passed on as the answer.
        entry.stage = RunEntry::kFinished;
        return target_.Execute(code);
    }

    TypeMask GetValueTypeMask(bool lateBoundOnly) const override { return target_.GetValueTypeMask(lateBoundOnly); }

    /// The source first, then the store, as the nodes do.
    bool EmitRegEffect(RegBuilder& builder) override
    {
        // An object assignment is taken only for a target that is a variable; for a member or an
        // element this declines.
        if (target_.GetUseContext() == AssignKind::Set) {
            const KV_Var* variable = target_.GetVar(false);
            return variable && builder.SetObject(*variable, source_);
        }
        // From here on only plain assignments remain, as compound ones decline.
        if (!IsLet(target_.GetUseContext())) return false;
        // Must precede the test for a variable, since a record variable would otherwise be stored
        // like a single value.
        if (target_.GetTypeMask().IsRecord() && !target_.GetTypeMask().IsArray())
            return builder.CopyRecord(target_, source_);
        if (KV_Var* variable = target_.GetVar(true)) {
            if (variable->GetTypeMask().IsArray()) return source_.EmitRegArrayInto(builder, *variable);
            // Such as Array of constants, which no variable and no call of the program's can change.
            if (variable->GetTypeMask() == KV_VARIANT && source_.GetTypeMask() == KV_VARIANT &&
                !source_.GetConstValue() && source_.ReadsOnly([](const KV_Var&) { return false; }))
                return builder.LetByNode(*variable, source_);
            if (builder.AimsAtMember(*variable)) return builder.StoreMember(*variable, source_);
            return builder.Store(*variable, builder.ValueToStore(*variable, source_));
        }
        // Tested before the single index, so that a field of an array element is stored as a field
        // and not as a whole element.
        if (const FieldAccess field = target_.GetFieldAccess(); field.field)
            return builder.StoreField(field, builder.Value(source_));
        const SingleIndex element = target_.GetSingleIndex();
        // The target is neither a variable nor an indexed element, so it may emit its own store,
        // as a chain of record fields does.
        if (!element.array) return target_.EmitRegStore(builder, source_);
        // An index that is itself an expression declines here, before the builder is asked for the
        // source.
        if (!element.constant && !element.variable) return false;
        const RegValue value = builder.Value(source_);
        // The index is read after the value, as the nodes read it: a variable of the module too, such as a count.
        const RegValue index =
            element.constant ? builder.Constant(*element.constant) : builder.LoadVariable(*element.variable);
        return builder.StoreElement(*element.array, index, value);
    }

    KV_Instr* MakeQuickAssign(Parsing& parsing, KV_Instr& original) override
    {
        KV_Parse& parser = parsing.Parser();
        // Made first because it is what remains when no formula exists, and what the formula
        // instruction is given to fall back on.
        KV_Instr* general = MakeQuickForm(parsing, original);
        const Formula target = target_.GetFormula(parser);
        const Formula result = target ? FormulaOfResult(parser, target) : Formula();
        return result ? MakeFormulaAssign(parsing, *general, target, result) : general;
    }

    void WriteSource(TextBuffer& out) const override
    {
        target_.WriteSource(out);
        out.Append(L" ");
        // A compound kind puts its operator right before the "=": "a += b" instead of "a = b".
        if (const AssignKind kind = target_.GetUseContext(); IsCompound(kind))
            out.Append(GetTokenText(GetDyadicOperator(CompoundOperator(kind)).token));
        source_.WriteSource(out.Append(L"= "));
    }

private:
    KV_Instr* MakeQuickForm(Parsing& parsing, KV_Instr& original)
    {
        const AssignKind kind = target_.GetUseContext();
        if (KV_Var* variable = target_.GetVar(true))
            return source_.MakeAssignInstr({parsing, original, *variable, kind});

        const SingleIndex element = target_.GetSingleIndex();
        const auto index = AsQuickOperand(element.constant, element.variable);
        const auto source = AsQuickOperand(source_.GetConstValue(), source_.GetVar(true));
        // Both operands must be constants or variables, otherwise the instruction stays as it is.
        // The array is then dereferenced because an index was found, so GetSingleIndex has to give
        // both together.
        if (!index || !source) return &original;
        return MakeQuickElementAssign({parsing, original, *element.array, kind}, *index, *source);
    }

    /// Of the value that the target gets.
    Formula FormulaOfResult(KV_Parse& parser, const Formula& target)
    {
        const AssignKind kind = target_.GetUseContext();
        if (IsLet(kind)) return source_.GetFormula(parser);
        // An object assignment has no formula.
        if (!IsCompound(kind)) return {};
        // A compound assignment computes in the type of its target, which the plain operator may not.
        const Formula result = Formula::OfDyadic(parser, CompoundOperator(kind), target, source_.GetFormula(parser));
        // If the operator yields a floating type but the target is an integer, the types differ,
        // the answer is empty and the general form is kept.
        return result.Type() == target.Type() ? result : Formula();
    }

    KV_Op& target_;
    KV_Expr& source_;
};

class KV_DropFactorOp final : public KV_FactorOp {
public:
    explicit KV_DropFactorOp(KV_Expr& expression) : expression_(expression) {}

    bool Step(KV_CodeImp& code, RunEntry& entry) override
    {
        // The value is popped only once the expression has completed.
        return RunFirst(expression_, code, entry) && FinishWith(code, entry, [&] { code.PopValue(); });
    }
    void WriteSource(TextBuffer& out) const override { expression_.WriteSource(out); }

private:
    KV_Expr& expression_;
};

class KV_RedimFactorOp final : public KV_FactorOp {
public:
    KV_RedimFactorOp(KV_Expr& array, ExprChildren bounds, bool preserve, TypeMask elementType)
        : array_(array), bounds_(bounds), preserve_(preserve), elementType_(elementType)
    {
    }

    bool Step(KV_CodeImp& code, RunEntry& entry) override
    {
        // The array is run first and the bounds after it, so the array ends up beneath all of
        // them. The 1 lets the bounds follow the array in the entry's count.
        if (!RunFirst(array_, code, entry) || !RunEach(bounds_.Items(), code, entry, 1)) return false;
        return FinishWith(code, entry, [&] {
            // The bounds are pairs of lower and upper. With four of them they occupy the places 0
            // to 3 from the top, the array is at 4, and 4 / 2 gives two dimensions.
            code.Values().FromTop(bounds_.Count()).Redim(code, bounds_.Count() / 2, preserve_, elementType_);
        });
    }

    /// Of one dimension, of an array variable, keeping its type.
    bool EmitRegEffect(RegBuilder& builder) override
    {
        const KV_Var* array = array_.GetVar(false);
        // Two bounds make one dimension. A stated element type declines, as the array must keep
        // its own.
        if (!array || bounds_.Count() != 2 || !elementType_.IsNone()) return false;
        const RegValue lower = builder.Value(*bounds_[0]);
        const RegValue upper = builder.Value(*bounds_[1]);
        return lower && upper && builder.Redim(*array, lower, upper, preserve_);
    }

    void WriteSource(TextBuffer& out) const override
    {
        array_.WriteSource(out);
        out.Append(L"(");
        for (int i = 0; i < bounds_.Count(); ++i) {
            // Odd places hold upper bounds, so four bounds come out as "0 To 5, 1 To 3".
            if (i > 0) out.Append(i % 2 ? L" To " : L", ");
            bounds_[i]->WriteSource(out);
        }
        out.Append(L")");
        if (!elementType_.IsNone()) elementType_.AppendTypeName(out.Append(L" As "));
    }

private:
    KV_Expr& array_;
    ExprChildren bounds_;
    bool preserve_;
    TypeMask elementType_;
};

class KV_EraseFactorOp final : public KV_FactorOp {
public:
    explicit KV_EraseFactorOp(KV_Expr& array) : array_(array) {}

    bool Step(KV_CodeImp& code, RunEntry& entry) override
    {
        return RunFirst(array_, code, entry) && FinishWith(code, entry, [&] {
                   // The erasing works through the value on top of the stack, so it must precede
                   // the pop.
                   code.TopValue().EraseArray();
                   code.PopValue();
               });
    }
    void WriteSource(TextBuffer& out) const override { array_.WriteSource(out); }

private:
    KV_Expr& array_;
};

} // namespace

// The target's AssignKind is not set here; the node asks the target for it whenever it needs it.
KV_Op* MakeAssignOp(KV_Parse& parser, KV_Op& target, KV_Expr& source)
{
    source.UseValueOnly();
    return MakeNode<KV_AssignOp>(parser, target, source);
}

KV_Op* MakeDropOperand(KV_Parse& parser, KV_Expr& expression) { return MakeNode<KV_DropFactorOp>(parser, expression); }

// `bounds` holds a lower and an upper bound in turn for each dimension, so its length must be
// even.
KV_Op* MakeRedimOperand(KV_Parse& parser, KV_Expr& array, const ExprList& bounds, bool preserve, TypeMask elementType)
{
    return MakeNode<KV_RedimFactorOp>(parser, array, MakeChildren(parser.Pool(), bounds), preserve, elementType);
}

KV_Op* MakeEraseOperand(KV_Parse& parser, KV_Expr& array) { return MakeNode<KV_EraseFactorOp>(parser, array); }

} // namespace kvb
