#include "engine/interop/late_binding/invoke.h"

#include "automation/strings.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/assignment.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/interop/late_binding/dispatch_call.h"

namespace kvb {

namespace {

constexpr WORD kReadFlags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

/// One use of a member, with its arguments converted once for all the attempts that it may take.
class MemberCall {
public:
    /// Without `Fallbacks::Try`, the first answer of the object stands.
    enum class Fallbacks { None, Try };

    MemberCall(CodeUnit& code, InvokeArguments& arguments, Fallbacks fallbacks)
        : code_(code), arguments_(arguments), fallbacks_(fallbacks)
    {
    }

    /// `source` is the assigned value, or the right operand of a compound assignment. A read fills `result`.
    bool Run(IDispatch* object, DISPID member, AssignKind use, KV_Value* source, Variant& result)
    {
        if (IsCompound(use)) {
            Variant& current = arguments_.AssignedValue();
            if (!Run(object, member, AssignKind::Read, nullptr, current)) return false;
            ResolveDefaultMember(current, code_);
            VariantAssignOp(current, code_, *source, use);
            use = AssignKind::Let;
        } else if (source) {
            arguments_.CopyAssignedValue(*source);
        }
        if (code_.StopRequested()) return false;

        if (member == kObjectItself) {
            if (use == AssignKind::Read && arguments_.Count() == 0) {
                result = Variant(object);
                return true;
            }
            member = DISPID_VALUE;
        }
        if (!Attempt(object, member, use, result, Stage::First)) return false;
        if (IsByRef(result)) VariantDerefInPlace(result);
        return true;
    }

private:
    enum class Stage { First, OnDefaultMemberOfValue };

    WORD FlagsFor(AssignKind use) const
    {
        if (use == AssignKind::Call) return DISPATCH_METHOD;
        if (use == AssignKind::Read) return kReadFlags;
        if (use == AssignKind::Set) return DISPATCH_PROPERTYPUTREF;
        return code_.IsNetDialect() ? DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    }

    InvokeOutcome Send(IDispatch& object, DISPID member, const DISPPARAMS& sent, AssignKind use, Variant& result,
                       OnException onException = OnException::Raise)
    {
        const auto send = [&](DISPID id) {
            VARIANT* out = use == AssignKind::Read ? result.Put() : nullptr;
            return SendInvoke(code_, object, id, FlagsFor(use), sent, use, out, onException);
        };
        const InvokeOutcome outcome = send(member);
        if (member != DISPID_VALUE || outcome.status != DISP_E_MEMBERNOTFOUND) return outcome;
        if (fallbacks_ == Fallbacks::None || code_.IsNetDialect()) return outcome;
        return send(FindDispatchId(&object, kDefaultPropertyName));
    }

    bool Attempt(IDispatch* object, DISPID member, AssignKind use, Variant& result, Stage stage)
    {
        if (!object) return Failure(Error::ObjectIsNothing);
        const ComPtr<IDispatch> held(object);
        const DISPPARAMS sent = arguments_.ForCall(IsStore(use));
        const InvokeOutcome outcome = Send(*object, member, sent, use, result);
        if (outcome.Succeeded() || fallbacks_ == Fallbacks::None || arguments_.Count() == 0)
            return ReportOutcome(outcome, sent);

        // The .NET dialect has no implicit default members to assign through.
        const bool mayLetThrough = IsLet(use) && !code_.IsNetDialect();
        if (outcome.status == DISP_E_TYPEMISMATCH) {
            const bool valueRefused = outcome.badArgument == 0 || outcome.badArgument == InvokeOutcome::kNoArgument;
            if (mayLetThrough && valueRefused) return LetDefaultMemberOfValue(*object, member);
        } else if (IsShapeFailure(outcome.status)) {
            const bool mayIndex = stage == Stage::First && (use == AssignKind::Read || IsLet(use)) &&
                                  (!code_.IsNetDialect() || arguments_.Count() == 1);
            Variant value;
            if (mayIndex && Send(*object, member, {}, AssignKind::Read, value, OnException::Ignore).Succeeded()) {
                if (VariantIsObject(value))
                    return Attempt(VariantGetDispatch(value), DISPID_VALUE, use, result, Stage::OnDefaultMemberOfValue);
                if (VariantIsArray(value) && !arguments_.HasNames()) return IndexArray(value, use, result);
            } else if (mayLetThrough) {
                return LetDefaultMemberOfValue(*object, member);
            }
        }
        return ReportOutcome(outcome, sent);
    }

    /// Takes `x.Item(1) = v` for `x.Item(1).Default = v`.
    bool LetDefaultMemberOfValue(IDispatch& object, DISPID member)
    {
        Variant value;
        const DISPPARAMS read = arguments_.ForCall(false);
        if (!ReportOutcome(Send(object, member, read, AssignKind::Read, value), read)) return false;

        IDispatch* target = VariantIsObject(value) ? VariantGetDispatch(value) : nullptr;
        if (!target) return Failure(Error::ObjectIsNothing);
        DISPPARAMS write = arguments_.ForCall(true);
        write.cArgs = write.cNamedArgs = 1;
        Variant unused;
        return ReportOutcome(Send(*target, DISPID_VALUE, write, AssignKind::Let, unused), write);
    }

