// The object through which a host calls a procedure by its name, and later asks how the call went.
#include "engine/codeunit/code.h"
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/core/errors.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/interop/host_objects/dispatch_object.h"
#include "engine/interop/host_objects/host_objects.h"
#include "engine/runtime/calls/help.h"

namespace kvb {

namespace {

constexpr IID kFireId = {0x482C056B, 0x03A7, 0x11CF, {0x85, 0xD5, 0xCA, 0x18, 0x25, 0x33, 0xE8, 0x12}};

// Invoke checks the range from kFireBusy to kFireSucceeded, so those two must stay the first and
// the last.
enum FireMember : DISPID { kFireBusy = 1, kFireCall, kFireEval, kFireResult, kFireSucceeded };

constexpr MemberName kFireMembers[] = {{L"Busy", kFireBusy},
                                       {L"Call", kFireCall},
                                       {L"Eval", kFireEval},
                                       {L"Result", kFireResult},
                                       {L"Succeeded", kFireSucceeded}};

/// How the last call stands. The frame of a paused call shares it, and so need not keep the code unit alive.
struct FireOutcome {
    // True for as long as the KV_FireHelp frame exists. Meanwhile a new call is refused, and so is
    // reading the other two fields.
    bool busy = false;
    bool succeeded = false;
    Variant result;
};

/// Stands below the procedure's frame.
class KV_FireHelp final : public KV_Help {
public:
    /// The stack has the result's slot at `depth`, if there is to be a result.
    KV_FireHelp(CodeUnit& code, std::shared_ptr<FireOutcome> outcome, size_t depth, bool keepResult)
        : code_(code), outcome_(std::move(outcome)), depth_(depth), keepResult_(keepResult)
    {
        code.BeginRun(true);
        outcome_->busy = true;
    }

    // Runs however the call ends. Only Step sets `succeeded`, so a call that is broken off ends as
    // neither busy nor succeeded.
    ~KV_FireHelp() override
    {
        outcome_->busy = false;
        // Takes away the result's slot and whatever still lies above it, so the stack is as high
        // as before the call.
        code_.PopValuesTo(depth_);
        code_.EndRun();
    }

    // Runs twice. The first time it only advances the stage and returns false, so that the
    // procedure above can run. The second time the procedure has returned, and the result is
    // fetched.
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage++ == RunEntry::kStart) return false;
        outcome_->succeeded = true;
        // Copied by value, because the slot goes away with this frame while the host may ask for
        // the result much later.
        if (keepResult_) outcome_->result = VariantCopyByValue(ValueToVariant(code.Values().At(depth_)));
        return true;
    }

    void WriteSource(TextBuffer& out) const override { out.Append(L"FireHelp"); }

private:
    CodeUnit& code_;
    std::shared_ptr<FireOutcome> outcome_;
    size_t depth_;
    bool keepResult_;
};

// Call and Eval take the procedure's name as their first argument and the procedure's own
// arguments after it. When debugging, the call may still be paused when Invoke returns, and the
// host then follows it through Busy, Succeeded and Result. These read `outcome_`, which the frame
// on the stack shares.
class KV_Fire final : public ComObject<IDispatch> {
public:
    KV_Fire(KV_Code& unit, bool debugging) : unit_(&unit), debugging_(debugging) {}

    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return ReturnValue(0, count); }

    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** type) override
    {
        ReturnValue(nullptr, type);
        return E_NOTIMPL;
    }

    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return GetIdOfSingleName(iid, names, count, ids,
                                 [](WideText name) { return FindMemberName(kFireMembers, name); });
    }

    STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override
    {
        return ServeInvoke(iid, flags, arguments, result, exception, badArgument, [&](const ComCall& call) {
            if (!unit_->IsOwnerThread()) return E_FAIL;
            if (member < kFireBusy || member > kFireSucceeded) return DISP_E_MEMBERNOTFOUND;
            return member == kFireCall || member == kFireEval ? Call(call, member == kFireEval) : Read(member, call);
        });
    }

