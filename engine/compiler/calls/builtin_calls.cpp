// Calls of built-ins. Those that take one argument at most need no frame.
#include "engine/compiler/calls/function_operand.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/parser.h"
#include "engine/declarations/frames/value_of.h"
#include "engine/runtime/calls/builtin_block.h"

namespace kvb {
namespace {

class BuiltinOperand : public KV_FunctionFactorOp {
public:
    BuiltinOperand(KV_Block& block, ExprChildren arguments, AssignKind use, TypeMask resultType)
        : KV_FunctionFactorOp(block, arguments, use, resultType)
    {
    }

    void SetUseContext(AssignKind use) final
    {
        if (IsStore(use) && use != AssignKind::CallOrLet) return RaiseError(Error::TypeMismatch);
        use_ = use;
    }

protected:
    const KV_BuiltinBlock& Builtin() const { return static_cast<const KV_BuiltinBlock&>(*block_); }
    bool IsValueUsed() const { return use_ == AssignKind::Read; }

    KV_Value& PushResultSlot(KV_CodeImp& code) const
    {
        return resultType_ == KV_VARIANT || resultType_.IsNone() ? code.NewTempUntyped()
                                                                 : code.NewTempDefault(resultType_);
    }

    /// For an argument that is not on the stack, or none.
    bool CallDirectly(KV_CodeImp& code, KV_Value* argument) const
    {
        Builtin().Descriptor().oneArgument(code, argument, PushResultSlot(code));
        if (!IsValueUsed()) code.PopValue();
        return Done(code);
    }
};

class KV_Builtin0FunctionFactorOp final : public BuiltinOperand {
public:
    using BuiltinOperand::BuiltinOperand;

    bool Execute(KV_CodeImp& code) override { return CallDirectly(code, nullptr); }
};

class KV_QuickBuiltin1FunctionFactorOp final : public BuiltinOperand {
public:
    using BuiltinOperand::BuiltinOperand;

    bool Execute(KV_CodeImp& code) override { return CallDirectly(code, &ValueOf(variable_, code)); }

private:
    KV_Var& variable_ = *arguments_.First()->GetVar(true);
};

class KV_Builtin1FunctionFactorOp final : public BuiltinOperand {
public:
    using BuiltinOperand::BuiltinOperand;

    bool Execute(KV_CodeImp& code) override
    {
        PushResultSlot(code);
        return RunSteps(*this, code);
    }
    bool Step(KV_CodeImp& code, RunEntry& entry) override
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

    bool Execute(KV_CodeImp& code) override
    {
        if (!resultType_.IsNone()) PushResultSlot(code);
        return Builtin().StartCall(code, arguments_.Items(), IsValueUsed());
    }
};

} // namespace

KV_FactorOp* MakeBuiltinCall(KV_Parse& parser, KV_Block& block, const ExprList& arguments, AssignKind use,
                             bool asVariant)
{
    const TypeMask type = asVariant ? KV_VARIANT : block.GetTypeMask();
    const ExprChildren children = MakeChildren(parser.Pool(), arguments);
    if (block.GetCallForm() == CallForm::GeneralBuiltin)
        return MakeNode<KV_BuiltinNFunctionFactorOp>(parser, block, children, use, type);
    if (arguments.empty() || !arguments.front())
        return MakeNode<KV_Builtin0FunctionFactorOp>(parser, block, ExprChildren(), use, type);
    if (arguments.front()->GetVar(true))
        return MakeNode<KV_QuickBuiltin1FunctionFactorOp>(parser, block, children, use, type);
    return MakeNode<KV_Builtin1FunctionFactorOp>(parser, block, children, use, type);
}

} // namespace kvb
