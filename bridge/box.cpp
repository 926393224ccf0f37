// The box: one value behind the interface `_Box`.
#include "bridge/arrays.h"
#include "bridge/com_classes.h"

namespace kvb::standin {

namespace {

/// Only our own boxes answer it.
constexpr IID kOwnBox = {0x0F6E2B7A, 0x51C3, 0x4D09, {0xB4, 0x6D, 0x83, 0x2E, 0x97, 0xC1, 0x5A, 0x3B}};

// A COM object holding a single Value. Work that can fail runs inside a lambda handed to Reply or
// Guard, because the helpers called there throw and a C++ exception must not cross a COM call.
class Box final : public DualObject<_Box> {
public:
    explicit Box(Value value) : value_(std::move(value)) {}
    const Value& Contents() const { return value_; }

    STDMETHODIMP GetValue(VARIANT* out) override
    {
        return Reply(out, [&] { return value_.ToVariant().Detach(); });
    }
    STDMETHODIMP SetValue(VARIANT* source) override
    {
        // The pointer is tested first because the lambda dereferences it. The new Value is built
        // before the assignment, so a failing conversion leaves the old contents in place, and a
        // variant that holds one of our boxes stores that box's contents, not a nested box.
        return source ? Guard(nullptr, [&] { value_ = Value(*source); }) : E_POINTER;
    }
    STDMETHODIMP Copy(_Box** variable) override
    {
        return Guard(nullptr, [&] { ReplaceBox(variable, value_); });
    }

    STDMETHODIMP IsArray(VARIANT_BOOL* out) override { return Tell(out, value_.As<Array>() != nullptr); }
    STDMETHODIMP IsComObject(VARIANT_BOOL* out) override { return Tell(out, value_.IsComObject()); }
    STDMETHODIMP IsError(VARIANT_BOOL* out) override { return Tell(out, value_.As<Exception>() != nullptr); }
    STDMETHODIMP IsNothing(VARIANT_BOOL* out) override { return Tell(out, value_.IsNothing()); }
    STDMETHODIMP IsReference(VARIANT_BOOL* out) override { return Tell(out, value_.IsReference()); }
    STDMETHODIMP IsMissing(VARIANT_BOOL* out) override
    {
        // The tag is tested before `scode`, which shares its storage with the other variant
        // members and means something for VT_ERROR only.
        return Tell(out, value_.PlainType() == VT_ERROR && value_.Plain().scode == DISP_E_PARAMNOTFOUND);
    }

    STDMETHODIMP ToString2(BSTR* out) override
    {
        return Reply(out, [&] { return NewBstr(Describe(value_)); });
    }
    STDMETHODIMP GetTypeName(VARIANT_BOOL raw, BSTR* out) override
    {
        return Reply(out, [&] { return raw ? NewBstr(value_.GetType().fullName) : NewBstr(LanguageTypeName(value_)); });
    }

    STDMETHODIMP ExecMonadicOp(short op, _Box** out) override
    {
        return Reply(out, [&] { return NewBox(ApplyMonadic(MonadicOp{op}, value_)); });
    }
    STDMETHODIMP ExecDyadicOp(short op, _Box* right, _Box** out) override
    {
        return Reply(out, [&] { return NewBox(ApplyDyadic(DyadicOp{op}, value_, Unbox(right))); });
    }
    STDMETHODIMP ExecBooleanOp(short op, _Box* right, VARIANT_BOOL* out) override
    {
        return Reply(out, [&] { return ToVariantBool(ToBoolean(ApplyDyadic(DyadicOp{op}, value_, Unbox(right)))); });
    }
    STDMETHODIMP ExecAssignOp(short number, _Box* right) override
    {
        // The numbers count from AssignKind::Add, so 0 is Add itself. Whatever IsCompound does not
        // accept is refused before anything is computed.
        const AssignKind kind{number + static_cast<int>(AssignKind::Add)};
        if (!IsCompound(kind)) return E_INVALIDARG;
        // The result is complete before it replaces the value, so a failing operator leaves the
        // box unchanged. A null right box counts as Nothing.
        return Guard(nullptr, [&] { value_ = ApplyDyadic(CompoundOperator(kind), value_, Unbox(right)); });
    }

