// For ... Next.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/statements/blocks.h"
#include "engine/compiler/statements/for_head.h"
#include "engine/core/errors.h"
#include "engine/core/variant/conversion.h"
#include "engine/declarations/variables/declaration_lists.h"

namespace kvb {
namespace {

struct ForRange {
    KV_Expr& start;
    KV_Expr& limit;
    KV_Expr* step;
};

/// The limit and the step are evaluated once, into hidden variables of the counter's type.
class CountingStmt : public ForHeadStmt {
public:
    CountingStmt(Parsing& parsing, const LineVariable& variable, const ForRange& range)
        : ForHeadStmt(variable), range_(range), limit_(*MakeHiddenVar(parsing)),
          step_(range.step ? MakeHiddenVar(parsing) : nullptr)
    {
    }

    bool LeavesByJump() const final { return true; }

    void WriteSource(TextBuffer& out) const final
    {
        variable_.Write(out.Append(L"For "));
        range_.start.WriteSource(out.Append(L" = "));
        range_.limit.WriteSource(out.Append(L" To "));
        if (range_.step) range_.step->WriteSource(out.Append(L" Step "));
    }

protected:
    /// Evaluates the range, in two stages for each of its parts. False while it has to wait.
    bool StepRange(CodeUnit& code, RunEntry& entry)
    {
        return StepInto(0, range_.start, variable_.var, code, entry) &&
               StepInto(2, range_.limit, limit_, code, entry) &&
               (!step_ || StepInto(4, *range_.step, *step_, code, entry));
    }

    /// The register code of the head of a Long, Integer or untyped counter: the range in order, then the first test.
    bool EmitHead(RegBuilder& builder) const
    {
        // The node that takes a head over does it all again: it stores a constant start into the counter again, and
        // works a limit or a step out again into its hidden variable, which nothing else reads. So such a store, when
        // working its value out called nothing, does not count as an effect of the statement, and a later limit or
        // step whose conversion or function fails can still hand the whole head to its node.
        // An untyped counter's node makes what it stores a number, where a plain store hands anything but a number
        // over: so its head takes an untyped value only while it may still do that, and calls nothing. A start that
        // does not read the counter gives the same again, so storing it is no effect either (`For j = i To n`).
        const bool untyped = variable_.var.GetTypeMask() == KV_VARIANT;
        const auto storeAgainByNode = [&](KV_Var& target, KV_Expr& source, bool constant) {
            const int before = builder.EffectsInStatement();
            const RegValue value = builder.Value(source);
            const bool calls = builder.EffectsInStatement() != before;
            if (untyped && (calls || (value.type == RegType::Variant && !builder.MayHandOver()))) return false;
            if (!builder.Store(target, value)) return false;
            if ((constant || &target != &variable_.var) && !calls) builder.SetEffectsInStatement(before);
            return true;
        };
        const bool sameStartAgain = ReadsOnlyValues(range_.start, [&](const KV_Var& read) {
            return &read != &variable_.var && !IsReachableFromOtherCode(read);
        });
        if (!storeAgainByNode(variable_.var, range_.start, sameStartAgain) ||
            !storeAgainByNode(limit_, range_.limit, false))
            return false;
        if (step_ && !storeAgainByNode(*step_, *range_.step, false)) return false;
        if (untyped) return builder.PastVariant(variable_.var, step_, limit_, EndIndex() + 1);
        return builder.PastLong(variable_.var, step_, limit_, EndIndex() + 1);
    }
    bool EmitNextLong(RegBuilder& builder) const { return builder.NextLong(variable_.var, step_, limit_, Index() + 1); }
    bool CountsIntegers() const { return variable_.var.SlotNumberType() == VT_I2; }

    ForRange range_;
    KV_Var& limit_;
    KV_Var* step_;

private:
    KV_Var* MakeHiddenVar(Parsing& parsing) const
    {
        return NewMacroVar(parsing, nullptr, variable_.var.GetTypeMask(), VarScope::Temporary);
    }

    static bool StepInto(int32_t firstStage, KV_Expr& source, KV_Var& target, CodeUnit& code, RunEntry& entry)
    {
        if (!RunAt(firstStage, source, code, entry)) return false;
        if (entry.stage != firstStage + 1) return true;
        ++entry.stage;
        AssignTopToVar(target, code);
        return !code.StopRequested();
    }

    static void AssignTopToVar(KV_Var& target, CodeUnit& code)
    {
        KV_Value& value = ValueOf(target, code);
        code.TopValue().CopyTo(value);
        code.PopValue();
        if (code.StopRequested()) return;
        if (VARIANT* variant = value.GetVariantPtr()) VariantMakeNumeric(*variant, code, Error::TypeMismatch);
    }
};

/// `Derived` adds `Repeat`, and `bool IsPastLimit(CodeUnit&)` for the first test.
template <class Derived>
class CountingLoop : public CountingStmt {
public:
    using CountingStmt::CountingStmt;

