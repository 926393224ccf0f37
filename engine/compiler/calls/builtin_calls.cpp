// Calls of built-ins. Those that take one argument at most need no frame, and neither do those without effects.
#include "engine/compiler/calls/function_operand.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/values/number_types.h"
#include "engine/declarations/frames/value_of.h"
#include "engine/runtime/calls/builtin_block.h"

#include <algorithm>

namespace kvb {
namespace {

class BuiltinOperand : public KV_FunctionFactorOp {
public:
    BuiltinOperand(KV_Block& block, ExprChildren arguments, AssignKind use, TypeMask resultType)
        : KV_FunctionFactorOp(block, arguments, use, resultType)
    {
    }

    bool ReadsOnly(FunctionRef<bool(const KV_Var&)> mayRead) final
    {
        const auto readsOnly = [&](KV_Expr* argument) { return !argument || ReadsOnlyValues(*argument, mayRead); };
        return IsValueUsed() && Builtin().IsConstantFoldable() && std::ranges::all_of(arguments_, readsOnly);
    }
    /// A built-in without effects never waits, nor do the addresses of values, which take one argument.
    bool PushesAtOnce() override
    {
        const Token function = Builtin().GetToken();
        const bool address = function == Token::StrPtr || function == Token::VarPtr || function == Token::ObjPtr;
        if (!IsValueUsed() || !(Builtin().IsConstantFoldable() || address)) return false;
        return std::ranges::all_of(arguments_, [](KV_Expr* argument) { return !argument || argument->PushesAtOnce(); });
    }

    void SetUseContext(AssignKind use) final
    {
        if (IsStore(use) && use != AssignKind::CallOrLet) return RaiseError(Error::TypeMismatch);
        use_ = use;
    }

    /// `Mid$(text, start, 1)` of a String variable as a character; InStr, Mid$, Left$, Right$, String$, StrComp,
    /// Replace and IIf of texts; Format of numbers; LBound and UBound of arrays of numbers.
    RegValue EmitReg(RegBuilder& builder) final
    {
        const Token function = Builtin().GetToken();
        if (!IsValueUsed()) return {};
        if (function == Token::InStr) return EmitFind(builder);
        if (function == Token::LBound || function == Token::UBound)
            return EmitBound(builder, function == Token::UBound);
        if (function == Token::String) return EmitRepeat(builder);
        if (function == Token::StrComp) return EmitCompare(builder);
        if (function == Token::Format) return EmitFormat(builder);
        if (function == Token::IIf) return EmitChoice(builder);
        if (function == Token::Join) {
            const int count = CountGiven();
            KV_Var* array = count >= 1 ? arguments_[0]->GetVar(true) : nullptr;
            if (!array || count > 2) return {};
            const RegValue delimiter = count == 2 ? builder.Value(*arguments_[1]) : RegValue{};
            if (count == 2 && !delimiter) return {};
            return builder.JoinTexts(*array, delimiter);
        }
        if (function == Token::Replace) {
            const int count = CountGiven();
            if (count < 3 || count > 5) return {};
            const RegValue text = builder.Value(*arguments_[0]);
            const RegValue sought = text ? builder.Value(*arguments_[1]) : RegValue{};
            const RegValue replacement = sought ? builder.Value(*arguments_[2]) : RegValue{};
            const RegValue start = replacement && count >= 4 ? builder.Value(*arguments_[3]) : RegValue{};
            const RegValue limit = replacement && count == 5 ? builder.Value(*arguments_[4]) : RegValue{};
            if (!replacement || (count >= 4 && !start) || (count == 5 && !limit)) return {};
            return builder.ReplaceText(text, sought, replacement, start, limit);
        }
        if (function != Token::Mid && function != Token::Left && function != Token::Right) return {};
        if (function == Token::Mid && resultType_ == KV_STR && arguments_.Count() == 3) {
            KV_Var* text = arguments_[0] ? arguments_[0]->GetVar(true) : nullptr;
            // A constant's text is cut as any other text is.
            if (text && text->GetStorageKind() == StorageKind::Constant) text = nullptr;
            KV_Value* length = arguments_[2] ? arguments_[2]->GetConstValue() : nullptr;
            const VARTYPE lengthType = length ? length->NumberType() : VARTYPE{VT_EMPTY};
            const bool one = (lengthType == VT_I4 || lengthType == VT_I2) && length->GetInt32() == 1;
            if (text && one && arguments_[1]) return builder.CharOfText(*text, builder.Value(*arguments_[1]));
        }
        const int count = CountGiven();
        if (count < 2 || count > (function == Token::Mid ? 3 : 2)) return {};
        const RegValue text = builder.Value(*arguments_[0]);
        const RegValue second = builder.Value(*arguments_[1]);
        if (function != Token::Mid) return builder.CutText(function, text, {}, second);
        // A length that the register code cannot hold, such as a constant beyond a Long, is not a length left out.
        const RegValue length = count == 3 ? builder.Value(*arguments_[2]) : RegValue{};
        if (count == 3 && !length) return {};
        return builder.CutText(function, text, second, length);
    }

protected:
    /// The number of arguments given from the first on; -1 when one is left out before another.
    int CountGiven() const
    {
        int count = 0;
        while (count < arguments_.Count() && arguments_[count]) ++count;
        for (int i = count; i < arguments_.Count(); ++i)
            if (arguments_[i]) return -1;
        return count;
    }

