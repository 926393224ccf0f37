// Calls of procedures, delegates and the members of type libraries. A call pushes the slot for its result, then the
// arguments; an assigned value lies where the slot would.
#include "engine/compiler/calls/call_nodes.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/calls/call_steps.h"
#include "engine/compiler/calls/function_operand.h"
#include "engine/compiler/nodes/instances.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/late_binding/invoke.h"
#include "engine/interop/module_objects/module_object.h"

namespace kvb {
namespace {

void CheckAccess(KV_Block& block, const KV_Macro* user)
{
    const KV_UserBlock* procedure = block.AsUserBlock();
    if (!procedure || !user || &procedure->Macro() == user) return;
    const bool foreign = &procedure->Macro().Project() != &user->Project();
    if (!block.IsPublic() || (foreign && block.GetAccess() == Access::Friend)) RaiseError(Error::PropertyNotAccessible);
}

/// What lets a typed number pass as an argument without asking the procedure.
struct NumberParameter {
    static constexpr VARTYPE kNoNumber = VT_ILLEGAL;

    VARTYPE type;
    bool byValue;
};

std::span<const NumberParameter> DescribeParameters(NodePool& pool, const KV_Block& block, int count)
{
    std::vector<NumberParameter> parameters;
    for (int position = 0; position < count; ++position) {
        const TypeMask type = NormalizeTypeMask(block.GetArgType(position));
        const bool isNumber = type.IsNumber() && type != KV_ANYNUM;
        parameters.push_back(
            {isNumber ? TypeMaskToVarType(type) : NumberParameter::kNoNumber, !block.IsArgByRef(position)});
    }
    return pool.CopyArray<NumberParameter>(parameters);
}

class KV_NFunctionFactorOp : public KV_FunctionFactorOp {
public:
    KV_NFunctionFactorOp(KV_Parse& parser, KV_Block& block, const ExprList& arguments, AssignKind use)
        : KV_FunctionFactorOp(block, MakeChildren(parser.Pool(), arguments), use, block.GetTypeMask()),
          user_(parser.GetParsing() ? &parser.GetParsing()->Macro() : nullptr), procedure_(block.AsUserBlock()),
          hasResult_(block.HasResult()), parameters_(DescribeParameters(parser.Pool(), block, arguments.size()))
    {
        CheckAccess(block, user_);
    }

    void SetUseContext(AssignKind use) final
    {
        use_ = use;
        if (use == AssignKind::Call && block_->IsPropertySetter()) RaiseError(Error::InvalidInstruction);
        if (!IsStore(use) || use == AssignKind::CallOrLet) return;

        if (KV_Block* setter = FindSetter(*block_, use)) {
            CheckAccess(*setter, user_);
            getter_ = block_->FindVariant(ProcKind::Get);
            block_ = setter;
            procedure_ = setter->AsUserBlock();
            hasResult_ = false;
        } else if (!resultType_.IsObject()) {
            RaiseError(Error::TypeMismatch);
        }
    }

protected:
    /// Whether the value goes to a Let or Set procedure, and not to the default member of a result.
    bool CallsSetter() const { return IsStore(use_) && !hasResult_; }
    bool ReadsFirst() const { return IsCompound(use_) && !hasResult_; }

    /// Pushes the slot for the result, or prepares the value to be assigned. False after raising.
    bool BeginCall(CodeUnit& code) const
    {
        if (hasResult_) {
            PushResultSlot(code);
        } else if (ReadsFirst()) {
            if (!getter_) return Fail(Error::TypeMismatch);
            PrepareCompoundSource(code, getter_->GetTypeMask(), use_);
        } else if (CallsSetter()) {
            FitToParameter(code, *block_, block_->GetArgCount() - 1);
        }
        return !code.StopRequested();
    }

    void FitArgument(CodeUnit& code, int position) const
    {
        KV_Value& value = code.TopValue();
        const NumberParameter parameter = parameters_[position];
        if (value.NumberType() != parameter.type || !(parameter.byValue || !value.IsConstantValue()))
            FitToParameter(code, *block_, position);
    }

