// The operator nodes and the postfix list that runs them.
#include "engine/compiler/nodes/operator_nodes.h"

#include "engine/compiler/instructions/quick_assign.h"
#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/nodes/literals.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/nodes/same_type.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/declarations/variables/var.h"

#include <algorithm>

namespace kvb {
namespace {

/// How an operator meets whole numbers that the nodes widen where typed ones overflow: a sum, difference, product or
/// minus widens them further; a comparison or a division computes on them as on Doubles, and widens nothing.
enum class Widening : uint8_t { None, Makes, Takes };

/// A node of a postfix list that works on the values which those before it have pushed.
class KV_AdicOp : public KV_Op {
public:
    bool MayChange(const KV_Var&) override { return false; }
    /// Does to a stack of formulas what `Execute` does to the values.
    virtual void ApplyToFormulas(KV_Parse& parser, std::vector<Formula>& stack) = 0;
    /// The same to a stack of registers; false when the register code cannot do it. With `widens`, what the node
    /// leaves goes only where a whole number widened into a Double (RegBuilder::WidenedArithmetic) computes as the
    /// nodes compute.
    virtual bool ApplyToRegs(RegBuilder&, std::vector<RegValue>&, bool /*widens*/) { return false; }
    /// What the node does with a whole number widened into a Double.
    virtual Widening WidensAs() const { return Widening::None; }
    /// Whether the result is a Boolean when the operands are typed numbers or texts: a comparison or Like, or a
    /// logical operator on Booleans.
    virtual bool GivesBoolean() const { return false; }
    /// Whether the operator works on the bits of whole numbers: Not, And, Or or Xor.
    virtual bool IsBitwise() const { return false; }
    /// Whether the operator is a minus of one operand.
    virtual bool IsMinus() const { return false; }
    /// Whether the operator converts into a whole number of its own type, CInt or CByte, which is what the nodes
    /// hold too, even untyped.
    virtual bool ConvertsToWhole() const { return false; }
};

class KV_MonAdicOp final : public KV_AdicOp {
public:
    explicit KV_MonAdicOp(PrefixOperator op) : op_(op) {}

    bool Execute(CodeUnit& code) override
    {
        code.TopValue().UnaryOp(code, op_.descriptor->number, nullptr);
        // Trim and its like pass Null on; their "$" forms must refuse it.
        if (op_.form == MonadicForm::Dollar && !code.StopRequested() && !code.TopValue().GetTypeMask().IsString())
            code.ConvertTop(KV_STR, true);
        return Done(code);
    }
    void ApplyToFormulas(KV_Parse& parser, std::vector<Formula>& stack) override
    {
        stack.back() = Formula::OfMonadic(parser, op_.descriptor->number, stack.back(), KV_VARIANT);
    }
    bool ApplyToRegs(RegBuilder& builder, std::vector<RegValue>& stack, bool widens) override
    {
        // CStr and the text functions give a String in every form: what the register code reads is never Null.
        const MonadicOp number = op_.descriptor->number;
        const bool givesText = number == KV_OPNUM_CSTR || IsTextFunction(number);
        if (op_.form != MonadicForm::Plain && !givesText) return false;
        // A minus widens an untyped number where it would overflow.
        if (number == KV_OPNUM_NEG && stack.back().untypedInNodes && !builder.MayHandOver()) {
            if (!widens) return false;
            stack.back() = builder.WidenedArithmetic(KV_OPNUM_SUB, stack.back());
            return static_cast<bool>(stack.back());
        }
        if (stack.back().wideBits) return false;
        stack.back() = builder.Monadic(op_.descriptor->number, stack.back());
        // What this node leaves on the stack is untyped, whatever it is computed from.
        stack.back().untypedInNodes = true;
        return static_cast<bool>(stack.back());
    }
    bool GivesBoolean() const override { return op_.descriptor->number == KV_OPNUM_NOT; }
    bool IsBitwise() const override { return op_.descriptor->number == KV_OPNUM_NOT; }
    bool IsMinus() const override { return op_.form == MonadicForm::Plain && op_.descriptor->number == KV_OPNUM_NEG; }
    bool ConvertsToWhole() const override
    {
        return op_.descriptor->number == KV_OPNUM_CINT || op_.descriptor->number == KV_OPNUM_CBYTE;
    }
    Widening WidensAs() const override
    {
        return op_.form == MonadicForm::Plain && op_.descriptor->number == KV_OPNUM_NEG ? Widening::Makes
                                                                                        : Widening::None;
    }
    Token GetToken() const override { return op_.descriptor->token; }
    TypeMask GetTypeMask() const override { return op_.ResultType(); }
    void WriteSource(TextBuffer& out) const override { op_.Write(out); }

private:
    PrefixOperator op_;
};

class KV_DyAdicOp : public KV_AdicOp {
public:
    explicit KV_DyAdicOp(const DyadicDescriptor& op) : token_(op.token), number_(op.number) {}

