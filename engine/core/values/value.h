// The interface through which the engine reads, converts, combines and stores every run-time value.
#pragma once

#include "base/variant.h"
#include "engine/core/operators.h"
#include "engine/core/text.h"
#include "engine/core/type_mask.h"
#include "engine/core/values/number_types.h"

#include <memory>
#include <optional>
#include <string_view>

struct _Box;

namespace kvb {

class ArrayRef;
class DumpWriter;
class KV_;
class KV_Ansivalue;
class KV_Storage;
class KV_Stream;
class SharedValueRef;
class CodeUnit;
struct ElementRequest;
struct RecordRef;

/// How a value that is no string becomes text.
enum class TextMode {
    Invariant = -1,  ///< In US English; Null gives no text.
    Locale = 0,      ///< In the thread's locale; Null is an error, and so is a typed number.
    NullAsEmpty = 1, ///< In the thread's locale, as `&` needs it.
};

/// The whole characters in the bytes of a text.
inline std::wstring_view BytesAsText(std::string_view bytes)
{
    return {reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)};
}

enum class ValueKind {
    Constant = -1, ///< Part of a literal, a `Const` or an enum member: never changed, never taken over.
    Owned = 0,     ///< A temporary that owns its contents; a consumer may take them over.
    Reference = 1, ///< Stands for storage that lives elsewhere.
};

/// The numbers are those of the managed bridge.
enum class CastKind : short { CType = 0, Direct = 1, Try = 2 };

enum class ArgKind {
    ParamArray = -1,
    Required = 0,
    OptionalDefaulted = 1, ///< A missing argument becomes the default value.
    OptionalMissing = 2,   ///< A missing argument stays Missing.
};

/// Failures are raised with `RaiseError`; the operation then answers a neutral result and leaves its target as it was.
/// Raw interface pointers are lent, `ComPtr` and `Bstr` are handed over.
/// The defaults go through a VARIANT, so a class is complete once it has a VARIANT form and `AssignFromVariant`.
class KV_Value : Pinned {
public:
    virtual ~KV_Value() = default;

    // What the value is.
    virtual TypeMask GetTypeMask() const = 0;
    virtual VARTYPE GetDeclaredVarType();
    /// The type of the contents, without VT_BYREF.
    virtual VARTYPE GetContentVarType();
    virtual OwnedWString GetTypeName();
    virtual ValueKind GetValueKind() { return ValueKind::Owned; }
    bool IsRef() { return GetValueKind() == ValueKind::Reference; }
    bool IsOwnedValue() { return GetValueKind() == ValueKind::Owned; }
    bool IsConstantValue() { return GetValueKind() == ValueKind::Constant; }
    /// Whether the data dies with the value. False for constants: test `IsConstantValue` as well where they count.
    virtual bool IsTemp() { return IsOwnedValue(); }
    virtual bool IsTempArray() { return false; }
    virtual bool IsTempRecord() { return false; }
    virtual bool IsStorageArray() { return false; }

    virtual bool IsArray();
    virtual bool IsBoxed() { return false; }
    virtual bool IsDate();
    virtual bool IsEmpty();
    virtual bool IsError(CodeUnit& unit);
    virtual bool IsInstanceOf(TypeMask type);
    virtual bool IsMissing();
    virtual bool IsNegative();
    virtual bool IsNetReference() { return false; }
    virtual bool IsNothing() { return false; }
    virtual bool IsNull(CodeUnit& unit);
    virtual bool IsNumeric();
    virtual bool IsObject() { return false; }
    virtual bool IsObjectVar() { return false; }
    virtual bool IsRecord();
    virtual bool IsUnknown() { return false; }
    virtual bool NeedsMarshal() { return false; }

    // Numbers. A typed number is read and written in its own type without any call.
    /// The type of a typed number, VT_EMPTY for every other value (also for a Variant that holds a number).
    VARTYPE NumberType() const { return numberType_; }
    void* NumberAddress() const { return number_; }
    /// The storage of a typed number; `Type` must be `NumberType()`.
    template <VARTYPE Type>
    NumberOf<Type>& Number() const
    {
        return *static_cast<NumberOf<Type>*>(number_);
    }

    /// Zero after an error.
    template <VARTYPE Type>
    NumberOf<Type> Get()
    {
        return numberType_ == Type ? Number<Type>() : Convert<Type>().value_or(NumberOf<Type>{});
    }
    /// Nothing after an error.
    template <VARTYPE Type>
    std::optional<NumberOf<Type>> TryGet()
    {
        return numberType_ == Type ? Number<Type>() : Convert<Type>();
    }
    template <VARTYPE Type>
    void Set(NumberOf<Type> number)
    {
        if (numberType_ == Type) return StoreNumber<Type>(Number<Type>(), number);
        WriteNumber(NumberAsVariant<Type>(number));
    }

    /// Assigns without a call when both values are Longs or both Doubles; otherwise false.
    bool TryCopyNumberTo(KV_Value& destination) const
    {
        if (numberType_ != destination.numberType_) return false;
        if (numberType_ == VT_I4) destination.Number<VT_I4>() = Number<VT_I4>();
        if (numberType_ == VT_R8) destination.Number<VT_R8>() = Number<VT_R8>();
        return numberType_ == VT_I4 || numberType_ == VT_R8;
    }