    STDMETHODIMP GetRank(LONG* out) override
    {
        // An array gives its number of dimensions. Otherwise the Boolean becomes the number: 1 for
        // a string, 0 for anything else.
        return Reply(out,
                     [&] { return value_.As<Array>() ? value_.As<Array>()->Lengths().size() : value_.IsString(); });
    }
    STDMETHODIMP GetLBound(short dimension, LONG* out) override
    {
        // The lower bound is 0 for every array; Held and Length are still evaluated first so that
        // a value that is not an array throws.
        return Reply(out, [&] { return Held<Array>().Length(dimension), 0; });
    }
    STDMETHODIMP GetUBound(short dimension, LONG* out) override
    {
        // A length of 3 gives 2, and an empty dimension gives -1.
        return Reply(out, [&] { return Held<Array>().Length(dimension) - 1; });
    }
    STDMETHODIMP GetIndexed(SAFEARRAY* indexes, _Box** exception, VARIANT* out) override
    {
        const auto fetch = [&] {
            // An array comes in a box too, so that the caller reaches it and not a copy.
            const Value element = GetElement(value_, ReadInt32Array(indexes));
            // Any element that is an Object leaves in a box, other values as plain variants. Adopt
            // takes over the reference that NewBox made, and Detach passes it on to the caller.
            return (element.AsObject() ? Variant(Adopt<IDispatch>(NewBox(element))) : element.ToVariant()).Detach();
        };
        return Reply(out, fetch, exception);
    }
    STDMETHODIMP SetIndexed(SAFEARRAY* indexes, _Box** exception, VARIANT* element) override
    {
        return element ? Guard(exception, [&] { SetElement(value_, ReadInt32Array(indexes), Value(*element)); })
                       : E_POINTER;
    }

    STDMETHODIMP GetEnumerator(_Box** out) override
    {
        return Reply(out, [&] {
            const auto enumerator = Enumerator::Over(value_);
            // A value that cannot be enumerated gives a null box instead of an error. The new box
            // holds the enumerator itself, so its position lives on between the calls to
            // EnumeratorMoveNext and EnumeratorCurrent.
            return enumerator ? NewBox(enumerator) : nullptr;
        });
    }
    STDMETHODIMP EnumeratorReset() override
    {
        return Guard(nullptr, [&] { Held<Enumerator>().Reset(); });
    }
    STDMETHODIMP EnumeratorMoveNext(VARIANT_BOOL* out) override
    {
        return Reply(out, [&] { return ToVariantBool(Held<Enumerator>().MoveNext()); });
    }
    STDMETHODIMP EnumeratorCurrent(_Box** out) override
    {
        return Reply(out, [&] { return NewBox(Held<Enumerator>().Current()); });
    }

    STDMETHODIMP Dispose(_Box** exception) override
    {
        return Guard(exception, [&] {
            // Nothing and COM objects are passed over silently; any other value has its Dispose
            // member looked up by name.
            if (!value_.IsNothing() && !value_.IsComObject()) InvokeMember(value_, KV_BOX, L"Dispose", 0, {});
        });
    }
    STDMETHODIMP ThrowException() override
    {
        return Guard(nullptr, [&] {
            // Called for its check alone: without it, a value of another class would be thrown as
            // a null exception pointer.
            Held<Exception>();
            throw Thrown{value_.As<Exception>()};
        });
    }

private:
    IUnknown* FindInterface(REFIID iid) override
    {
        // FindBoxedValue casts whatever answers kOwnBox to Box, so no other class may answer that
        // IID.
        return DualObject::FindInterface(iid == kOwnBox ? IID_IUnknown : iid);
    }

    // The answer is computed before Reply is entered, so a test that can throw belongs in a Reply
    // lambda of its own.
    static HRESULT Tell(VARIANT_BOOL* out, bool answer)
    {
        return Reply(out, [&] { return ToVariantBool(answer); });
    }

    /// Throws unless the value is of that class.
    template <class Class>
    Class& Held() const
    {
        // The reference stays good after this local pointer is gone because `value_` shares
        // ownership, but only until `value_` is replaced.
        const auto object = value_.As<Class>();
        if (!object) Throw(value_.IsNothing() ? Error::ObjectIsNothing : Error::TypeMismatch);
        return *object;
    }

    Value value_;
};

} // namespace

_Box* NewBox(Value value) { return new Box(std::move(value)); }

void ReplaceBox(_Box** variable, Value value)
{
    if (!variable) Throw(Error::ObjectIsNothing);
    // The new box is made first, so a failure there leaves the variable as it was. The variable
    // already points to the new box when the old one is released.
    Adopt(std::exchange(*variable, NewBox(std::move(value)))).Reset();
}

const Value* FindBoxedValue(IUnknown* object)
{
    // The result points into the box, and the reference taken here ends on return, so the caller
    // must keep the object alive while using it.
    const ComPtr<_Box> own = Query<_Box>(object, kOwnBox);
    return own ? &static_cast<Box&>(*own).Contents() : nullptr;
}

// The Value constructor does the opening: one of our boxes yields its contents, and a foreign
// object stays a COM object.
Value Unbox(IDispatch* box) { return Value(Variant(box)); }

} // namespace kvb::standin