    bool Execute(CodeUnit& code) override
    {
        KV_Value& left = code.Values().FromTop(1);
        const auto replaceOperands = [&]<VARTYPE Type>(NumberOf<Type> result) {
            code.Values().ReplaceTopTwo<Type>(result);
        };
        if (!ApplyToSameType(number_, left, code.TopValue(), replaceOperands))
            left.BinaryOp(code, number_, nullptr, false);
        return Done(code);
    }
    void ApplyToFormulas(KV_Parse& parser, std::vector<Formula>& stack) override
    {
        const Formula right = stack.back();
        stack.pop_back();
        stack.back() = Formula::OfDyadic(parser, number_, stack.back(), right);
    }
    bool ApplyToRegs(RegBuilder& builder, std::vector<RegValue>& stack, bool widens) override
    {
        if (stack.size() < 2) return false;
        const RegValue right = stack.back();
        stack.pop_back();
        const auto isShort = [](const RegValue& value) {
            return value.type == RegType::Integer || value.type == RegType::Bool;
        };
        const bool ofCall =
            (stack.back().integerOfCall || right.integerOfCall) && isShort(stack.back()) && isShort(right);
        const bool untyped = stack.back().untypedInNodes || right.untypedInNodes;
        if (untyped && !builder.MayHandOver() && MayWiden(stack.back(), right)) {
            if (!widens) return false;
            stack.back() = builder.WidenedArithmetic(number_, stack.back(), right);
            return static_cast<bool>(stack.back());
        }
        // A widened number goes on as a Double only where the nodes too compute in Doubles.
        if ((stack.back().wideBits || right.wideBits) &&
            (WidensAs() == Widening::None || !IsNumber(stack.back()) || !IsNumber(right)))
            return false;
        stack.back() = builder.Dyadic(number_, stack.back(), right);
        // The values' own operator leaves an untyped result too.
        stack.back().untypedInNodes = untyped;
        stack.back().integerOfCall = ofCall && !untyped && stack.back().type == RegType::Integer;
        return static_cast<bool>(stack.back());
    }
    bool GivesBoolean() const final
    {
        return IsComparison(number_) || number_ == KV_OPNUM_LIKE || number_ == KV_OPNUM_AND || number_ == KV_OPNUM_OR ||
               number_ == KV_OPNUM_XOR;
    }
    bool IsBitwise() const final
    {
        return number_ == KV_OPNUM_AND || number_ == KV_OPNUM_OR || number_ == KV_OPNUM_XOR;
    }
    Token GetToken() const final { return token_; }
    void WriteSource(TextBuffer& out) const override { out.Append(L" ").Append(GetName()).Append(L" "); }
    Widening WidensAs() const override
    {
        if (IsSumDifferenceOrProduct(number_)) return Widening::Makes;
        return IsComparison(number_) || number_ == KV_OPNUM_DIV ? Widening::Takes : Widening::None;
    }

private:
    /// A whole number or a Double, beside which a widened number computes as a Double in both forms.
    static bool IsNumber(const RegValue& value) { return value.IsWhole() || value.type == RegType::Double; }

    /// Whether the nodes would widen the result where the register code raises: on an untyped operand, the nodes
    /// widen whole numbers that overflow, which the register code can only leave to the node before anything in
    /// the statement has had an effect.
    bool MayWiden(const RegValue& left, const RegValue& right) const
    {
        const bool arithmetic = IsSumDifferenceOrProduct(number_) || number_ == KV_OPNUM_IDV;
        const auto inexact = [](const RegValue& value) {
            return (value.type == RegType::Double && !value.wideBits) || value.type == RegType::Variant ||
                   IsTextKind(value.type);
        };
        return arithmetic && !inexact(left) && !inexact(right);
    }

