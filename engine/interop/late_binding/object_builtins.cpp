// CreateObject, GetObject and CallByName.
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/interop/late_binding/dispatch_call.h"
#include "engine/interop/late_binding/invoke.h"
#include "engine/interop/net/net_calls.h"
#include "engine/runtime/calls/builtin.h"

#include <korvane/automation.h>

namespace kvb {

namespace {

using FoundObject = ComPtr<IDispatch>;

FoundObject NewObjectOfClass(WideText className)
{
    FoundObject object;
    if (const auto error = CreateObjectDispatch(className, object)) RaiseError(*error);
    return object;
}

FoundObject RunningObjectOfClass(WideText className)
{
    FoundObject object = Adopt(OA_ActiveObjectW(className.c_str()));
    return object ? object : Failure<FoundObject>(Error::AutomationNoActiveObject);
}

FoundObject LoadFileIntoClass(WideText path, WideText className)
{
    ComPtr<IUnknown> created;
    if (const auto error = CreateObjectCore(className, created)) return Failure<FoundObject>(*error);

    const auto file = Query<IPersistFile>(created);
    FoundObject object;
    if (file && SUCCEEDED(file->Load(path.c_str(), STGM_READ))) object = Query<IDispatch>(created);
    return object ? object : Failure<FoundObject>(Error::AutomationCannotLoadFile);
}

FoundObject BindDisplayName(WideText displayName)
{
    ComPtr<IBindCtx> context;
    if (FAILED(CreateBindCtx(0, context.Put()))) return Failure<FoundObject>(Error::OutOfMemory);

    ULONG parsed = 0;
    ComPtr<IMoniker> moniker;
    FoundObject object;
    if (FAILED(MkParseDisplayName(context.Get(), displayName.c_str(), &parsed, moniker.Put())) ||
        FAILED(BindMoniker(moniker.Get(), 0, IID_IDispatch, object.PutVoid())))
        return Failure<FoundObject>(Error::AutomationCannotLoadFile);
    return object;
}

void CreateObjectBuiltin(BuiltinCall& call)
{
    if (const FoundObject object = NewObjectOfClass(call.Text(0))) call.result->SetDispatch(object.Get());
}

void GetObjectBuiltin(BuiltinCall& call)
{
    const OwnedWString path = call.Text(0);
    const OwnedWString className = call.Text(1);
    const FoundObject object = !call.Optional(0)   ? RunningObjectOfClass(className)
                               : path.empty()      ? NewObjectOfClass(className)
                               : className.empty() ? BindDisplayName(path)
                                                   : LoadFileIntoClass(path, className);
    if (object) call.result->SetDispatch(object.Get());
}

struct NamedCall {
    OwnedWString member;
    int16_t callType;
    /// Null where one is left out.
    std::span<KV_Value* const> arguments;
};

void CallNetMemberByName(BuiltinCall& call, _Box& box, const NamedCall& named)
{
    for (KV_Value* argument : named.arguments) {
        if (argument)
            call.code.PushValue(*argument);
        else
            call.code.NewTempBoxed(CreateNetBox());
    }
    const NetMemberUse use{
        .name = named.member, .argumentCount = static_cast<int>(named.arguments.size()), .callType = named.callType};
    ComPtr<_Box> result = NetInvokeMember(call.code, &box, KV_BOX, use);
    if (!call.code.StopRequested()) call.result->SetBoxedObject(std::move(result));
}

void CallComMemberByName(BuiltinCall& call, IDispatch& object, const NamedCall& named)
{
    const DISPID member = named.member.empty() ? DISPID_VALUE : FindDispatchId(&object, named.member);
    if (member == DISPID_UNKNOWN) return RaiseError(Error::AutomationNoSuchMember);

    const bool assigns = named.callType & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    if (assigns && (named.arguments.empty() || !named.arguments.back()))
        return RaiseError(Error::AutomationWrongParameterCount);

    InvokeArguments arguments(named.arguments.size() - assigns);
    for (size_t position = 0; position < arguments.Count(); ++position) {
        if (KV_Value* argument = named.arguments[position])
            arguments.Bind(position, *argument);
        else
            VariantSetMissing(arguments[position]);
    }
    if (assigns) arguments.CopyAssignedValue(*named.arguments.back());
    if (call.code.StopRequested()) return;

    const AssignKind use = assigns ? AssignKind::Let : call.valueUsed ? AssignKind::Read : AssignKind::Call;
    const DISPPARAMS sent = arguments.ForCall(assigns);
    Variant result;
    const InvokeOutcome outcome =
        SendInvoke(call.code, object, member, named.callType, sent, use, use == AssignKind::Read ? &result : nullptr);
    if (SUCCEEDED(outcome.status)) {
        VariantDerefInPlace(result);
        StoreCallResult(std::move(result), *call.result);
    } else if (outcome.status == DISP_E_EXCEPTION || outcome.status == DISP_E_TYPEMISMATCH) {
        ReportOutcome(outcome, sent);
    } else {
        RaiseHResultError(Error::Automation, outcome.status);
    }
}

void CallByNameBuiltin(BuiltinCall& call)
{
    constexpr size_t kFirstMemberArgument = 3;
    NamedCall named{call.Text(1), call.Int16(2), call.arguments.subspan(kFirstMemberArgument)};
    while (!named.arguments.empty() && !named.arguments.back())
        named.arguments = named.arguments.first(named.arguments.size() - 1);

    const ComPtr<IDispatch> object = VariantGetDispatchRef(ValueToVariant(call[0]));
    if (call.code.StopRequested()) return;
    if (!object) return RaiseError(Error::ObjectIsNothing);

    const ComPtr<_Box> box = QueryBox(object.Get());
    if (!box) return CallComMemberByName(call, *object, named);
    if (!BoxIsComObject(box.Get())) return CallNetMemberByName(call, *box, named);
    if (const ComPtr<IDispatch> wrapped = BoxGetDispatch(box.Get())) return CallComMemberByName(call, *wrapped, named);
    RaiseError(Error::ObjectIsNothing);
}

constexpr BuiltinDescriptor kObjectBuiltins[] = {
    {Token::CreateObject, "$", KV_OBJECT, CreateObjectBuiltin},
    {Token::GetObject, "[$$", KV_OBJECT, GetObjectBuiltin},
    {Token::CallByName, ".$%[?+", KV_VARIANT, CallByNameBuiltin},
};

} // namespace

BuiltinFamily ObjectBuiltins() { return kObjectBuiltins; }

} // namespace kvb