    /// LBound or UBound of an array variable, of its first dimension.
    RegValue EmitBound(RegBuilder& builder, bool upper)
    {
        const int count = CountGiven();
        if (count < 1 || count > 2) return {};
        KV_Var* array = arguments_[0]->GetVar(true);
        if (count == 2) {
            KV_Value* dimension = arguments_[1]->GetConstValue();
            const VARTYPE type = dimension ? dimension->NumberType() : VARTYPE{VT_EMPTY};
            if ((type != VT_I4 && type != VT_I2) || dimension->GetInt32() != 1) return {};
        }
        return array ? builder.ArrayBound(*array, upper) : RegValue{};
    }

    RegValue EmitFind(RegBuilder& builder)
    {
        const int count = CountGiven();
        if (count != 2 && count != 3) return {};
        const RegValue start = count == 3 ? builder.Value(*arguments_[0]) : RegValue{};
        if (count == 3 && !start) return {};
        const RegValue text = builder.Value(*arguments_[count - 2]);
        return builder.FindText(start, text, builder.Value(*arguments_[count - 1]));
    }

    /// Format of a number by a constant format, given without the calendar's arguments.
    RegValue EmitFormat(RegBuilder& builder)
    {
        if (CountGiven() != 2) return {};
        KV_Value* format = arguments_[1]->GetConstValue();
        const std::optional<std::string_view> text = format ? format->PeekString() : std::nullopt;
        if (!text) return {};
        return builder.FormatText(builder.Value(*arguments_[0]), *text);
    }

    /// IIf of a condition and two texts, which the nodes compute all three of before they choose.
    RegValue EmitChoice(RegBuilder& builder)
    {
        if (CountGiven() != 3) return {};
        const RegValue condition = builder.Value(*arguments_[0]);
        const RegValue whenTrue = condition ? builder.Value(*arguments_[1]) : RegValue{};
        const RegValue whenFalse = whenTrue ? builder.Value(*arguments_[2]) : RegValue{};
        return whenFalse ? builder.ChooseText(condition, whenTrue, whenFalse) : RegValue{};
    }

    RegValue EmitRepeat(RegBuilder& builder)
    {
        if (CountGiven() != 2) return {};
        const RegValue count = builder.Value(*arguments_[0]);
        return count ? builder.RepeatText(count, builder.Value(*arguments_[1])) : RegValue{};
    }

    RegValue EmitCompare(RegBuilder& builder)
    {
        const int count = CountGiven();
        if (count != 2 && count != 3) return {};
        const RegValue left = builder.Value(*arguments_[0]);
        const RegValue right = left ? builder.Value(*arguments_[1]) : RegValue{};
        KV_Value* compare = count == 3 ? arguments_[2]->GetConstValue() : nullptr;
        return right ? builder.CompareStrings(left, right, compare, count == 3) : RegValue{};
    }

    const KV_BuiltinBlock& Builtin() const { return static_cast<const KV_BuiltinBlock&>(*block_); }
    bool IsValueUsed() const { return use_ == AssignKind::Read; }

    KV_Value& PushResultSlot(CodeUnit& code) const
    {
        if (resultType_ == KV_STR) return code.NewTempString({});
        return resultType_ == KV_VARIANT || resultType_.IsNone() ? code.NewTempUntyped()
                                                                 : code.NewTempDefault(resultType_);
    }

    /// For an argument that is not on the stack, or none.
    bool CallDirectly(CodeUnit& code, KV_Value* argument) const
    {
        Builtin().Descriptor().oneArgument(code, argument, PushResultSlot(code));
        if (!IsValueUsed()) code.PopValue();
        return Done(code);
    }
};

class KV_Builtin0FunctionFactorOp final : public BuiltinOperand {
public:
    using BuiltinOperand::BuiltinOperand;

    bool Execute(CodeUnit& code) override { return CallDirectly(code, nullptr); }
};

class KV_QuickBuiltin1FunctionFactorOp final : public BuiltinOperand {
public:
    using BuiltinOperand::BuiltinOperand;

    bool Execute(CodeUnit& code) override { return CallDirectly(code, &ValueOf(variable_, code)); }

private:
    KV_Var& variable_ = *arguments_.First()->GetVar(true);
};

class KV_Builtin1FunctionFactorOp final : public BuiltinOperand {
public:
    using BuiltinOperand::BuiltinOperand;