    /// The member gave an array, so the arguments are its indexes.
    bool IndexArray(VARIANT& array, AssignKind use, Variant& result)
    {
        const size_t depth = code_.Values().Count();
        ScopeExit cleanUp([&] { code_.PopValuesTo(depth); });
        if (IsStore(use)) code_.NewTempVariantRef(arguments_.AssignedValue());
        KV_Value& holder = code_.NewTempVariantRef(array);
        for (size_t position = 0; position < arguments_.Count(); ++position)
            code_.NewTempVariantRef(arguments_[position]);

        holder.GetItem(code_, arguments_.Count(), use);
        if (code_.StopRequested()) return false;
        if (use == AssignKind::Read) result = VariantCopyByValue(ValueToVariant(code_.TopValue()));
        return true;
    }

    CodeUnit& code_;
    InvokeArguments& arguments_;
    Fallbacks fallbacks_;
};

/// The arguments are the topmost values.
void BindStackArguments(ValueStack& stack, InvokeArguments& arguments)
{
    for (size_t position = 0; position < arguments.Count(); ++position)
        arguments.Bind(position, stack.FromTop(arguments.Count() - 1 - position));
}

} // namespace

bool LateBoundInvoke(CodeUnit& code, IDispatch* object, DISPID member, int argumentCount,
                     std::span<const DISPID> namedIds, AssignKind use, VARIANT* result)
{
    // The values stay on the stack meanwhile: they keep alive, and locked, what the references point into.
    ValueStack& stack = code.Values();
    const size_t depth = stack.Count() - argumentCount - IsStore(use);
    ScopeExit popArguments([&] { stack.PopTo(depth); });

    InvokeArguments arguments(argumentCount, namedIds);
    BindStackArguments(stack, arguments);
    KV_Value* source = IsStore(use) ? &stack.At(depth) : nullptr;
    Variant answer;
    const bool succeeded =
        MemberCall(code, arguments, MemberCall::Fallbacks::Try).Run(object, member, use, source, answer);
    if (result && use == AssignKind::Read) ReplaceContents(*result, answer.Detach());
    return succeeded;
}

bool InvokeByDispId(CodeUnit& code, DISPID member, int argumentCount, AssignKind use)
{
    ValueStack& stack = code.Values();
    const ComPtr<IDispatch> object = stack.FromTop(argumentCount).GetDispatchQI();
    KV_Value* below = use == AssignKind::Call ? nullptr : &stack.FromTop(argumentCount + 1);

    InvokeArguments arguments(argumentCount);
    BindStackArguments(stack, arguments);
    Variant answer;
    MemberCall call(code, arguments, MemberCall::Fallbacks::None);
    if (!call.Run(object.Get(), member, use, IsStore(use) ? below : nullptr, answer)) return false;
    if (use == AssignKind::Read) StoreCallResult(std::move(answer), *below);
    return !code.StopRequested();
}

void StoreCallResult(Variant result, KV_Value& slot)
{
    VARIANT* contents = slot.GetVariantPtr();
    if (contents && !IsByRef(*contents))
        ReplaceContents(*contents, result.Detach());
    else if (slot.GetTypeMask().IsObjectReference())
        slot.SetObjectRef(result);
    else
        VariantToValue(result, slot);
}

void GetDefaultMemberValue(CodeUnit& code, IDispatch* object, VARIANT& result)
{
    if (!code.IsNetDialect()) {
        LateBoundInvoke(code, object, DISPID_VALUE, 0, {}, AssignKind::Read, &result);
        return;
    }
    if (object && !QueryBox(object)) return RaiseError(Error::TypeMismatch);
    ReplaceContents(result, Variant(object).Detach());
}

void LetDefaultMember(CodeUnit& code, IDispatch* object, const VARIANT* value)
{
    if (!code.IsNetDialect()) {
        if (value) code.NewTempVariantCopy(*value);
        LateBoundInvoke(code, object, DISPID_VALUE, 0, {}, AssignKind::Let, nullptr);
        return;
    }
    const Variant popped = value ? Variant() : code.PopAsUnboxedVariant();
    const ComPtr<_Box> box = QueryBox(object);
    if (!box) return RaiseError(Error::TypeMismatch);
    _Box* target = box.Get();
    if (const HRESULT status = BoxSetValue(target, value ? *value : popped); FAILED(status))
        HResultToError(target, status);
}

bool InvokeEventTarget(CodeUnit& code, IDispatch* listener, DISPID event, std::span<VARIANT> arguments)
{
    if (!listener) return Failure(Error::ObjectIsNothing);
    if (!CheckVariantNesting(arguments)) return false;

    DISPPARAMS sent{arguments.data(), nullptr, arguments.size(), 0};
    ExcepInfo exception;
    UINT badArgument = InvokeOutcome::kNoArgument;
    {
        const KV_DispExtcall record(code, *listener, event, sent, AssignKind::Call);
        const HRESULT status = listener->Invoke(event, IID_NULL, kEnglishLocale, DISPATCH_METHOD, &sent, nullptr,
                                                &exception, &badArgument);
        if (status != DISP_E_EXCEPTION) return true;
    }

    // A listener's failure is its own affair, unless it is a macro that has been ended.
    exception.FillIn();
    if (exception.wCode != ToNumber(Error::BasicCallFailed)) return true;
    code.CodeImpCommand(RunCommand::Halt);
    return false;
}

} // namespace kvb