    Token token_;

protected:
    DyadicOp number_;
};

class KV_ShortcircuitOp final : public KV_DyAdicOp {
public:
    KV_ShortcircuitOp(const DyadicDescriptor& op, KV_Expr& right) : KV_DyAdicOp(op), right_(right) {}

    bool Execute(CodeUnit& code) override
    {
        const bool left = code.TopValue().GetBool() != VARIANT_FALSE;
        if (code.StopRequested()) return false;
        if (left == (number_ == KV_OPNUM_ANDALSO)) return RunSteps(*this, code);
        // The left operand has decided, and stands in for the right one.
        code.NewTempBool(left);
        return KV_DyAdicOp::Execute(code);
    }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        return RunFirst(right_, code, entry) && FinishWith(code, entry, [&] { KV_DyAdicOp::Execute(code); });
    }
    bool MayChange(const KV_Var& variable) override { return right_.MayChange(variable); }
    void ApplyToFormulas(KV_Parse& parser, std::vector<Formula>& stack) override
    {
        stack.back() = Formula::OfDyadic(parser, number_, stack.back(), right_.GetFormula(parser));
    }
    bool ApplyToRegs(RegBuilder& builder, std::vector<RegValue>& stack, bool) override
    {
        if (stack.back().wideBits) return false;
        stack.back() = builder.ShortCircuit(number_, stack.back(), right_);
        return static_cast<bool>(stack.back());
    }
    void WriteSource(TextBuffer& out) const override
    {
        KV_DyAdicOp::WriteSource(out);
        right_.WriteSource(out);
    }

private:
    KV_Expr& right_;
};

/// By how many values the node changes the depth of the stack.
int DepthChange(StackEffect effect)
{
    if (effect == StackEffect::Push) return 1;
    return effect == StackEffect::Combine || effect == StackEffect::Join ? -1 : 0;
}

bool IsOneOperand(std::span<const PostfixNode> list)
{
    int depth = 0;
    for (const PostfixNode& item : list)
        if ((depth += DepthChange(item.effect)) < 1) return false;
    return depth == 1;
}

Formula FormulaOfList(KV_Parse& parser, std::span<const PostfixNode> list)
{
    std::vector<Formula> stack;
    for (const PostfixNode& item : list) {
        if (item.effect == StackEffect::Push)
            stack.push_back(item.node->GetFormula(parser));
        else
            static_cast<KV_AdicOp*>(item.node)->ApplyToFormulas(parser, stack);
        if (!stack.back()) return {};
    }
    return stack.back();
}

/// Whether appending to `target` cannot change the value of `part`, and reading `part` cannot change `target`: the
/// Variants that it reads are added to `watched`, since they can be read without running code while they hold no
/// object.
bool IsIndependentOf(KV_Expr& part, const KV_Var& target, std::vector<KV_Var*>& watched)
{
    const auto mayBeAlias = [](const KV_Var& one, const KV_Var& other) {
        return one.GetStorageKind() == StorageKind::ByRef &&
               (other.GetStorageKind() == StorageKind::ByRef || !LivesInFrame(other.Scope()));
    };
    return ReadsOnlyValues(part, [&](const KV_Var& variable) {
        if (&variable == &target) return false;
        if (MayRunCodeWhenRead(variable.GetTypeMask()) && IsReachableFromOtherCode(target)) {
            // Only a lone Variant can be checked cheaply as the assignment runs.
            if (!variable.GetTypeMask().IsVariant() || variable.GetTypeMask().IsArray()) return false;
            watched.push_back(const_cast<KV_Var*>(&variable));
        }
        return !variable.GetTypeMask().CanHoldText() || !(mayBeAlias(variable, target) || mayBeAlias(target, variable));
    });
}

class KV_OpsVtExpr final : public KV_VtExpr {
public:
    KV_OpsVtExpr(std::span<const PostfixNode> list, TypeMask type, const Formula& formula)
        : KV_VtExpr(type), list_(list), formula_(formula)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        return formula_ && formula_.Push(code) ? Done(code) : RunSteps(*this, code);
    }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        for (size_t next = entry.stage; next < list_.size();) {
            if (list_[next++].node->Execute(code)) continue;
            entry.stage = next < list_.size() ? next : RunEntry::kFinished;
            return false;
        }
        return true;
    }

    bool MayChange(const KV_Var& variable) override { return NodeMayChange(variable) || ObjectMayChange(variable); }
    Formula GetFormula(KV_Parse&) override { return formula_; }
    /// Operators on numbers and texts, whose operands push at once; not AndAlso or OrElse, nor what reads an object
    /// through its default member.
    bool PushesAtOnce() override
    {
        return std::ranges::all_of(list_, [](const PostfixNode& item) {
            if (item.effect != StackEffect::Push)
                return item.node->GetToken() != Token::AndAlso && item.node->GetToken() != Token::OrElse;
            return item.node->PushesAtOnce() && !MayRunCodeWhenRead(item.node->GetTypeMask());
        });
    }
    RegValue EmitReg(RegBuilder& builder) override
    {
        // The right side of AndAlso or OrElse is declared untyped, and so is their result, but both compute in the
        // types of their operands.
        const Token last = list_.back().node->GetToken();
        const bool ofAnyType = builder.TakeAnyType() || last == Token::AndAlso || last == Token::OrElse;
        const std::vector<bool> widens = WidenedResults(builder.TakeWideTarget(*this));
        std::vector<RegValue> stack;
        // What the last node takes on top.
        RegType lastOperand = RegType::None;
        for (size_t i = 0; i < list_.size(); ++i) {
            const PostfixNode& item = list_[i];
            if (!stack.empty()) lastOperand = stack.back().type;
            if (item.effect == StackEffect::Push) {
                stack.push_back(builder.WideValue(*item.node, widens[i]));
                if (!stack.back()) return {};
            } else if (stack.empty() || !static_cast<KV_AdicOp*>(item.node)->ApplyToRegs(builder, stack, widens[i])) {
                return {};
            }
        }
        if (stack.size() != 1) return {};
        // Only a store that converts as the nodes' store does takes a widened number.
        if (stack.back().wideBits) return stack.back();
        // A comparison that the register code makes is of typed numbers or characters, which give the nodes a
        // Boolean too, whatever the static type says; so does Not, And, Or or Xor of such Booleans.
        // Nor can Not, And, Or or Xor overflow, or a minus of a Boolean, so the Integer that they make of Integers and
        // Booleans is the nodes' Integer too.
        const PostfixNode& lastItem = list_.back();
        const auto* lastOperator =
            lastItem.effect != StackEffect::Push ? static_cast<const KV_AdicOp*>(lastItem.node) : nullptr;
        const bool compares = lastOperator && lastOperator->GivesBoolean() && stack.back().type == RegType::Bool;
        const bool bitwise = lastOperator && stack.back().type == RegType::Integer &&
                             (lastOperator->IsBitwise() || (lastOperator->IsMinus() && lastOperand == RegType::Bool));
        const bool converts = lastOperator && lastOperator->ConvertsToWhole() &&
                              (stack.back().type == RegType::Integer || stack.back().type == RegType::Byte);
        // Integers that nothing in the statement has given back (`k + b(i)` over Integers and Bytes) sum as Integers
        // in the nodes too; where the sum overflows, the statement goes to its node, which widens what it would.
        const bool integers =
            stack.back().type == RegType::Integer && builder.MayHandOver() && NormalizeTypeMask(type_) == KV_ANYNUM;
        const bool typedInteger = stack.back().integerOfCall;
        return ofAnyType || compares || bitwise || converts || integers || typedInteger
                   ? stack.back()
                   : OfStaticType(stack.back(), type_);
    }
    KV_Var* FirstJoined() override;
    KV_Instr* MakeAssignInstr(const QuickAssignment& assignment) override
    {
        std::vector<KV_Var*> watched;
        bool joinsAside = false;
        ExprList parts = PartsToAppend(assignment, watched, joinsAside);
        if (KV_Expr* tail = parts.empty() ? TailToAppend(assignment, joinsAside) : nullptr) parts = {tail};
        if (parts.empty()) return KV_Expr::MakeAssignInstr(assignment);
        return MakeQuickAppend(assignment, parts, watched, joinsAside);
    }

    void WriteSource(TextBuffer& out) const override;

