// A built-in as a procedure that calls are compiled against.
#pragma once

#include "engine/declarations/module/block.h"
#include "engine/runtime/calls/builtin.h"

namespace kvb {

/// One block serves all code units of the process, and never changes.
class KV_BuiltinBlock final : public KV_Block {
public:
    explicit KV_BuiltinBlock(const BuiltinDescriptor& descriptor) : descriptor_(descriptor) {}

    const BuiltinDescriptor& Descriptor() const { return descriptor_; }

    // For both of these the result's slot, if the built-in has a result, is already on the operand stack. It is popped
    // unless the value is used.

    /// Evaluates the argument expressions and calls the general body; answers as `Execute` does. The list is by
    /// position, with null where an argument is left out, and must outlive the call.
    bool StartCall(CodeUnit& code, std::span<KV_* const> arguments, bool valueUsed) const;
    /// Calls either kind of body with the top `count` values, at most `GetArgCount`, which are popped. A call that
    /// would have to wait fails.
    void InvokeBuiltin(CodeUnit& code, int count, bool valueUsed) const;

    /// Gives the value on top of the stack the type of the argument at `position`.
    void CoerceArgument(CodeUnit& code, int position) const;

    void BindCall(KV_Parse& parser, ArgVector& arguments, AssignKind use) override;
    KV_Op* CompileCall(KV_Parse& parser, ArgVector& arguments, bool untyped, AssignKind use) override;
    void EvaluateCall(EvalScope& evaluator, AssignKind use) override;

    bool Execute(CodeUnit&) override { return true; }
    Token GetToken() const override { return descriptor_.token; }
    TypeMask GetTypeMask() const override { return NormalizeTypeMask(descriptor_.resultType); }
    void WriteSource(TextBuffer&) const override {}
    void WriteArgList(TextBuffer& out, std::span<KV_* const> arguments, bool parenthesised) const override;
    void DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const override;

    int GetArgCount() const override { return descriptor_.pattern.Count(); }
    WideText GetArgName(int position) const override;
    bool IsArgByRef(int position) const override;
    ArgKind GetArgKind(int position) const override;
    TypeMask GetArgType(int position) const override;
    ProcKind GetProcKind() const override { return HasResult() ? ProcKind::Function : ProcKind::Sub; }
    bool HasResult() const override { return descriptor_.HasResult(); }
    bool IsConstantFoldable() const override { return descriptor_.foldable; }
    CallForm GetCallForm() const override
    {
        return descriptor_.oneArgument ? CallForm::OneArgumentBuiltin : CallForm::GeneralBuiltin;
    }

    /// Whether a value of that type may stand at `position`.
    bool Accepts(int position, TypeMask type) const;

private:
    friend class KV_BuiltinHelp;

    BuiltinStatus Invoke(CodeUnit& code, int count, bool valueUsed) const;
    void PopCall(CodeUnit& code, int count, bool valueUsed) const;

    const BuiltinDescriptor& descriptor_;
};

} // namespace kvb