    VARIANT_BOOL GetBool() { return Get<VT_BOOL>(); }
    int16_t GetInt16() { return Get<VT_I2>(); }
    int32_t GetInt32() { return Get<VT_I4>(); }
    int64_t GetInt64() { return Get<VT_I8>(); }
    float GetSingle() { return Get<VT_R4>(); }
    double GetDouble() { return Get<VT_R8>(); }
    SCODE GetErrorCode();
    int64_t GetInt64OrInt32();
    /// The value as a condition; with `nullIsFalse`, Null reads False outside the .NET dialect.
    bool GetCondition(CodeUnit& unit, bool nullIsFalse)
    {
        return numberType_ == VT_BOOL ? Number<VT_BOOL>() != 0 : ConvertToCondition(unit, nullIsFalse);
    }
    /// The open channel that the value numbers; null, without a look-up, when a stop is requested.
    KV_Stream* GetStream(CodeUnit& unit);

    void SetBool(bool value) { Set<VT_BOOL>(ToVariantBool(value)); }
    /// Stores the 16 bits as they are.
    void SetBool(VARIANT_BOOL value) { Set<VT_BOOL>(value); }
    void SetInt16(int16_t number) { Set<VT_I2>(number); }
    void SetInt32(int32_t number) { Set<VT_I4>(number); }
    void SetInt64(int64_t number) { Set<VT_I8>(number); }
    void SetUInt32(uint32_t number) { Set<VT_UI4>(number); }
    void SetSingle(float number) { Set<VT_R4>(number); }
    void SetDouble(double number) { Set<VT_R8>(number); }
    void SetDate(DATE date) { Set<VT_DATE>(date); }
    void SetInt64OrInt32(int64_t number);
    virtual void SetErrorCode(SCODE code);
    virtual void SetNull();

    // Text.
    virtual Bstr GetBSTR(TextMode mode);
    /// Like `GetBSTR`, but a temporary may hand over its own string.
    virtual Bstr GetBSTRDefault(TextMode mode) { return GetBSTR(mode); }
    /// The bytes of the stored text, lent; nothing when the value stores none.
    virtual std::optional<std::string_view> PeekString() { return std::nullopt; }
    /// A String, or a Variant holding one, that was never given a text; a copy of it has none either.
    virtual bool HasNullText() { return false; }
    virtual wchar_t GetFirstChar();
    OwnedWString ToOwnedWString(TextMode mode);
    Bstr ToAnsiBstr();
    /// Appends the debugger's form.
    virtual void GetDisplayText(TextBuffer& out);
    /// Appends the `Print #` form (mode 0) or the `Write #` form; a negative mode cuts strings after that many units.
    virtual void GetWriteText(TextBuffer& out, int mode);
    /// `GetDisplayText` for `kDisplayTextMode`, else `GetWriteText`.
    Bstr ToText(int mode);
    static constexpr int kDisplayTextMode = -1;

    virtual void SetBSTRMove(Bstr text);
    void SetText(std::wstring_view text);
    virtual void SetChar(wchar_t character);
    /// The Mid statement: overwrites from the 0-based `start` and never changes the length.
    virtual void MidAssign(std::wstring_view source, uint32_t start);

    // Objects and boxes.
    virtual IDispatch* GetDispatch();
    virtual ComPtr<IDispatch> GetDispatchQI();
    virtual IUnknown* GetUnknown();
    virtual ComPtr<_Box> GetBoxedObject();
    virtual _Box** GetBoxPtr() { return nullptr; }
    virtual void SetDispatch(IDispatch* object);
    virtual void SetUnknown(IUnknown* object);
    /// `Set` of the object that the VARIANT holds.
    virtual void SetObjectRef(const VARIANT& object);
    virtual void SetBoxedObject(ComPtr<_Box> box);
    /// The end of a `Using` block.
    void DisposeBoxed();

    // Arrays and records.
    virtual ArrayRef GetArray();
    /// The native array of a value that is declared as an array of `element`; otherwise null. Raises nothing.
    virtual const SAFEARRAY* PeekArray(TypeMask /*element*/) { return nullptr; }
    virtual void SetArray(const ArrayRef& array);
    virtual int GetArrayDims() { return 0; }
    /// Dimensions count from 0.
    virtual int32_t GetLBound(int dimension);
    virtual int32_t GetUBound(int dimension);
    virtual void EraseArray();
    /// This value and, above it, the bounds are on the stack; all are popped.
    virtual void Redim(CodeUnit& unit, int dims, bool preserve, TypeMask elementType);
    /// This value and, above it, the indexes are on the stack: a read replaces them by the element, a store takes the
    /// source from below this value and pops them all.
    virtual void GetItem(CodeUnit& unit, int indexCount, AssignKind kind);
    virtual void AssignItem(const ElementRequest& request);
    virtual RecordRef GetRecord();
    virtual void SetRecord(const RecordRef& record);
    virtual IRecordInfo* GetRecordInfo();
    /// What keeps the array locked that this value points into.
    virtual KV_Storage* GetStorage() { return nullptr; }
    /// What keeps the temporary record alive that this value points into.
    virtual SharedValueRef GetStorageRef();

