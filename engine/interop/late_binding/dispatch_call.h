// One call of IDispatch::Invoke: its arguments, its record for reports, and what its failure means to a macro.
#pragma once

#include "base/variant.h"
#include "engine/core/error_numbers.h"
#include "engine/core/operators.h"
#include "engine/runtime/calls/extcall.h"

#include <span>
#include <vector>

namespace kvb {

class KV_Value;

class KV_DispExtcall final : public KV_Extcall {
public:
    KV_DispExtcall(CodeUnit& code, IDispatch& object, DISPID member, const DISPPARAMS& arguments, AssignKind use)
        : KV_Extcall(code), object_(object), member_(member), arguments_(arguments), use_(use)
    {
    }

    void Dump(DumpWriter& writer) const override;

private:
    IDispatch& object_;
    DISPID member_;
    const DISPPARAMS& arguments_;
    AssignKind use_;
};

/// The VARIANTs of a call, with room for an assigned value. Short lists stay off the heap.
class InvokeArguments : Pinned {
public:
    /// `namedIds` belong to the last arguments, last first.
    explicit InvokeArguments(size_t count, std::span<const DISPID> namedIds = {});

    size_t Count() const { return count_; }
    bool HasNames() const { return !ids_.empty(); }
    /// Counted in source order.
    Variant& operator[](size_t position) { return slots_[count_ - position]; }
    Variant& AssignedValue() { return slots_[0]; }

    /// By reference where the value has storage, so it must stay on the stack during the call.
    void Bind(size_t position, KV_Value& value);
    void CopyAssignedValue(KV_Value& value);

    DISPPARAMS ForCall(bool withAssignedValue);

private:
    static constexpr size_t kInlineSlots = 6;

    size_t count_;
    Variant inline_[kInlineSlots];
    std::vector<Variant> spilled_;
    Variant* slots_ = inline_;
    /// Empty without named arguments, else `put_` and then their ids.
    std::vector<DISPID> ids_;
    DISPID put_ = DISPID_PROPERTYPUT;
};

struct InvokeOutcome {
    static constexpr UINT kNoArgument = static_cast<UINT>(-1);

    /// DISP_E_EXCEPTION means that the callee's own error has been raised.
    HRESULT status = S_OK;
    /// As `puArgErr` counts.
    UINT badArgument = kNoArgument;

    bool Succeeded() const { return status == S_OK; }
};

enum class OnException { Raise, Ignore };

/// An exception that only repeats one of the failures of `Invoke` itself is answered as that failure.
InvokeOutcome SendInvoke(CodeUnit& code, IDispatch& object, DISPID member, WORD flags, DISPPARAMS arguments,
                         AssignKind use, VARIANT* result, OnException onException = OnException::Raise);

/// Whether the member is missing or does not take the arguments.
bool IsShapeFailure(HRESULT status);

/// "Type mismatch" for a parameter, counted from 0.
Error TypeMismatchAt(size_t position);

/// Raises what has not been raised yet; answers whether the call succeeded.
bool ReportOutcome(const InvokeOutcome& outcome, const DISPPARAMS& arguments);

} // namespace kvb