    /// What follows the arguments. The procedure takes `count` operands besides its slot or its value.
    bool StepCall(CodeUnit& code, RunEntry& entry, int count) const
    {
        if (entry.stage >= RunEntry::kStart) {
            entry.stage = kReading;
            if (ReadsFirst()) {
                PushGetterOperands(code, *getter_, count);
                if (!getter_->Execute(code)) return false;
            }
        }
        if (entry.stage == kReading) {
            if (ReadsFirst()) CombineIntoSource(code, count, use_);
            entry.stage = hasResult_ && use_ != AssignKind::Read ? kCalling : RunEntry::kFinished;
            if (code.StopRequested() || !Call(code) || code.HasPending()) return false;
        }
        return FinishWith(code, entry, [&] { UseResult(code); });
    }

    static constexpr int32_t kCalling = -2;
    static constexpr int32_t kReading = -3;

    void PushResultSlot(CodeUnit& code) const
    {
        if (resultNumberType_ == VT_I4)
            code.NewTempInt32(0);
        else if (resultNumberType_ == VT_R8)
            code.NewTempDouble(0);
        else
            code.NewTempDefault(resultType_);
    }

    /// A procedure of a module runs at once, unless something unusual makes it wait on the run stack.
    bool Call(CodeUnit& code) const { return procedure_ ? RunUserBlock(code, *procedure_) : block_->Execute(code); }

    const KV_Macro* user_;
    /// The block, when it is a procedure of a module.
    KV_UserBlock* procedure_;
    /// That of the result, when it is a plain number.
    VARTYPE resultNumberType_ = NumberTypeOf(resultType_);
    bool hasResult_;

private:
    void UseResult(CodeUnit& code) const
    {
        if (use_ == AssignKind::Call) return code.PopValue();
        if (code.IsNetDialect()) return RaiseError(Error::InvalidInstruction);
        const ComPtr<IDispatch> object = code.PopAsDispatchQI();
        LateBoundInvoke(code, object.Get(), DISPID_VALUE, 0, {}, use_, nullptr);
    }

    KV_Block* getter_ = nullptr;
    std::span<const NumberParameter> parameters_;
};

/// A procedure of a module, or one that a Declare statement names.
class KV_OtherNFunctionFactorOp final : public KV_NFunctionFactorOp {
public:
    using KV_NFunctionFactorOp::KV_NFunctionFactorOp;

    bool CallsProcedure() const override { return procedure_ != nullptr; }

    RegValue EmitReg(RegBuilder& builder) override
    {
        if (use_ != AssignKind::Read || !hasResult_) return {};
        const RegType type = ResultRegType();
        if (type == RegType::None) return {};
        if (!procedure_)
            return IsDeclared() && type != RegType::Variant ? builder.CallDeclared(*block_, arguments_.Items(), type)
                                                            : RegValue{};
        return builder.Call(*procedure_, arguments_.Items(), type);
    }
    /// A Sub, or a Function whose typed result the statement drops, as the nodes pop it.
    bool EmitRegEffect(RegBuilder& builder) override
    {
        if ((!procedure_ && !IsDeclared()) || use_ != AssignKind::Call) return false;
        const RegType type = hasResult_ ? ResultRegType() : RegType::None;
        if (hasResult_ && (type == RegType::None || type == RegType::Variant || type == RegType::HandedText))
            return false;
        if (!procedure_) return static_cast<bool>(builder.CallDeclared(*block_, arguments_.Items(), type));
        return static_cast<bool>(builder.Call(*procedure_, arguments_.Items(), type));
    }
    bool EmitRegStore(RegBuilder& builder, KV_Expr& value) override
    {
        if (!procedure_ || !IsLet(use_) || hasResult_) return false;
        return builder.LetProperty(*procedure_, arguments_.Items(), value);
    }
    /// A Function that gives an array, into an array variable.
    bool EmitRegArrayInto(RegBuilder& builder, const KV_Var& target) override
    {
        if (!procedure_ || use_ != AssignKind::Read || !hasResult_) return false;
        return builder.CallIntoArray(*procedure_, arguments_.Items(), resultType_, target);
    }

