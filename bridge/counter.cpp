// Calling macro procedures, and the class whose event does so.
#include "bridge/counter.h"

#include "bridge/com_classes.h"

#include <algorithm>
#include <vector>

namespace kvb::standin {

namespace {

/// The error that a macro procedure ended with.
[[noreturn]] void ThrowErrorInfo(HRESULT failure)
{
    // GetErrorInfo takes the thread's error object and clears it, so this must run right after the
    // failed call. Without one, description and source stay empty.
    ComPtr<IErrorInfo> info;
    Bstr description, source;
    if (GetErrorInfo(0, info.Put()) == S_OK) {
        info->GetDescription(description.Put());
        info->GetSource(source.Put());
    }
    // A macro error carries its number in the low word: 0x800A000B gives 11. Other failures keep
    // the whole HRESULT.
    const auto exception = ExceptionForError(
        HRESULT_FACILITY(failure) == FACILITY_CONTROL ? HRESULT_CODE(failure) : failure, description.View());
    exception->source = source.View();
    throw Thrown{exception};
}

/// A number that tells its listeners when it changes.
struct Counter final : Object {
    const Type& GetType() const override { return TypeOf(kCounterType); }

    int32_t value = 0;
    bool disposed = false;
    // Holding the delegates here keeps them alive. The same one may be listed more than once and
    // is then called as often.
    std::vector<std::shared_ptr<Delegate>> changed;
};

Value ConstructCounter(const Invocation& call)
{
    const auto counter = std::make_shared<Counter>();
    if (call.Has(0)) counter->value = ToInteger(call[0]);
    return counter;
}

void ChangeCounter(const Invocation& call, const Value& value)
{
    auto& counter = call.Self<Counter>();
    // Checked before anything changes, so a disposed counter keeps its last value, which can still
    // be read.
    if (counter.disposed) {
        const HRESULT failure = E_UNEXPECTED;
        throw Thrown{std::make_shared<Exception>(TypeOf(kInvalidOperationException), failure,
                                                 L"The counter has been disposed.")};
    }
    // The new value is in place before any handler runs. The local copy makes each handler receive
    // this change's number even if an earlier one changes the counter again.
    const int32_t number = counter.value = ToInteger(value);
    // A copy, because a handler may add or remove handlers.
    for (const auto& handler : std::vector(counter.changed)) {
        // Built anew for each handler, so what one assigns to its parameters does not reach the
        // next. A handler that throws ends the loop, and the counter keeps its new value.
        Value arguments[] = {call.self, Value::Integer(number)};
        handler->Invoke(arguments);
    }
}

Value CounterValue(const Invocation& call) { return Value::Integer(call.Self<Counter>().value); }

Value IncrementCounter(const Invocation& call)
{
    // The sum may be wider than the counter: 2147483647 plus 1 comes back as VT_I8, and ToInteger
    // in ChangeCounter has to bring it to 32 bits.
    ChangeCounter(call, ApplyDyadic(KV_OPNUM_ADD, CounterValue(call), call.Has(0) ? call[0] : Value::Integer(1)));
    // Read again, so the result includes what the handlers did to the counter.
    return CounterValue(call);
}

/// Swaps the count with a ByRef argument.
Value ExchangeCounter(const Invocation& call)
{
    const Value old = CounterValue(call);
    ChangeCounter(call, call[0]);
    // Written last, so the argument changes only when the counter and its handlers have succeeded.
    call.arguments[0] = old;
    return {};
}

Value DisposeCounter(const Invocation& call)
{
    call.Self<Counter>().disposed = true;
    // Lets go of the delegates. A round of calls in progress goes on, as it works on a copy of the
    // list.
    call.Self<Counter>().changed.clear();
    return {};
}

} // namespace

Value Delegate::Invoke(std::span<Value> arguments) const
{
    // Both are held, since the procedure may end its module.
    const std::shared_ptr<BridgeState> state = state_.lock();
    const ComPtr<ComCallback> callback = state ? state->callback : nullptr;
    const ComPtr<IDispatch> procedure = procedure_;
    // Once the code unit is gone or Release has been called, the result is Nothing and the
    // arguments stay as they were.
    if (!callback || !procedure) return {};

    const SafeArray boxes(SafeArrayCreateVector(VT_DISPATCH, 0, arguments.size()));
    if (!boxes) Throw(Error::OutOfMemory);
    const std::span slots(static_cast<_Box**>(boxes->pvData), arguments.size());
    // The array takes over the reference of each new box and releases them when it is destroyed.
    std::ranges::transform(arguments, slots.begin(), NewBox);

    SAFEARRAY* array = boxes.Get();
    ComPtr<_Box> result;
    // The pointer travels as a LONG, which requires 32-bit addresses; the local `procedure` keeps
    // the object alive during the call.
    const HRESULT outcome = callback->ComDelegateInvoke(reinterpret_cast<LONG>(procedure.Get()), &array, result.Put());
    // Tested before reading back, so a failed call leaves the caller's arguments untouched.
    if (FAILED(outcome)) ThrowErrorInfo(outcome);
    // Picks up what the procedure assigned to its parameters, whether it changed a box or put
    // another in its slot.
    std::ranges::transform(slots, arguments.begin(), Unbox);
    return Unbox(result.Get());
}

void AddOrRemoveHandler(const Value& source, std::wstring_view event, const Value& handler, bool add)
{
    if (source.IsNothing()) Throw(Error::ObjectIsNothing);
    const Member* member = source.GetType().FindMember(event);
    if (!member || member->kind != MemberKind::Event) Throw(Error::AutomationNoSuchMember);
    const auto delegate = handler.As<Delegate>();
    if (!delegate) Throw(Error::TypeMismatch);

    // The cast is not tested: it relies on Counter being the only class with an Event member.
    auto& handlers = source.As<Counter>()->changed;
    // Removal compares delegate objects, not procedures, and takes out one entry at most. A
    // handler that is not listed is no error.
    if (add)
        handlers.push_back(delegate);
    else if (const auto found = std::ranges::find(handlers, delegate); found != handlers.end())
        handlers.erase(found);
}

std::span<const Member> CounterMembers()
{
    using enum MemberKind;
    using Call = const Invocation&;
    // The argument counts must agree with the functions: Increment tests `call.Has(0)` and may go
    // without, but Exchange reads `call[0]` unconditionally and needs exactly one.
    static constexpr Member kMembers[] = {
        {L"", Constructor, {}, 0, 1, ConstructCounter},
        {L"Changed", Event, kChangedHandler, 0, 0, nullptr, nullptr,
         L"(ByVal sender As Object, ByVal value As Integer)"},
        {L"Dispose", Method, {}, 0, 0, DisposeCounter},
        {L"Exchange", Method, {}, 1, 1, ExchangeCounter},
        {L"Increment", Method, KV_INT32, 0, 1, IncrementCounter},
        {L"IsDisposed", Property, KV_BOOL, 0, 0,
         [](Call call) { return Value::Boolean(call.Self<Counter>().disposed); }},
        {L"Value", Property, KV_INT32, 0, 0, CounterValue, [](Call call) { ChangeCounter(call, call[0]); }},
    };
    return kMembers;
}

std::span<const Member> DelegateMembers()
{
    // Invoke passes on the caller's own arguments, so assignments by the procedure reach them.
    static constexpr Member kMembers[] = {
        {L"", MemberKind::Constructor, {}, 1, 1, [](const Invocation& call) { return call[0]; }},
        {L"Invoke",
         MemberKind::Method,
         {},
         2,
         2,
         [](const Invocation& call) { return call.Self<Delegate>().Invoke(call.arguments); }},
    };
    return kMembers;
}

} // namespace kvb::standin