private:
    /// For each node, whether what it leaves may be widened into a Double: it widens, or is an operand that may be a
    /// list that widens, and where its value goes a widened number computes as the nodes compute, up to the list's
    /// end, where `intoWhole` says that a store into a Long, an Integer or a Double takes it.
    std::vector<bool> WidenedResults(bool intoWhole) const;
    /// Whether a node may change `variable` as it runs, such as a call.
    bool NodeMayChange(const KV_Var& variable) const
    {
        return std::ranges::any_of(list_, [&](const PostfixNode& item) { return item.node->MayChange(variable); });
    }
    /// Whether an operator may read an object that an operand pushes, through a default member that changes `variable`.
    bool ObjectMayChange(const KV_Var& variable) const
    {
        return IsReachableFromOtherCode(variable) && std::ranges::any_of(list_, [](const PostfixNode& item) {
                   return item.effect == StackEffect::Push && MayRunCodeWhenRead(item.node->GetTypeMask());
               });
    }
    /// `joinsAside` is set where the default member of an object among the parts may change the target.
    ExprList PartsToAppend(const QuickAssignment& assignment, std::vector<KV_Var*>& watched, bool& joinsAside) const;
    KV_Expr* TailToAppend(const QuickAssignment& assignment, bool& joinsAside);
    ExprList JoinedOperands() const;

    std::span<const PostfixNode> list_;
    Formula formula_;
};