    bool Execute(CodeUnit& code) override { return BeginCall(code) && RunSteps(*this, code); }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        return RunArguments(arguments_.Items(), code, entry, [&](int position) { FitArgument(code, position); }) &&
               StepCall(code, entry, arguments_.Count());
    }

private:
    bool IsDeclared() const { return block_->GetToken() == Token::Declare; }
    /// The register that the result comes back in; None for a type that the register code does not take.
    RegType ResultRegType() const
    {
        // A String comes back as the BSTR that the call hands over.
        if (NormalizeTypeMask(resultType_) == KV_STR && !resultType_.IsNet()) return RegType::HandedText;
        // An Enum's result is the Long it holds.
        const VARTYPE number = NumberTypeOf(NormalizeTypeMask(resultType_));
        return number == VT_I4                                ? RegType::Long
               : number == VT_R8                              ? RegType::Double
               : number == VT_BOOL                            ? RegType::Bool
               : number == VT_I2                              ? RegType::Integer
               : number == VT_CY                              ? RegType::Currency
               : NormalizeTypeMask(resultType_) == KV_VARIANT ? RegType::Variant
                                                              : RegType::None;
    }
};

/// A member of the object on top of the stack, which moves up to lie between the slot and the arguments.
class KV_ExtNFunctionFactorOp final : public KV_NFunctionFactorOp {
public:
    using KV_NFunctionFactorOp::KV_NFunctionFactorOp;

    bool Execute(CodeUnit& code) override
    {
        KV_Value& holder = code.TopValue();
        const bool isVariable = holder.IsObjectVar();
        const TypeMask type = holder.GetTypeMask();
        ComPtr<IDispatch> object = code.PopAsDispatchQI();
        if (code.StopRequested()) return false;
        if (!object) return Fail(Error::ObjectIsNothing);
        if (!BeginCall(code)) return false;

        // A variable remembers whether its object may be called directly.
        if (isVariable && type.IsObject())
            code.PushValue(holder);
        else
            code.NewTempObject(std::move(object), type.IsObject() ? type : KV_OBJECT);
        return RunSteps(*this, code);
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        const auto fit = [&](int position) {
            FitArgument(code, position);
            if (code.TopValue().GetTypeMask().IsFixedString()) code.ConvertTop(KV_STR, true);
        };
        return RunArguments(arguments_.Items(), code, entry, fit) && StepCall(code, entry, arguments_.Count() + 1);
    }
};

/// The delegate lies below the slot for the result.
class KV_DelegateNFunctionFactorOp final : public KV_NFunctionFactorOp {
public:
    using KV_NFunctionFactorOp::KV_NFunctionFactorOp;

    bool Execute(CodeUnit& code) override { return BeginCall(code) && RunSteps(*this, code); }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (!RunArguments(arguments_.Items(), code, entry, [&](int position) { FitArgument(code, position); }))
            return false;
        if (entry.stage >= RunEntry::kStart) {
            entry.stage = kCalling;
            if (!Invoke(code)) return false;
        }
        return FinishWith(code, entry, [&] { RemoveDelegate(code); });
    }

private:
    bool Invoke(CodeUnit& code) const
    {
        const int count = arguments_.Count();
        const ComPtr<IDispatch> delegate = code.Values().FromTop(count + hasResult_).GetDispatchQI();
        if (!delegate) return Fail(Error::ObjectIsNothing);

        KV_Macroobject* instance = nullptr;
        KV_UserBlock* target = DelegateTargetFromDispatch(code, delegate.Get(), instance);
        if (target) {
            // The procedure would take other values off the stack than were pushed.
            if (target->GetArgCount() != count || target->HasResult() != hasResult_) return Fail(Error::TypeMismatch);
            return RunInInstance(code, instance, *target, delegate);
        }

        const DISPID member = FindDispatchId(delegate.Get(), L"Invoke");
        if (member == DISPID_UNKNOWN) return Fail(Error::AutomationNoSuchMember);
        Variant result;
        const AssignKind use = hasResult_ ? AssignKind::Read : AssignKind::Call;
        if (LateBoundInvoke(code, delegate.Get(), member, count, {}, use, &result) && hasResult_)
            VariantToValue(result, code.TopValue());
        return Done(code);
    }