    // The whole value.
    /// A copy, never a reference. Outside the .NET dialect an object gives the value of its default member.
    virtual Variant GetVariant();
    virtual void SetVariant(const VARIANT& source) { AssignFromVariant(source); }
    virtual VARIANT* GetVariantPtr() { return nullptr; }
    /// A Variant temporary moves its contents into `out` and answers true.
    virtual bool DetachVariant(Variant& /*out*/) { return false; }
    virtual void* GetDataPtr();
    /// Where a String keeps its text, which stays null for a String that was never given one; null for any other
    /// value. Whoever has the address may read or replace the text at any time.
    virtual BSTR* GetTextSlot() { return nullptr; }
    /// Stores this value into `destination`, which converts.
    virtual void CopyTo(KV_Value& destination) = 0;
    /// Stores `source` into this value; the source converts.
    virtual void AssignFrom(KV_Value& source);
    virtual void AssignFromVariant(const VARIANT& source);
    /// Any kind of assignment statement with this value as its target.
    virtual void CompoundAssign(CodeUnit& unit, KV_Value& source, AssignKind kind);
    /// Pushes a temporary with the same contents. Null for a record, which pushes nothing.
    virtual KV_Value* CloneTemp(CodeUnit& unit) = 0;
    /// Pushes an alias of this value: the same storage, seen through a temporary.
    virtual KV_Value& MakeTempRef(CodeUnit& unit);
    /// The ANSI image for a DLL call, written back when it dies; null when the data serves as it is.
    virtual std::unique_ptr<KV_Ansivalue> MakeAnsi(TypeMask parameterType);
    /// Frees strings, arrays and objects and leaves the value empty.
    virtual void ReleaseContents() {}
    /// `ReleaseContents`; a WithEvents variable gives up its sink as well.
    virtual void Reset() { ReleaseContents(); }
    virtual void Dump(DumpWriter& writer);

    // Operators.
    /// This value is the left operand, the top of the stack the right one, which is popped. The result goes to
    /// `destination` or, without one, replaces this value, which must then be next on the stack.
    /// `folding` says that the compiler evaluates, so that the Option Compare of the module being parsed applies.
    virtual void BinaryOp(CodeUnit& unit, DyadicOp op, KV_Value* destination, bool folding);
    /// The result goes to `destination` or, without one, replaces this value, which must then be on top of the stack.
    virtual void UnaryOp(CodeUnit& unit, MonadicOp op, KV_Value* destination);
    virtual bool Compare(CodeUnit& unit, DyadicOp op, KV_Value& other, bool nullIsFalse);
    /// this = this op source
    virtual void DyadicAssign(CodeUnit& unit, DyadicOp op, KV_Value& source);
    /// this = left op right
    virtual void DyadicStore(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right);
    virtual void Increment(CodeUnit& unit);

    // Arguments. The two `OnStack` operations are called on the top of the stack and may replace it.
    void CastOnStack(CodeUnit& unit, CastKind kind, TypeMask type);
    /// `defaultValue` is the constant declaration of an optional parameter's default, or null.
    void CoerceOnStack(CodeUnit& unit, TypeMask type, bool byValue, ArgKind kind, KV_* defaultValue);
    /// Whether the value may be passed by reference as it is. Temporaries qualify only with `acceptTemporaries`.
    bool CanBindByRef(TypeMask parameterType, bool acceptTemporaries);

protected:
    KV_Value() = default;
    KV_Value(VARTYPE numberType, void* number) : number_(number), numberType_(numberType) {}

    /// Converts a value that is no typed number to a number of `type` in `out`; false after an error.
    virtual bool ReadNumber(VARTYPE type, VARIANT& out);
    /// Stores a VARIANT that holds a number by value.
    virtual void WriteNumber(const VARIANT& number) { SetVariant(number); }

private:
    template <VARTYPE Type>
    std::optional<NumberOf<Type>> Convert();
    bool ConvertToCondition(CodeUnit& unit, bool nullIsFalse);

    void* number_ = nullptr;
    VARTYPE numberType_ = VT_EMPTY;
};

/// A value of one declared type: the questions that only a Variant can answer with yes need no conversion.
class TypedValue : public KV_Value {
public:
    bool IsArray() override { return false; }
    bool IsDate() override { return false; }
    bool IsEmpty() override { return false; }
    bool IsError(CodeUnit&) override { return false; }
    bool IsMissing() override { return false; }
    bool IsNegative() override { return false; }
    bool IsNull(CodeUnit&) override { return false; }
    bool IsNumeric() override { return false; }
    bool IsRecord() override { return false; }

protected:
    using KV_Value::KV_Value;
};

/// The value `Base` as part of a declared variable.
template <class Base>
class VariableValue : public Base {
public:
    using Base::Base;
    ValueKind GetValueKind() final { return ValueKind::Reference; }
    bool IsTemp() final { return false; }
};

} // namespace kvb