std::vector<bool> KV_OpsVtExpr::WidenedResults(bool intoWhole) const
{
    const size_t count = list_.size();
    const auto widening = [&](size_t at) {
        return list_[at].effect == StackEffect::Push ? Widening::None
                                                     : static_cast<const KV_AdicOp*>(list_[at].node)->WidensAs();
    };
    // The node that takes each one's value, or `count` for the list's end.
    std::vector<size_t> taker(count, count);
    std::vector<size_t> stack;
    for (size_t at = 0; at < count; ++at) {
        const int operands = list_[at].effect == StackEffect::Push ? 0 : 1 - DepthChange(list_[at].effect);
        for (int k = 0; k < operands && !stack.empty(); ++k) {
            taker[stack.back()] = at;
            stack.pop_back();
        }
        stack.push_back(at);
    }
    std::vector<bool> widens(count, false);
    for (size_t at = count; at-- > 0;) {
        // An operand may be a list in parentheses, which widens as this one does.
        if (widening(at) != Widening::Makes && list_[at].effect != StackEffect::Push) continue;
        const size_t next = taker[at];
        widens[at] = next == count ? intoWhole : widening(next) == Widening::Takes || widens[next];
    }
    return widens;
}

/// The operands of `a & b & c`; none for any other list.
ExprList KV_OpsVtExpr::JoinedOperands() const
{
    ExprList operands{list_.front().node};
    for (size_t i = 1; i < list_.size(); i += 2) {
        if (list_[i].effect != StackEffect::Push || list_[i + 1].effect != StackEffect::Join) return {};
        operands.push_back(list_[i].node);
    }
    return operands;
}

KV_Var* KV_OpsVtExpr::FirstJoined()
{
    // Every operator that takes what the front has made so far joins.
    int depth = 1;
    for (size_t i = 1; i < list_.size(); ++i)
        if ((depth += DepthChange(list_[i].effect)) <= 1 && list_[i].effect != StackEffect::Join) return nullptr;
    KV_Expr& front = *list_.front().node;
    if (KV_Var* variable = front.GetVar(true)) return variable;
    return front.FirstJoined();
}

/// What the assignment appends to its target, when that is all it does; otherwise nothing.
ExprList KV_OpsVtExpr::PartsToAppend(const QuickAssignment& assignment, std::vector<KV_Var*>& watched,
                                     bool& joinsAside) const
{
    const KV_Var& target = assignment.target;
    if (target.GetTypeMask() != KV_STR || list_.back().effect != StackEffect::Join) return {};

    ExprList parts = JoinedOperands();
    if (IsLet(assignment.kind)) {
        if (list_.front().node->GetVar(true) != &target) return {};
        // One part is evaluated before the target changes, so it may be anything; but the default member of an object
        // that gives its text may change the target as it is appended.
        if (const auto tail = list_.subspan(1, list_.size() - 2); IsOneOperand(tail)) {
            KV_Expr* part = MakePostfixExpr(assignment.parsing.Parser(), tail, KV_VARIANT);
            KV_Var* variable = part->GetVar(true);
            const TypeMask type = variable ? variable->GetTypeMask() : TypeMask();
            if (type.IsVariant() && !type.IsArray() && IsReachableFromOtherCode(target))
                watched.push_back(variable);
            else
                joinsAside = !NodeMayChange(target) && ObjectMayChange(target);
            return {part};
        }
        if (!parts.empty()) parts.erase(parts.begin());
    } else if (assignment.kind != AssignKind::Concat && assignment.kind != AssignKind::Add) {
        return {};
    }
    for (KV_Expr* part : parts)
        if (!IsIndependentOf(*part, target, watched)) return {};
    return parts;
}