    void RemoveDelegate(CodeUnit& code) const
    {
        if (!hasResult_ || use_ == AssignKind::Call) return code.PopValues(1 + hasResult_);
        Variant result = VariantCopyByValue(code.PopAsVariant());
        code.PopValue();
        code.NewTempUntyped(std::move(result));
    }
};

} // namespace

WideText KV_FunctionFactorOp::GetName() const { return block_->GetName(); }

TypeMask KV_FunctionFactorOp::GetValueTypeMask(bool lateBoundOnly) const
{
    if (lateBoundOnly) {
        const KV_Block* set = block_->FindVariant(ProcKind::Set);
        return set ? set->GetPropertyTypeMask() : block_->GetPropertyTypeMask().GetValueType(true);
    }
    if (const KV_Block* let = block_->FindVariant(ProcKind::Let)) return let->GetPropertyTypeMask();
    if (SelectedDialect() == Dialect::Net) return {};
    return block_->GetProcKind() == ProcKind::Set ? block_->GetPropertyTypeMask() : resultType_.GetValueType();
}

bool KV_FunctionFactorOp::MayChange(const KV_Var& variable)
{
    // Other code reaches a local only as an argument. Eval runs in the frame itself.
    const Token builtin = block_->GetCallForm() == CallForm::NotBuiltin ? Token::no : block_->GetToken();
    const bool isLocal = variable.GetSlotAccess() == SlotAccess::FrameValue;
    if (builtin == Token::Eval || (!isLocal && !block_->IsConstantFoldable())) return true;
    const bool readsOnly = builtin != Token::no && builtin != Token::CallByName;
    for (KV_Expr* argument : arguments_) {
        if (!argument) continue;
        if (argument->MayChange(variable) || (!readsOnly && argument->GetVar(true) == &variable)) return true;
        // A built-in reads an object through its default member.
        if (!isLocal && MayRunCodeWhenRead(argument->GetTypeMask())) return true;
    }
    return false;
}

void KV_FunctionFactorOp::WriteSource(TextBuffer& out) const
{
    // A built-in without its "$" yields a Variant, and must be written so again.
    if (resultType_ == KV_VARIANT)
        out.Append(GetName());
    else
        block_->WriteNameWithSuffix(out);

    const bool parenthesized = use_ != AssignKind::Call;
    if (block_->GetCallForm() == CallForm::OneArgumentBuiltin) {
        if (!arguments_.IsEmpty()) block_->WriteCallArgs(out, arguments_.First(), parenthesized);
    } else {
        block_->WriteArgList(out, arguments_.Items(), parenthesized);
    }
}

KV_FactorOp* CreateCallFactorOp(KV_Parse& parser, KV_Block& block, const ExprList& arguments, AssignKind use)
{
    if (block.GetCallForm() != CallForm::NotBuiltin) return MakeBuiltinCall(parser, block, arguments, use, false);
    if (block.IsExternal()) return MakeNode<KV_ExtNFunctionFactorOp>(parser, parser, block, arguments, use);
    if (block.IsDelegate()) return MakeNode<KV_DelegateNFunctionFactorOp>(parser, parser, block, arguments, use);
    return MakeNode<KV_OtherNFunctionFactorOp>(parser, parser, block, arguments, use);
}

KV_FactorOp* CreateVariantBuiltinCallFactorOp(KV_Parse& parser, KV_Block& block, const ExprList& arguments)
{
    return MakeBuiltinCall(parser, block, arguments, AssignKind::Read, true);
}

} // namespace kvb