    bool Step(CodeUnit& code, RunEntry& entry) final
    {
        if (stage::IsHandedOver(entry.stage)) {
            Self().Repeat(code);
        } else {
            if (!StepRange(code, entry)) return false;
            if (Self().IsPastLimit(code)) Leave(code);
        }
        return Finish(code, entry);
    }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) final
    {
        return ParseNext(parser, afterEnd) ? MakeNode<KV_NextEndStmt<Derived>>(parser, Self()) : nullptr;
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

class KV_ForJumpStmt final : public CountingLoop<KV_ForJumpStmt> {
public:
    KV_ForJumpStmt(Parsing& parsing, const LineVariable& variable, const ForRange& range)
        : CountingLoop(parsing, variable, range), counterFormula_(Formula::OfVariable(parsing.Parser(), variable.var)),
          limitFormula_(Formula::OfVariable(parsing.Parser(), limit_)),
          stepFormula_(step_ ? Formula::OfVariable(parsing.Parser(), *step_) : Formula())
    {
    }

    /// A counter that cannot advance ends the loop, so that Resume Next does not repeat it for ever.
    void Repeat(CodeUnit& code)
    {
        if (TryRepeat(code)) return;
        KV_Value& counter = ValueOf(variable_.var, code);
        step_ ? counter.DyadicAssign(code, KV_OPNUM_ADD, ValueOf(*step_, code)) : counter.Increment(code);
        if (code.StopRequested() || IsPastLimit(code) || code.StopRequested()) Leave(code);
    }

    /// An Integer or a Variant counter's loop is register code.
    bool EmitReg(RegBuilder& builder) override
    {
        return (CountsIntegers() || variable_.var.GetTypeMask() == KV_VARIANT) && EmitHead(builder);
    }
    bool EmitNext(RegBuilder& builder) const
    {
        if (CountsIntegers()) return EmitNextLong(builder);
        return builder.NextVariant(variable_.var, step_, limit_, Index() + 1);
    }

    bool IsPastLimit(CodeUnit& code)
    {
        return IsCounterPast(step_ && ValueOf(*step_, code).IsNegative(), [&]<DyadicOp Op>() {
            return ValueOf(variable_.var, code).Compare(code, Op, ValueOf(limit_, code), false);
        });
    }

private:
    /// Does nothing, and answers false, unless all the numbers are plain and the counter keeps its type.
    bool TryRepeat(CodeUnit& code)
    {
        const PlainNumber counter = counterFormula_.Compute(code);
        const PlainNumber step = step_ ? stepFormula_.Compute(code) : ConvertPlain({VT_I4, 1}, counter.type);
        const PlainNumber next = CombinePlain<KV_OPNUM_ADD>(counter, step);
        const PlainNumber limit = limitFormula_.Compute(code);
        if (next.type != counter.type || !limit || !counterFormula_.Store(code, next)) return false;
        if (IsBeyondLimit(next, step, limit)) Leave(code);
        return true;
    }

    Formula counterFormula_;
    Formula limitFormula_;
    Formula stepFormula_;
};

/// An integer counter without a Step clause.
template <VARTYPE Type>
class KV_For1JumpStmt final : public CountingLoop<KV_For1JumpStmt<Type>> {
public:
    using CountingLoop<KV_For1JumpStmt>::CountingLoop;

    void Repeat(CodeUnit& code)
    {
        KV_Value& counter = ValueOf(this->variable_.var, code);
        NumberOf<Type> next = counter.Get<Type>();
        bool past;
        if (!AdvanceCounter(next, NumberOf<Type>{1}, Limit(code), past)) [[unlikely]] {
            RaiseError(Error::Overflow);
            return this->Leave(code);
        }
        counter.Set<Type>(next);
        if (past) this->Leave(code);
    }

    bool IsPastLimit(CodeUnit& code)
    {
        return IsBeyondLimit(ValueOf(this->variable_.var, code).template Get<Type>(), NumberOf<Type>{1}, Limit(code));
    }

    /// An Integer counter's loop is register code.
    bool EmitReg(RegBuilder& builder) override
    {
        return Type == VT_I2 && this->CountsIntegers() && this->EmitHead(builder);
    }
    bool EmitNext(RegBuilder& builder) const
    {
        return Type == VT_I2 && this->CountsIntegers() && this->EmitNextLong(builder);
    }

private:
    NumberOf<Type> Limit(CodeUnit& code) const { return ValueOf(this->limit_, code).template Get<Type>(); }
};

/// A Long counter, which is not a parameter by reference, with or without a Step clause. Its number and the hidden
/// ones are read from their slots as they are.
template <bool HasStep>
class LongLoop final : public CountingLoop<LongLoop<HasStep>> {
public:
    using CountingLoop<LongLoop>::CountingLoop;

    void Repeat(CodeUnit& code)
    {
        bool past;
        if (!AdvanceCounter(Counter(code), Increment(code), Hidden(this->limit_, code), past)) [[unlikely]] {
            RaiseError(Error::Overflow);
            return this->Leave(code);
        }
        if (past) this->Leave(code);
    }

    bool IsPastLimit(CodeUnit& code) { return IsPast(Counter(code), code); }

    bool EmitReg(RegBuilder& builder) override { return this->EmitHead(builder); }
    bool EmitNext(RegBuilder& builder) const { return this->EmitNextLong(builder); }

private:
    int32_t& Counter(CodeUnit& code) const { return ValueOf(this->variable_.var, code).template Number<VT_I4>(); }
    static int32_t Hidden(KV_Var& variable, CodeUnit& code)
    {
        return ValueInFrame(variable, code).template Number<VT_I4>();
    }
    int32_t Increment(CodeUnit& code) const
    {
        if constexpr (HasStep)
            return Hidden(*this->step_, code);
        else
            return 1;
    }

    bool IsPast(int32_t counter, CodeUnit& code) const
    {
        return IsBeyondLimit(counter, Increment(code), Hidden(this->limit_, code));
    }
};

template <class Loop>
KV_Stmt* MakeLoop(Parsing& parsing, const LineVariable& variable, const ForRange& range)
{
    return MakeNode<Loop>(parsing, parsing, variable, range);
}

KV_Stmt* MakeCountingLoop(Parsing& parsing, const LineVariable& variable, const ForRange& range)
{
    if (variable.var.SlotNumberType() == VT_I4) {
        return range.step ? MakeLoop<LongLoop<true>>(parsing, variable, range)
                          : MakeLoop<LongLoop<false>>(parsing, variable, range);
    }
    switch (range.step ? KV_EMPTY.Bits() : variable.var.GetTypeMask().Bits()) {
    case KV_INT8.Bits(): return MakeLoop<KV_For1JumpStmt<VT_I1>>(parsing, variable, range);
    case KV_UINT8.Bits(): return MakeLoop<KV_For1JumpStmt<VT_UI1>>(parsing, variable, range);
    case KV_INT16.Bits(): return MakeLoop<KV_For1JumpStmt<VT_I2>>(parsing, variable, range);
    case KV_UINT16.Bits(): return MakeLoop<KV_For1JumpStmt<VT_UI2>>(parsing, variable, range);
    case KV_INT32.Bits(): return MakeLoop<KV_For1JumpStmt<VT_I4>>(parsing, variable, range);
    case KV_UINT32.Bits(): return MakeLoop<KV_For1JumpStmt<VT_UI4>>(parsing, variable, range);
    case KV_INT64.Bits(): return MakeLoop<KV_For1JumpStmt<VT_I8>>(parsing, variable, range);
    case KV_UINT64.Bits(): return MakeLoop<KV_For1JumpStmt<VT_UI8>>(parsing, variable, range);
    default: return MakeLoop<KV_ForJumpStmt>(parsing, variable, range);
    }
}

} // namespace

// next = "Next" [variable]
bool ForHeadStmt::ParseNext(KV_Parse& parser, bool afterEnd) const
{
    if (afterEnd || !parser.IsToken(Token::Next)) return false;
    if (parser.AtName() && ParseVarReference(parser) != &variable_.var) {
        RaiseError(Error::NextVarMismatch);
    }
    return true;
}

// for = "For" variable "=" expression "To" expression ["Step" expression]
KV_Stmt* ParseForStmt(KV_Parse& parser)
{
    if (parser.IsToken(Token::Each)) return ParseForEachStmt(parser);

    const LineVariable variable = LineVariable::Parse(parser);
    const TypeMask type = variable.var.GetTypeMask();
    if (type.IsArray() || type.IsRecord() || type.IsObject() || !type.IsAssignableTo(KV_DBL)) {
        RaiseError(Error::ExpectingNumberVar);
    }

    parser.Expect(Token::CmpEq);
    KV_Expr& start = *ParseTypedExpr(parser, KV_DBL);
    parser.Expect(Token::To);
    KV_Expr& limit = *ParseTypedExpr(parser, KV_DBL);
    KV_Expr* step = parser.IsToken(Token::Step) ? ParseTypedExpr(parser, KV_DBL) : nullptr;
    return MakeCountingLoop(*parser.GetParsing(), variable, {start, limit, step});
}

} // namespace kvb