/// For `s = s & a & b`, the expression `"" & a & b`, so that only the new text is copied. Null for other assignments.
KV_Expr* KV_OpsVtExpr::TailToAppend(const QuickAssignment& assignment, bool& joinsAside)
{
    KV_Parse& parser = assignment.parsing.Parser();
    const KV_Var& target = assignment.target;
    const bool isVariant = target.GetTypeMask() == KV_VARIANT && !parser.IsNet();
    if (!isVariant && target.GetTypeMask() != KV_STR) return nullptr;
    if (!IsLet(assignment.kind) || list_.front().node->GetVar(true) != &target || NodeMayChange(target)) return nullptr;
    // The default member of an object among the parts may change a String, which then keeps the text that it had.
    joinsAside = ObjectMayChange(target);
    if (joinsAside && isVariant) return nullptr;

    // Nulls alone give Null, which only a Variant would keep.
    bool yieldsText = !isVariant;
    int depth = 1;
    for (size_t i = 1; i < list_.size(); ++i) {
        if ((depth += DepthChange(list_[i].effect)) > 1) continue;
        if (list_[i].effect != StackEffect::Join) return nullptr;
        yieldsText =
            yieldsText || (list_[i - 1].effect == StackEffect::Push && list_[i - 1].node->GetTypeMask() == KV_STR);
    }
    if (!yieldsText) return nullptr;

    std::vector<PostfixNode> tail(list_.begin(), list_.end());
    tail.front().node = MakeStringOperand(parser, {});
    return MakePostfixExpr(parser, tail, KV_STR);
}

void KV_OpsVtExpr::WriteSource(TextBuffer& out) const
{
    // Each value on the simulated stack is a run of nodes in source order, linked through `next`.
    struct Run {
        size_t first;
        size_t last;
    };
    std::vector<size_t> next(list_.size());
    std::vector<Run> runs;
    const auto append = [&](Run& run, Run tail) {
        next[run.last] = tail.first;
        run.last = tail.last;
    };
    for (size_t i = 0; i < list_.size(); ++i) {
        Run run{i, i};
        if (list_[i].effect == StackEffect::Push) {
            runs.push_back(run);
        } else if (list_[i].effect == StackEffect::Extend) {
            append(runs.back(), run);
        } else {
            append(run, runs.back());
            runs.pop_back();
            if (list_[i].effect == StackEffect::Rewrite)
                runs.push_back(run);
            else
                append(runs.back(), run);
        }
    }
    for (size_t at = runs.back().first, left = list_.size(); left > 0; at = next[at], --left)
        list_[at].node->WriteSource(out);
}

} // namespace

TypeMask PrefixOperator::ResultType() const
{
    if (form == MonadicForm::Plain) return NormalizeTypeMask(descriptor->resultType);
    return form == MonadicForm::Dollar ? KV_STR : KV_VARIANT;
}

void PrefixOperator::Write(TextBuffer& out) const
{
    out.Append(GetTokenText(descriptor->token));
    if (form == MonadicForm::Dollar) out.Append(L"$");
    if (descriptor->number == KV_OPNUM_NOT) out.Append(L" ");
}

PostfixNode MakeMonadicOp(KV_Parse& parser, PrefixOperator op)
{
    return {MakeNode<KV_MonAdicOp>(parser, op), StackEffect::Rewrite};
}

PostfixNode MakeDyadicOp(KV_Parse& parser, const DyadicDescriptor& op)
{
    return {MakeNode<KV_DyAdicOp>(parser, op), op.number == KV_OPNUM_CAT ? StackEffect::Join : StackEffect::Combine};
}

PostfixNode MakeShortcircuitOp(KV_Parse& parser, const DyadicDescriptor& op, KV_Expr& right)
{
    return {MakeNode<KV_ShortcircuitOp>(parser, op, right), StackEffect::Extend};
}

KV_Expr* MakePostfixExpr(KV_Parse& parser, std::span<const PostfixNode> list, TypeMask type)
{
    if (list.size() == 1) return list.front().node;
    return MakeNode<KV_OpsVtExpr>(parser, parser.Pool().CopyArray(list), type, FormulaOfList(parser, list));
}

} // namespace kvb