    bool Execute(CodeUnit& code) override
    {
        PushResultSlot(code);
        return RunSteps(*this, code);
    }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        return RunFirst(*arguments_.First(), code, entry) && FinishWith(code, entry, [&] {
                   Builtin().Descriptor().oneArgument(code, &code.TopValue(), code.Values().FromTop(1));
                   code.PopValues(IsValueUsed() ? 1 : 2);
               });
    }
};

class KV_BuiltinNFunctionFactorOp final : public BuiltinOperand {
public:
    using BuiltinOperand::BuiltinOperand;

    bool Execute(CodeUnit& code) override
    {
        if (!resultType_.IsNone()) PushResultSlot(code);
        return Builtin().StartCall(code, arguments_.Items(), IsValueUsed());
    }
    /// Its frame may wait.
    bool PushesAtOnce() override { return false; }
};

/// A built-in without effects never waits, so its arguments are evaluated in the node's own steps and the body is
/// called directly: a frame is made only for a built-in that may wait. An argument whose type already fits its position
/// is left as it is; any other is coerced just after it is evaluated, as the frame would.
class KV_QuickBuiltinNFunctionFactorOp final : public BuiltinOperand {
public:
    KV_QuickBuiltinNFunctionFactorOp(KV_Block& block, ExprChildren arguments, AssignKind use, TypeMask resultType)
        : BuiltinOperand(block, arguments, use, resultType)
    {
        for (int position = 0; position < arguments_.Count(); ++position)
            if (NeedsCoercion(position)) coerced_ |= 1u << position;
    }

    /// Whether the node can stand for a call of `block`.
    static bool Serves(const KV_Block& block, size_t argumentCount, AssignKind use)
    {
        return use == AssignKind::Read && block.IsConstantFoldable() && block.HasResult() &&
               argumentCount <= kMostCoerced && (argumentCount == 0 || block.GetArgKind(0) != ArgKind::ParamArray);
    }

    bool Execute(CodeUnit& code) override
    {
        PushResultSlot(code);
        return RunSteps(*this, code);
    }

    /// Two stages for each argument: an even one evaluates it, the odd one that follows coerces it.
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        const int32_t lastStage = 2 * arguments_.Count();
        while (entry.stage >= 0 && entry.stage < lastStage) {
            const int position = entry.stage / 2;
            const bool evaluates = entry.stage % 2 == 0;
            ++entry.stage;
            if (code.StopRequested()) return FinishWith(code, entry, [] {});
            if (!evaluates) {
                if (coerced_ & (1u << position)) Builtin().CoerceArgument(code, position);
            } else if (KV_Expr* argument = arguments_[position]) {
                if (!argument->Execute(code)) return false;
            } else {
                code.NewTempMissing();
            }
        }
        return FinishWith(code, entry, [&] {
            if (!code.StopRequested()) Builtin().InvokeBuiltin(code, arguments_.Count(), IsValueUsed());
        });
    }

private:
    /// As many as `coerced_` has bits.
    static constexpr size_t kMostCoerced = 32;

    /// False where the frame's coercion would leave the argument as it is: a number or a String of the position's
    /// own type, a left-out argument, or a position that takes any value as it is.
    bool NeedsCoercion(int position) const
    {
        const KV_Expr* argument = arguments_[position];
        const TypeMask wanted = Builtin().GetArgType(position);
        if (!argument || wanted.IsNone() || wanted.IsArray() || wanted == KV_FIXEDSTR) return false;
        const TypeMask type = argument->GetTypeMask();
        const bool fitsAsItIs = type == wanted && (type == KV_STR || NumberTypeOf(type) != VT_EMPTY);
        return !fitsAsItIs || Builtin().IsArgByRef(position);
    }

    /// Bit `position` is set for each argument that is coerced.
    uint32_t coerced_ = 0;
};

} // namespace

KV_FactorOp* MakeBuiltinCall(KV_Parse& parser, KV_Block& block, const ExprList& arguments, AssignKind use,
                             bool asVariant)
{
    const TypeMask type = asVariant ? KV_VARIANT : block.GetTypeMask();
    const ExprChildren children = MakeChildren(parser.Pool(), arguments);
    if (block.GetCallForm() == CallForm::GeneralBuiltin) {
        if (KV_QuickBuiltinNFunctionFactorOp::Serves(block, arguments.size(), use))
            return MakeNode<KV_QuickBuiltinNFunctionFactorOp>(parser, block, children, use, type);
        return MakeNode<KV_BuiltinNFunctionFactorOp>(parser, block, children, use, type);
    }
    if (arguments.empty() || !arguments.front())
        return MakeNode<KV_Builtin0FunctionFactorOp>(parser, block, ExprChildren(), use, type);
    if (arguments.front()->GetVar(true))
        return MakeNode<KV_QuickBuiltin1FunctionFactorOp>(parser, block, children, use, type);
    return MakeNode<KV_Builtin1FunctionFactorOp>(parser, block, children, use, type);
}

} // namespace kvb
