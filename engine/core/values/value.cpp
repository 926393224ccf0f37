// The default behaviour of values: most of it goes through a temporary VARIANT.
#include "engine/core/values/value.h"

#include "engine/core/boxes/box_calls.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/ansi_value.h"
#include "engine/core/values/object_values.h"
#include "engine/core/values/storage.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/strings.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/runtime/files/stream_table.h"

namespace kvb {

namespace {

/// Lets `fill` put something into a VARIANT, and assigns that.
template <class Fill>
void SetThroughVariant(KV_Value& target, Fill fill)
{
    Variant source;
    fill(source);
    // Empty is ambiguous: `fill` may have meant it, or may have failed. Only together with a
    // requested stop does it count as a failure, and then the target keeps its old contents.
    if (source.vt != VT_EMPTY || !IsStopRequested()) target.SetVariant(source);
}

/// The `Set` statement. The target decides how the source is read.
void SetReference(CodeUnit& unit, KV_Value& target, KV_Value& source)
{
    // An object target takes an IDispatch, and a source that is not boxed is read with regard to
    // the target's declared type. Every other target takes a plain IUnknown.
    if (target.IsObject()) {
        const ComPtr<IDispatch> object =
            source.IsBoxed() ? source.GetDispatchQI() : ObjectForPlace(source, target.GetTypeMask());
        // A null object alone is no failure and is stored as Nothing. The stop flag is what tells
        // a failed read, after which the target is not touched.
        if (!unit.StopRequested()) target.SetDispatch(object.Get());
    } else {
        IUnknown* object = source.GetUnknown();
        if (!unit.StopRequested()) target.SetUnknown(object);
    }
}

} // namespace

// What the value is.

VARTYPE KV_Value::GetDeclaredVarType() { return TypeMaskToVarType(GetTypeMask()); }
VARTYPE KV_Value::GetContentVarType() { return GetDeclaredVarType(); }

OwnedWString KV_Value::GetTypeName()
{
    // A value that holds a VARIANT is named after its present contents, not its declaration.
    // Late-bound types are likewise named by content, through a temporary VARIANT; the rest get
    // their declared name, with a suffix for arrays.
    if (const VARIANT* held = GetVariantPtr()) return VariantTypeNameText(*held);
    const TypeMask type = GetTypeMask();
    if (type.IsLateBound()) return VariantTypeNameText(ValueToVariant(*this));
    TextBuffer name;
    type.WriteArraySuffix(name.Append(TypeMaskName(type)));
    return name.ToOwnedWString();
}

// These tests use ValueToVariant and not GetVariant, so they look at a reference as it stands,
// without the dereferencing that GetVariant does by default.
bool KV_Value::IsArray() { return VariantIsArray(ValueToVariant(*this)); }
bool KV_Value::IsDate() { return VariantIsDate(ValueToVariant(*this)); }
bool KV_Value::IsEmpty() { return VariantIsEmpty(ValueToVariant(*this)); }
bool KV_Value::IsError(CodeUnit& unit) { return VariantIsError(ValueToVariant(*this), unit); }
bool KV_Value::IsInstanceOf(TypeMask type) { return GetTypeMask() == type; }
bool KV_Value::IsMissing() { return VariantIsMissing(ValueToVariant(*this)); }
bool KV_Value::IsNegative() { return VariantIsNegative(ValueToVariant(*this)); }
bool KV_Value::IsNull(CodeUnit& unit) { return VariantIsNull(ValueToVariant(*this), unit); }
bool KV_Value::IsNumeric() { return VariantIsNumeric(ValueToVariant(*this), true); }
bool KV_Value::IsRecord() { return VariantIsRecord(ValueToVariant(*this)); }

// Numbers.

template <VARTYPE Type>
std::optional<NumberOf<Type>> KV_Value::Convert()
{
    // A stored number is converted directly, without a VARIANT; `numberType_` selects the source
    // type. VisitNumberType returns false for a value that is not a typed number, and only then is
    // the slower way through ReadNumber taken.
    NumberOf<Type> result{};
    bool fits = false;
    const bool isTypedNumber = VisitNumberType(numberType_, [&]<VARTYPE From>() {
        NumberOf<From> number = Number<From>();
        // Stored booleans are corrected before the conversion, so the result does not depend on
        // their raw bits.
        if constexpr (From == VT_BOOL) number = FixBooleanValue(number);
        fits = ConvertNumber<Type, From>(number, result);
    });
    if (fits) return result;
    // The number was there but did not fit: 70000 read as a 16-bit integer, whose maximum is
    // 32767, ends here. Going on to ReadNumber would only try the same number again.
    if (isTypedNumber) return Failure<std::optional<NumberOf<Type>>>(Error::Overflow);

    // Left uninitialized on purpose: it is read only after ReadNumber has returned true.
    VARIANT number;
    if (!ReadNumber(Type, number)) return std::nullopt;
    return NumberField<Type>(number);
}

#define KVB_INSTANTIATE_CONVERT(name, type, cpp, mask) template std::optional<cpp> KV_Value::Convert<type>();
// The body of Convert is visible in this source file alone, so each number type must be
// instantiated here for other files to link. A type added to the list is covered automatically.
KVB_NUMBER_TYPES(KVB_INSTANTIATE_CONVERT)
#undef KVB_INSTANTIATE_CONVERT

bool KV_Value::ReadNumber(VARTYPE type, VARIANT& out)
{
    const Variant contents = GetVariant();
    // A default member that failed leaves Empty, which must not pass for zero.
    if (contents.vt == VT_EMPTY && IsStopRequested()) return false;
    return VariantReadNumber(contents, type, out);
}

bool KV_Value::ConvertToCondition(CodeUnit& unit, bool nullIsFalse)
{
    // The cheapest source comes first: a typed number needs no VARIANT, and a held VARIANT is
    // tested in place. Only other values pay for a temporary. A typed number cannot be Null, so
    // `nullIsFalse` does not matter for it.
    if (numberType_ != VT_EMPTY) return GetBool() != 0;
    if (const VARIANT* held = GetVariantPtr()) return VariantToBoolNullFalse(*held, unit, nullIsFalse);
    return VariantToBoolNullFalse(GetVariant(), unit, nullIsFalse);
}

SCODE KV_Value::GetErrorCode() { return VariantToErrorCode(GetVariant()); }
int64_t KV_Value::GetInt64OrInt32() { return g_platform.int64Variants ? GetInt64() : GetInt32(); }

KV_Stream* KV_Value::GetStream(CodeUnit& unit)
{
    const int32_t fileNumber = GetInt32();
    // A failed conversion still returns some integer, so the stop flag must be checked before that
    // is looked up as a file number.
    return unit.StopRequested() ? nullptr : GetOpenStream(unit, fileNumber);
}

void KV_Value::SetInt64OrInt32(int64_t number)
{
    if (g_platform.int64Variants) return SetInt64(number);
    // Without 64-bit Variants the cast keeps the low 32 bits: 4294967297 would be stored as 1.
    SetInt32(static_cast<int32_t>(number));
}

void KV_Value::SetErrorCode(SCODE code)
{
    SetThroughVariant(*this, [&](VARIANT& source) { VariantSetError(source, code); });
}

void KV_Value::SetNull() { SetThroughVariant(*this, VariantSetNull); }

// Text.

Bstr KV_Value::GetBSTR(TextMode mode) { return VariantToBSTR(GetVariant(), mode); }
wchar_t KV_Value::GetFirstChar() { return VariantFirstChar(GetVariant()); }
OwnedWString KV_Value::ToOwnedWString(TextMode mode) { return OwnedWString(GetBSTR(mode).View()); }

Bstr KV_Value::ToAnsiBstr()
{
    // A stored text is converted from where it lies, which saves a copy. The `kvb::` is needed
    // because this method hides the free function of the same name.
    if (const auto bytes = PeekString()) return kvb::ToAnsiBstr(BytesAsText(*bytes));
    return kvb::ToAnsiBstr(GetBSTR(TextMode::Locale).View());
}

void KV_Value::GetDisplayText(TextBuffer& out) { VariantDisplayText(ValueToVariant(*this), out); }
void KV_Value::GetWriteText(TextBuffer& out, int mode) { VariantPrintText(ValueToVariant(*this), out, mode); }

Bstr KV_Value::ToText(int mode)
{
    TextBuffer text;
    if (mode == kDisplayTextMode)
        GetDisplayText(text);
    else
        GetWriteText(text, mode);
    return text.ToBstr();
}

// SetChar calls SetText, which calls this, and this calls SetVariant. A class that overrides this
// method therefore changes how all three store a text.
void KV_Value::SetBSTRMove(Bstr text) { SetVariant(Variant(std::move(text))); }

void KV_Value::SetText(std::wstring_view text)
{
    // When no copy could be made, the target keeps its old text.
    if (Bstr copy = ToBstr(text)) SetBSTRMove(std::move(copy));
}

void KV_Value::SetChar(wchar_t character) { SetText({&character, 1}); }

void KV_Value::MidAssign(std::wstring_view source, uint32_t start)
{
    // There is no text to overwrite in place in the general case, so a converted copy is changed
    // and assigned back. If the conversion fails, the value must not be replaced by a text that
    // was never read.
    Bstr text = GetBSTR(TextMode::Locale);
    if (IsStopRequested()) return;
    BstrOverwrite(text.Get(), start, source);
    SetBSTRMove(std::move(text));
}

// Objects and boxes.

IDispatch* KV_Value::GetDispatch() { return Failure<IDispatch*>(Error::TypeMismatch); }
// Builds on GetUnknown, so a class that overrides GetUnknown gets this as well, while for others
// the error is raised there.
ComPtr<IDispatch> KV_Value::GetDispatchQI() { return Query<IDispatch>(GetUnknown()); }
IUnknown* KV_Value::GetUnknown() { return Failure<IUnknown*>(Error::TypeMismatch); }
ComPtr<_Box> KV_Value::GetBoxedObject() { return VariantGetBoxed(GetVariant()); }
void KV_Value::SetDispatch(IDispatch*) { RaiseError(Error::TypeMismatch); }
void KV_Value::SetUnknown(IUnknown*) { RaiseError(Error::TypeMismatch); }
void KV_Value::SetObjectRef(const VARIANT&) { RaiseError(Error::TypeMismatch); }

void KV_Value::SetBoxedObject(ComPtr<_Box> box)
{
    SetThroughVariant(*this, [&](VARIANT& source) { VariantSetBoxed(source, box.Get()); });
}

void KV_Value::DisposeBoxed()
{
    // This share keeps the box alive when the value lets go of it. The value is emptied first, so
    // whatever runs during BoxDispose no longer finds the box in it.
    const ComPtr<_Box> box = GetBoxedObject();
    ReleaseContents();
    BoxDispose(box.Get());
}

// Arrays and records. Only the classes that can hold one override these.

ArrayRef KV_Value::GetArray() { return Failure<ArrayRef>(Error::TypeMismatch); }
RecordRef KV_Value::GetRecord() { return Failure<RecordRef>(Error::TypeMismatch); }
int32_t KV_Value::GetLBound(int dimension) { return VariantLBound(GetVariant(), dimension); }
int32_t KV_Value::GetUBound(int dimension) { return VariantUBound(GetVariant(), dimension); }
void KV_Value::EraseArray() { RaiseError(Error::TypeMismatch); }
void KV_Value::AssignItem(const ElementRequest&) { RaiseError(Error::TypeMismatch); }
IRecordInfo* KV_Value::GetRecordInfo() { return GetTypeMask().IsRecord() ? GetTypeMask().GetRecordInfo() : nullptr; }
// An empty reference has a share count of 0, so DataDiesWith never takes such a value for the last
// holder of a record.
SharedValueRef KV_Value::GetStorageRef() { return {}; }

void KV_Value::Redim(CodeUnit& unit, int dims, bool, TypeMask)
{
    // The operands must go even though the statement fails, or the stack would be out of step: two
    // for each dimension and one more, so 5 for two dimensions.
    unit.PopValues(2 * dims + 1);
    RaiseError(Error::TypeMismatch);
}

// The operands are removed before the error is raised, to leave the stack as a successful access
// would. With two indexes, a read pops 2 values and a store pops 4.
void KV_Value::GetItem(CodeUnit& unit, int indexCount, AssignKind kind)
{
    // After a read, this value stands in for the element.
    unit.PopValues(IsStore(kind) ? indexCount + 2 : indexCount);
    RaiseError(Error::TypeMismatch);
}

void KV_Value::SetArray(const ArrayRef& array)
{
    SetThroughVariant(*this, [&](VARIANT& source) { VariantSetArray(source, array); });
}

void KV_Value::SetRecord(const RecordRef& record)
{
    SetThroughVariant(*this, [&](VARIANT& source) { VariantSetRecord(source, record); });
}

// The whole value.

Variant KV_Value::GetVariant()
{
    Variant contents = ValueToVariant(*this);
    // The result must not depend on this value's storage, so a reference is replaced by what it
    // refers to. PopAsVariant differs: it keeps a reference whose data outlives the value.
    if (IsByRef(contents)) VariantDerefInPlace(contents);
    return contents;
}

// MakeTempRef and the Get and Put statements rely on this address, so a class has to override it
// to support their default versions.
void* KV_Value::GetDataPtr() { return Failure<void*>(Error::TypeMismatch); }
void KV_Value::AssignFrom(KV_Value&) { RaiseError(Error::TypeMismatch); }
void KV_Value::AssignFromVariant(const VARIANT&) { RaiseError(Error::TypeMismatch); }

void KV_Value::CompoundAssign(CodeUnit& unit, KV_Value& source, AssignKind kind)
{
    // Plain and compound assignments are sorted out by their predicates first; the switch sees
    // only the remaining kinds.
    if (IsLet(kind)) return AssignFrom(source);
    if (IsCompound(kind)) return DyadicAssign(unit, CompoundOperator(kind), source);
    switch (kind) {
    case AssignKind::Set: return SetReference(unit, *this, source);
    // Aligning needs a text to be overwritten in place, which the general value does not have;
    // strings handle these two kinds themselves.
    case AssignKind::LSet:
    case AssignKind::RSet: return RaiseError(Error::TypeMismatch);
    case AssignKind::Get:
    case AssignKind::Put:
        // Here `source` is the file number, and this value is the variable to fill or to write
        // out. A number that gives no stream yields null, and then nothing is transferred.
        if (KV_Stream* stream = source.GetStream(unit)) {
            const auto direction = kind == AssignKind::Get ? Transfer::Get : Transfer::Put;
            GetTypeMask().StreamGetPut(*stream, direction, GetDataPtr());
        }
        return;
    default: return;
    }
}

KV_Value& KV_Value::MakeTempRef(CodeUnit& unit)
{
    // The reference points into this value's own data and does not keep the value alive.
    return unit.ValueFromVariant(GetDataPtr(), GetTypeMask(), GetRecordInfo());
}

std::unique_ptr<KV_Ansivalue> KV_Value::MakeAnsi(TypeMask) { return nullptr; }

void KV_Value::Dump(DumpWriter& writer)
{
    TextBuffer& out = writer.Field(L"value");
    // These have no written form, and a dump must not raise an error.
    if (IsArray() || IsRecord() || GetContentVarType() == VT_UNKNOWN)
        GetDisplayText(out);
    else
        GetWriteText(out, kDumpForm);
    GetTypeMask().Dump(writer);
}

} // namespace kvb
