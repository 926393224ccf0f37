// Running a call of a built-in: its arguments, its body, and the wait that the body may ask for.
#include "engine/compiler/statements/stepping.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/waiting.h"
#include "engine/runtime/calls/builtin_block.h"
#include "engine/runtime/calls/extcall.h"
#include "engine/runtime/calls/help.h"

#include <algorithm>

namespace kvb {

class KV_BuiltinHelp final : public KV_Help {
public:
    KV_BuiltinHelp(CodeUnit& code, const KV_BuiltinBlock& block, std::span<KV_* const> arguments, bool valueUsed)
        : code_(code), block_(block), arguments_(arguments), stackBase_(code.Values().Count()), valueUsed_(valueUsed)
    {
    }

    ~KV_BuiltinHelp() override
    {
        if (holdsArguments_) code_.PopValuesTo(stackBase_);
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (status_.pending) return Poll(code) && Finish(code, entry);
        if (!PushArguments(code)) return false;

        status_ = block_.Invoke(code, arguments_.size(), valueUsed_);
        holdsArguments_ = status_.repeat;
        if (status_.IsDone()) return Finish(code, entry);
        waitStart_ = TickClock();
        return false;
    }

    void WriteSource(TextBuffer& out) const override { out.Append(L"(execute) "); }

private:
    static constexpr int32_t kPollInterval = 50;

    /// False while an expression is suspended, and after an error.
    bool PushArguments(CodeUnit& code)
    {
        for (; pushed_ < arguments_.size() && !code.StopRequested(); ++pushed_) {
            KV_* argument = arguments_[pushed_];
            if (!argument) {
                code.NewTempMissing();
                continue;
            }
            if (!std::exchange(evaluating_, true) && !argument->Execute(code)) return false;
            evaluating_ = false;
            if (!code.StopRequested()) block_.CoerceArgument(code, pushed_);
        }
        return !code.StopRequested();
    }

    /// Answers whether the wait is over. Even the shortest one pumps messages once.
    bool Poll(CodeUnit& code)
    {
        if (status_.pending->Poll(valueUsed_ && block_.HasResult() ? &code.TopValue() : nullptr)) return true;
        const int32_t remaining = status_.timeOutMilliseconds - ElapsedTicks(waitStart_);
        if (remaining <= 0 && hasPumped_) {
            status_.pending->TimeOut();
            return true;
        }
        hasPumped_ = true;
        WaitPumping(code, std::clamp(remaining, 1, kPollInterval));
        return false;
    }

    CodeUnit& code_;
    const KV_BuiltinBlock& block_;
    std::span<KV_* const> arguments_;
    size_t stackBase_;
    size_t pushed_ = 0;
    BuiltinStatus status_;
    int32_t waitStart_ = 0;
    bool valueUsed_;
    bool holdsArguments_ = true;
    bool evaluating_ = false;
    bool hasPumped_ = false;
};

bool KV_BuiltinBlock::StartCall(CodeUnit& code, std::span<KV_* const> arguments, bool valueUsed) const
{
    if (descriptor_.pattern.Exists())
        return ExecuteNewFrame(MakeFrame<KV_BuiltinHelp>(code, code, *this, arguments, valueUsed), code);
    InvokeBuiltin(code, 0, valueUsed);
    return Done(code);
}

void KV_BuiltinBlock::InvokeBuiltin(CodeUnit& code, int count, bool valueUsed) const
{
    const BuiltinStatus status = Invoke(code, count, valueUsed);
    if (status.repeat) PopCall(code, count, valueUsed);
    if (!status.IsDone()) RaiseError(Error::TerminatedDuringEvaluation);
}

void KV_BuiltinBlock::CoerceArgument(CodeUnit& code, int position) const
{
    const TypeMask type = GetArgType(position);
    if (type.IsNone() || type.IsArray() || type == KV_FIXEDSTR) return;
    code.TopValue().CoerceOnStack(code, type, !IsArgByRef(position), GetArgKind(position), nullptr);
}

/// Leaves the arguments and the result's slot where they are when the call is to be repeated.
BuiltinStatus KV_BuiltinBlock::Invoke(CodeUnit& code, int count, bool valueUsed) const
{
    ValueStack& stack = code.Values();
    KV_Value* arguments[ArgumentPattern::kUnlimited];
    for (int position = 0; position < count; ++position) {
        KV_Value& value = stack.FromTop(count - 1 - position);
        arguments[position] = descriptor_.pattern.IsOptional(position) && value.IsMissing() ? nullptr : &value;
    }
    BuiltinCall call{code, std::span(arguments, count), HasResult() ? &stack.FromTop(count) : nullptr, valueUsed, {}};

    if (!code.StopRequested()) {
        KV_BlockExtcall record(code, *this, count);
        if (descriptor_.general)
            descriptor_.general(call);
        else if (valueUsed)
            descriptor_.oneArgument(code, call.Optional(0), *call.result);
    }
    if (!call.status.repeat) PopCall(code, count, valueUsed);
    return std::move(call.status);
}

void KV_BuiltinBlock::PopCall(CodeUnit& code, int count, bool valueUsed) const
{
    code.PopValues(count + (HasResult() && !valueUsed ? 1 : 0));
}

} // namespace kvb
