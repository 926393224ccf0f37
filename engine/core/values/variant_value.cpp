// The Variant value hands nearly all its work to the VARIANT runtime.
#include "engine/core/values/variant_value.h"

#include "engine/core/arrays/elements.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/ansi_value.h"
#include "engine/core/variant/assignment.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/evaluators.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/value_bridge.h"

namespace kvb {

// Nearly all methods pass `variant_` to a function that works on a VARIANT, and those functions
// follow references, so owned contents and a variable's data take the same path. What is decided
// here is mostly ownership: an owned value may give its contents away, while a reference must
// leave them to whoever holds them. Item access goes to the array when there is one and to the
// base class otherwise. The by-reference box value copies in when it is made and copies out when
// it dies, so its target must stay valid for its whole life.
KV_VariantValue::KV_VariantValue(void* data, VARTYPE type, IRecordInfo* recordInfo)
    : variant_(Variant::Adopt(VariantMakeByRef(type, data, recordInfo)))
{
}

VARTYPE KV_VariantValue::GetContentVarType() { return VariantContentType(variant_); }

bool KV_VariantValue::IsArray() { return VariantIsArray(variant_); }
bool KV_VariantValue::IsDate() { return VariantIsDate(variant_); }
bool KV_VariantValue::IsEmpty() { return VariantIsEmpty(variant_); }
bool KV_VariantValue::IsError(CodeUnit& unit) { return VariantIsError(variant_, unit); }
bool KV_VariantValue::IsInstanceOf(TypeMask type) { return VariantIsInstanceOf(variant_, type); }
bool KV_VariantValue::IsMissing() { return VariantIsMissing(variant_); }
bool KV_VariantValue::IsNegative() { return VariantIsNegative(variant_); }
bool KV_VariantValue::IsNothing() { return VariantIsNothing(variant_); }
bool KV_VariantValue::IsNull(CodeUnit& unit) { return VariantIsNull(variant_, unit); }
// Text counts here and a Date does not: the string "12" is numeric if it converts, a VT_DATE is
// not.
bool KV_VariantValue::IsNumeric() { return VariantIsNumeric(variant_, true); }
bool KV_VariantValue::IsObject() { return VariantIsObject(variant_); }
bool KV_VariantValue::IsRecord() { return VariantIsRecord(variant_); }
bool KV_VariantValue::IsUnknown() { return VariantIsUnknown(variant_); }

bool KV_VariantValue::ReadNumber(VARTYPE type, VARIANT& out) { return VariantReadNumber(variant_, type, out); }
// A number owns no memory or interface, so its bits can be adopted as a Variant without a copy and
// without a double release.
void KV_VariantValue::WriteNumber(const VARIANT& number) { VariantStore(variant_, Variant::Adopt(number)); }
void KV_VariantValue::SetErrorCode(SCODE code) { VariantSetError(variant_, code); }
void KV_VariantValue::SetNull() { VariantSetNull(variant_); }

Bstr KV_VariantValue::GetBSTR(TextMode mode) { return VariantToBSTR(variant_, mode); }

Bstr KV_VariantValue::GetBSTRDefault(TextMode mode)
{
    // Only an owned value takes the detaching path. A reference stands for storage that is still
    // read after this call, so its text goes through `GetBSTR` and the storage stays as it is.
    return IsOwnedValue() ? VariantDetachString(variant_, mode) : GetBSTR(mode);
}

std::optional<std::string_view> KV_VariantValue::PeekString() { return VariantPeekString(variant_); }
// A null BSTR is a valid empty string, and this tells it from an allocated one. The type must be
// tested first, because `VariantData` reads the bytes as a BSTR without a check.
bool KV_VariantValue::HasNullText() { return VariantIsString(variant_) && !VariantData<BSTR>(variant_); }
void KV_VariantValue::GetDisplayText(TextBuffer& out) { VariantDisplayText(variant_, out); }
void KV_VariantValue::GetWriteText(TextBuffer& out, int mode) { VariantPrintText(variant_, out, mode); }
void KV_VariantValue::SetBSTRMove(Bstr text) { VariantSetBstrMove(variant_, std::move(text)); }
void KV_VariantValue::MidAssign(std::wstring_view source, uint32_t start) { VariantMidAssign(variant_, source, start); }

// The pointer is lent, with no reference added, and contents that are not VT_DISPATCH raise an
// error.
IDispatch* KV_VariantValue::GetDispatch() { return VariantGetDispatch(variant_); }
// Unlike `GetDispatch` this answers a counted reference, and it also accepts VT_UNKNOWN contents
// by querying them for IDispatch.
ComPtr<IDispatch> KV_VariantValue::GetDispatchQI() { return VariantGetDispatchRef(variant_); }
IUnknown* KV_VariantValue::GetUnknown() { return VariantGetUnknown(variant_); }
ComPtr<_Box> KV_VariantValue::GetBoxedObject() { return VariantGetBoxed(variant_); }
void KV_VariantValue::SetDispatch(IDispatch* object) { VariantSetDispatch(variant_, object); }
void KV_VariantValue::SetUnknown(IUnknown* object) { VariantSetUnknown(variant_, object); }
void KV_VariantValue::SetObjectRef(const VARIANT& object) { VariantSetTyped(variant_, object); }
// The box is lent to the call; the parameter's own reference is dropped when this method returns.
void KV_VariantValue::SetBoxedObject(ComPtr<_Box> box) { VariantSetBoxed(variant_, box.Get()); }

ArrayRef KV_VariantValue::GetArray() { return VariantGetArray(variant_); }
void KV_VariantValue::SetArray(const ArrayRef& array) { VariantSetArray(variant_, array); }
// Gives 0 for contents that are no array and `KV_UNKDIM` for an array variable without an array.
int KV_VariantValue::GetArrayDims() { return VariantArrayDims(variant_); }
int32_t KV_VariantValue::GetLBound(int dimension) { return VariantLBound(variant_, dimension); }
int32_t KV_VariantValue::GetUBound(int dimension) { return VariantUBound(variant_, dimension); }
void KV_VariantValue::EraseArray() { VariantEraseArray(variant_); }

void KV_VariantValue::Redim(CodeUnit& unit, int dims, bool preserve, TypeMask elementType)
{
    VariantRedim(variant_, unit, dims, preserve, elementType);
}

void KV_VariantValue::GetItem(CodeUnit& unit, int indexCount, AssignKind kind)
{
    // Indexing anything but an array is left to the base class. For an array, `GetArray` answers a
    // reference to the array pointer inside the VARIANT, or to the one it refers to, so the
    // element is found in the array itself and not in a copy.
    if (!IsArray()) return KV_Value::GetItem(unit, indexCount, kind);
    ArrayElementPtr(GetArray(), unit, indexCount, kind);
}

void KV_VariantValue::AssignItem(const ElementRequest& request)
{
    // The same split as in `GetItem`, so that reading and writing an item agree on what is
    // indexed.
    if (!IsArray()) return KV_Value::AssignItem(request);
    ArrayElementAssign(GetArray(), request);
}

RecordRef KV_VariantValue::GetRecord() { return VariantGetRecord(variant_); }
void KV_VariantValue::SetRecord(const RecordRef& record) { VariantSetRecord(variant_, record); }
IRecordInfo* KV_VariantValue::GetRecordInfo() { return VariantGetRecordInfo(variant_); }

Variant KV_VariantValue::GetVariant() { return VariantCopyByValue(variant_); }

bool KV_VariantValue::DetachVariant(Variant& out)
{
    // A reference would hand over only a pointer to data it does not own. It refuses, leaves `out`
    // untouched, and the caller has to fall back on a copy.
    if (!IsOwnedValue()) return false;
    out = std::move(variant_);
    return true;
}

// For a reference this is the address of the data referred to. For owned contents it mostly lies
// inside `variant_`, so it is good only while this value lives and keeps its type.
void* KV_VariantValue::GetDataPtr() { return VariantGetDataPtr(variant_); }
void KV_VariantValue::CopyTo(KV_Value& destination) { VariantToValue(variant_, destination); }
void KV_VariantValue::AssignFrom(KV_Value& source) { VariantAssignValue(variant_, source); }
void KV_VariantValue::AssignFromVariant(const VARIANT& source) { VariantAssign(variant_, source); }

void KV_VariantValue::CompoundAssign(CodeUnit& unit, KV_Value& source, AssignKind kind)
{
    VariantAssignOp(variant_, unit, source, kind);
}

KV_Value* KV_VariantValue::CloneTemp(CodeUnit& unit) { return &unit.NewTempVariant(GetVariant()); }
// Passes `variant_` itself, where `CloneTemp` passes a copy, so this value must outlive the
// reference.
KV_Value& KV_VariantValue::MakeTempRef(CodeUnit& unit) { return unit.NewTempVariantRef(variant_); }

std::unique_ptr<KV_Ansivalue> KV_VariantValue::MakeAnsi(TypeMask)
{
    // The parameter type plays no part. The flag is true for contents other than a string; a
    // reference to a string counts as a string.
    return MakeAnsiString(*this, !VariantIsString(variant_));
}

bool KV_VariantValue::Compare(CodeUnit& unit, DyadicOp op, KV_Value& other, bool nullIsFalse)
{
    return VariantCompare(variant_, unit, op, other, nullIsFalse);
}

void KV_VariantValue::DyadicAssign(CodeUnit& unit, DyadicOp op, KV_Value& source)
{
    VariantDyadicAssign(variant_, unit, op, source);
}

void KV_VariantValue::DyadicStore(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right)
{
    VariantDyadicStore(variant_, unit, op, left, right);
}

void KV_VariantValue::Increment(CodeUnit& unit) { VariantIncrement(variant_, unit); }

// The base is built first, from the value in the box, so the callee works on `variant_` and not on
// the box. If the box holds 5 and the callee writes 7, others that share the box still see 5, and
// the variable gets its 7 only in the destructor. `target` is dereferenced twice and must not be
// null.
KV_ByrefVariantValue::KV_ByrefVariantValue(_Box** target) : KV_VariantValue(BoxGetValue(*target)), target_(*target) {}

// A new box, because other variables may share the old one.
KV_ByrefVariantValue::~KV_ByrefVariantValue() { StoreBox(target_, VariantGetBoxed(variant_)); }

} // namespace kvb