private:
    IUnknown* FindInterface(REFIID iid) override { return iid == kFireId ? this : ComObject::FindInterface(iid); }

    HRESULT Read(DISPID member, const ComCall& call) const
    {
        if (const HRESULT status = CheckPropertyRead(call); FAILED(status)) return status;
        // Busy can be read at any time. The others have no meaning until the call has ended.
        if (member != kFireBusy && outcome_->busy) return E_FAIL;
        VariantInit(call.result);
        if (member == kFireResult) return VariantCopyInd(call.result, &outcome_->result);
        *call.result = Variant(member == kFireBusy ? outcome_->busy : outcome_->succeeded).Detach();
        return S_OK;
    }

    HRESULT Call(const ComCall& call, bool keepResult)
    {
        // Tested before `succeeded` is cleared, so that a refused call does not disturb the
        // outcome of the one in progress.
        if (outcome_->busy) return E_FAIL;
        outcome_->succeeded = false;
        if (call.arguments.cArgs == 0) return DISP_E_BADPARAMCOUNT;
        if (!(call.flags & DISPATCH_METHOD)) return DISP_E_TYPEMISMATCH;
        if (call.arguments.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
        if (ReportOutOfMemory()) return E_OUTOFMEMORY;

        // The procedure may release the host's last reference to this object while it runs.
        const ComPtr<KV_Fire> self(this);
        const HRESULT status = callfire(call, keepResult);
        // A caller that takes no result gets the failure itself. One that does gets True or False
        // with S_OK, and True means that callfire reported no failure, not that a paused call has
        // finished.
        if (!call.result) return status;

        // The caller will not look at an exception that comes with a success.
        if (status == DISP_E_EXCEPTION && call.exception) {
            ExcepInfo discarded;
            std::swap<EXCEPINFO>(discarded, *call.exception);
        }
        *call.result = Variant(status == S_OK).Detach();
        return S_OK;
    }

    HRESULT callfire(const ComCall& call, bool keepResult)
    {
        CodeUnit& code = unit_->Unit();
        // Read before the scope below, which is about to make this code unit the active one.
        const CodeUnit* active = PeekActiveUnit();
        const CodeUnitScope scope(code);
        if (code.Exec().IsErrorHalted()) return ErrorToExcepInfo(Error::BasicHalted, call.exception);

        // In any of these states the unit, or another one, is in the middle of something, and the
        // call has to run to its end inside it rather than be left paused.
        const bool inUse =
            (active && active != &code) || code.Exec().IsLoopActive() || code.Evaluation() || code.IsLeavingCall();
        const CallMode mode = debugging_ && !inUse ? CallMode::Join : CallMode::Synchronous;
        {
            const EvalScope evaluation(code);
            if (!PushCall(code, call.arguments, keepResult, mode))
                return ErrorStateToExcepInfo(code, call.exception, true);
        }
        // In Join mode PushCall has only laid the frames on the stack. Execution begins here,
        // after the evaluation scope has closed.
        if (mode == CallMode::Join) unit_->HostCallDrive(DriveMode::StepInto, nullptr);
        return S_OK;
    }

    bool PushCall(CodeUnit& code, DISPPARAMS& arguments, bool keepResult, CallMode mode)
    {
        // DISPPARAMS holds arguments in reverse, so the name is the last element. Call "Foo", 1, 2
        // has cArgs 3 and the name in rgvarg[2]. `count` is then 2, and slots 1 and 0 are pushed
        // in that order as 1 and 2.
        const UINT count = arguments.cArgs - 1;
        const OwnedWString name = VariantToOwnedWString(arguments.rgvarg[count], TextMode::Locale);
        if (code.StopRequested()) return false;

        // There is always a slot, because a Function may be called for its effect alone.
        const size_t depth = code.Values().Count();
        outcome_->result.Reset();
        // This becomes the value at index `depth`, where KV_FireHelp::Step looks for the result.
        code.NewTempUntyped();
        // A call that is paused outlives the caller's VARIANTs.
        for (UINT slot = count; slot-- > 0;) {
            if (mode == CallMode::Synchronous)
                ArgumentValueFromVariant(&arguments.rgvarg[slot], code, KV_VARIANT, true);
            else
                code.NewTempUntyped(VariantCopyByValue(arguments.rgvarg[slot]));
        }

        // Used by the call itself when it builds its frames, so that KV_FireHelp ends up beneath
        // the procedure. From then on the frame's destructor clears the stack.
        const auto makeFrame = [&]() -> KV_Help& {
            return MakeFrame<KV_FireHelp>(code, code, outcome_, depth, keepResult);
        };
        const CallerFrameMaker maker(makeFrame);
        const bool called = code.CallByNameWithArgs(name, count, mode, &maker);
        // If the outcome is still busy, the call is paused and its frame needs these values.
        // Otherwise this also clears up after a call that failed before its frame was made.
        if (!outcome_->busy) code.PopValuesTo(depth);
        return called;
    }

    EngineUse use_;
    ComPtr<KV_Code> unit_;
    bool debugging_;
    std::shared_ptr<FireOutcome> outcome_ = std::make_shared<FireOutcome>();
};

} // namespace

ComPtr<IDispatch> CreateFireObject(CodeUnit& code, bool debugging) { return MakeCom<KV_Fire>(code.Owner(), debugging); }

} // namespace kvb
