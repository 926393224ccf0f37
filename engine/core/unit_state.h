// What values and tree nodes ask of their code unit: the base class of `KV_CodeImp`.
#pragma once

#include "base/flags.h"
#include "engine/core/dialect.h"
#include "engine/core/values/value_stack.h"

#include <span>

struct _NetUtil;

namespace kvb {

class KV_CodeImp;

/// Requests that the run loop acts on between two steps.
enum class Pending : uint32_t {
    RunError = 1,
    Command = 2, ///< A run-control command or the start of a module.
    OutOfMemory = 4,
    EvalError = 8, ///< An error raised during an evaluation.
};
KVB_FLAG_OPERATORS(Pending)

/// Which objects count as usable from any thread.
enum class ObjectThreading { All = -1, None = 0, AskMarshaler = 1 };

class UnitState : Pinned {
public:
    KV_CodeImp& Imp() const { return imp_; }

    /// Whether an error was raised: results are then no longer stored.
    bool StopRequested() const { return pending_.Has(Pending::RunError | Pending::EvalError); }
    bool HasPending() const { return pending_.Any(); }
    Flags<Pending> GetPending() const { return pending_; }
    void SetPending(Flags<Pending> requests) { pending_.Set(requests); }
    /// Running out of memory is never forgotten.
    void ClearPending(Flags<Pending> requests) { pending_.Clear(requests.Without(Pending::OutOfMemory)); }

    Dialect GetDialect() const { return language_; }
    bool IsNetDialect() const { return language_ == Dialect::Net; }
    bool FixBoolean() const { return fixboolean_; }
    bool StrLocalized() const { return strlocalized_; }
    ObjectThreading GetObjectThreading() const { return objectThreading_; }

    /// The bridge's services, started on first use; null when there is no bridge.
    virtual _NetUtil* GetNetUtil() = 0;

    ValueStack& Values() { return valuestack_; }
    KV_Value& TopValue() { return valuestack_.Top(); }
    void PushValue(KV_Value& lent) { valuestack_.Push(lent); }
    void PopValue() { valuestack_.Pop(); }
    void PopValues(size_t count) { valuestack_.PopN(count); }
    void PopValuesTo(size_t depth) { valuestack_.PopTo(depth); }

    // Typed pops: each converts the top value and pops it, also when the conversion raises an error.
    template <VARTYPE Type>
    NumberOf<Type> PopAs()
    {
        const NumberOf<Type> number = TopValue().Get<Type>();
        PopValue();
        return number;
    }
    VARIANT_BOOL PopAsBool() { return PopAs<VT_BOOL>(); }
    int16_t PopAsInt16() { return PopAs<VT_I2>(); }
    int32_t PopAsInt32() { return PopAs<VT_I4>(); }
    int64_t PopAsInt64() { return PopAs<VT_I8>(); }
    bool PopAsCondition(bool nullIsFalse)
    {
        const bool condition = TopValue().GetCondition(*this, nullIsFalse);
        PopValue();
        return condition;
    }
    int64_t PopAsInt64OrInt32();
    SCODE PopAsErrorCode();
    Bstr PopAsBstr(TextMode mode);
    OwnedWString PopAsOwnedWString(TextMode mode);
    ComPtr<IDispatch> PopAsDispatch();
    ComPtr<IDispatch> PopAsDispatchQI();
    ComPtr<IUnknown> PopAsUnknown();
    ComPtr<_Box> PopAsBox();
    KV_Stream* PopAsStream();
    /// By reference when the value has storage that outlives it.
    Variant PopAsVariant();
    /// The same, but a box gives its plain value.
    Variant PopAsUnboxedVariant();

    // Temporaries: each factory pushes what it answers.
    template <VARTYPE Type>
    KV_Value& NewTemp(NumberOf<Type> number)
    {
        return valuestack_.PushNumber<Type>(number);
    }
    KV_Value& NewTempBool(bool value) { return NewTemp<VT_BOOL>(ToVariantBool(value)); }
    KV_Value& NewTempBool(VARIANT_BOOL value) { return NewTemp<VT_BOOL>(value); }
    KV_Value& NewTempInt16(int16_t number) { return NewTemp<VT_I2>(number); }
    KV_Value& NewTempInt32(int32_t number) { return NewTemp<VT_I4>(number); }
    KV_Value& NewTempInt64(int64_t number) { return NewTemp<VT_I8>(number); }
    KV_Value& NewTempUInt8(uint8_t number) { return NewTemp<VT_UI1>(number); }
    KV_Value& NewTempUInt32(uint32_t number) { return NewTemp<VT_UI4>(number); }
    KV_Value& NewTempDouble(double number) { return NewTemp<VT_R8>(number); }
    /// An untyped value that holds the Decimal.
    KV_Value& NewTempDecimal(const DECIMAL& number);
    KV_Value& NewTempString(Bstr text);
    KV_Value& NewTempStringCopy(std::wstring_view text);
    KV_Value& NewTempEmpty();
    KV_Value& NewTempNull();
    KV_Value& NewTempMissing();
    KV_Value& NewTempError(SCODE code);
    KV_Value& NewTempVariant(Variant contents);
    KV_Value& NewTempVariantCopy(const VARIANT& source);
    /// A Variant that refers to `target`, or to what `target` refers to.
    KV_Value& NewTempVariantRef(VARIANT& target);
    /// An untyped value is a Variant, or a box in the .NET dialect.
    KV_Value& NewTempUntyped();
    KV_Value& NewTempUntyped(Variant contents);
    KV_Value& NewTempUntypedCopy(const VARIANT& source);
    KV_Value& NewTempUnknown(ComPtr<IUnknown> object);
    /// Trusts that the object is of `type`.
    KV_Value& NewTempObject(ComPtr<IDispatch> object, TypeMask type);
    /// Converts the object to `type`, as `Set` does.
    KV_Value& NewTempTypedObject(ComPtr<IDispatch> object, TypeMask type);
    KV_Value& NewTempBoxed(ComPtr<_Box> box);
    KV_Value& NewTempBoxedTyped(ComPtr<_Box> box, TypeMask type);
    /// An element of the indexed .NET value in `box`.
    KV_Value& NewTempBoxedIndexed(ComPtr<_Box> box, TypeMask type, std::span<const int32_t> indexes);
    /// The object in `slot` as a by-reference argument of another type, written back when it is popped.
    KV_Value& NewTempByrefObject(IDispatch** slot, TypeMask parameterType, TypeMask slotType);
    KV_Value& NewTempDefault(TypeMask type);
    /// A reference to data of `type` that lives elsewhere.
    KV_Value& ValueFromVariant(void* data, TypeMask type, IRecordInfo* recordInfo);

    /// Replaces the top value by one of `type`; with `copy`, by one that refers to nothing.
    void ConvertTop(TypeMask type, bool copy);
    void CopyTopByValue();

protected:
    explicit UnitState(KV_CodeImp& imp) : imp_(imp) {}
    ~UnitState() = default;

    Flags<Pending> pending_;
    Dialect language_{};
    bool fixboolean_ = true;
    bool strlocalized_ = false;
    ObjectThreading objectThreading_ = ObjectThreading::AskMarshaler;
    ValueStack valuestack_;

private:
    KV_CodeImp& imp_;
};

/// The code unit selected on this thread. It costs a look-up: prefer the unit that was passed in.
UnitState& SelectedUnit();
/// Null when none is selected.
UnitState* PeekSelectedUnit();

} // namespace kvb
