// Questions to a VARIANT.
#include "engine/core/variant/access.h"

#include "engine/core/boxes/box_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/stores.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/typelib_import/type_queries.h"

namespace kvb {
namespace {

/// Puts the question to the VARIANT, or to the value of its object's default member.
template <class Question>
auto AskValue(const VARIANT& variant, Question question)
{
    // The test follows references, so an object held by reference is resolved too. VT_UNKNOWN does
    // not count as an object and goes to the question as it is.
    if (!VariantIsObject(variant)) return question(variant);
    // The resolved copy dies at the end of this statement, so a question must answer by value and
    // never with a pointer or view into its argument.
    return question(VariantCopyResolved(variant));
}

bool ValueHasType(const VARIANT& variant, VARTYPE type)
{
    // The match is exact once VT_BYREF is gone: an array of Errors is not an Error.
    return AskValue(variant, [&](const VARIANT& value) { return VariantContentType(value) == type; });
}

/// Nothing for what is neither a number nor Empty.
std::optional<int> SignOf(const VARIANT& value)
{
    std::optional<int> sign;
    // Empty counts as zero, so `VariantIsZero` holds for it and `VariantSgn` gives 0.
    if (VariantIsEmpty(value)) return 0;
    // The visitor supplies the type that matches the contents, so the data is read at its right
    // width; a Long of -7 sets -1. VT_INT and VT_UINT are first mapped to the 32-bit types. For
    // other contents the lambda does not run and `sign` stays empty.
    VisitNumberType(StandardVarType(VariantContentType(value)),
                    [&]<VARTYPE Type>() { sign = SignOfNumber<Type>(VariantData<NumberOf<Type>>(value)); });
    return sign;
}

/// The registered type of the objects in an array that names their interface.
KV_Type* InterfaceOfElements(SAFEARRAY* array)
{
    // An array without either flag is not asked for an interface.
    if (!array || !(array->fFeatures & (FADF_HAVEIID | FADF_DISPATCH))) return nullptr;
    const GUID iid = SafeArrayGetIIDOpt(array);
    // The two general interfaces say nothing about a particular type, and neither does a missing
    // identifier.
    if (iid == GUID{} || iid == IID_IDispatch || iid == IID_IUnknown) return nullptr;
    // There may be no selected unit, and then there is nowhere to look the type up.
    const CodeUnit* unit = PeekSelectedUnit();
    return unit ? unit->FindTypeByGuid(iid) : nullptr;
}

} // namespace

bool VariantIsMissing(const VARIANT& variant)
{
    // COM marks an omitted optional argument with this error code. The type is tested first, since
    // the code is read without a check.
    return VariantContentType(variant) == VT_ERROR && VariantData<SCODE>(variant) == DISP_E_PARAMNOTFOUND;
}

// Only a null VT_DISPATCH is Nothing; a null VT_UNKNOWN is not.
bool VariantIsNothing(const VARIANT& variant) { return VariantIsObject(variant) && !VariantData<IDispatch*>(variant); }

bool VariantIsInstanceOf(const VARIANT& variant, TypeMask type)
{
    // Without an object there is no interface to ask for, so the types must be equal.
    if (!VariantIsObject(variant)) return VariantTypeMask(variant) == type;
    // Only the success of the query counts; the reference it yields is released at once.
    return static_cast<bool>(Query<IUnknown>(VariantGetDispatch(variant), type.GetTypeGuid(SelectedUnit())));
}

bool VariantIsDate(const VARIANT& variant)
{
    return AskValue(variant, [](const VARIANT& value) {
        if (!VariantIsString(value)) return VariantContentType(value) == VT_DATE;
        // Text is a date when it converts. The conversion works in place, so it gets a copy and
        // the caller's string stays text.
        Variant copy = VariantCopyByValue(value);
        return VariantToDateInPlace(copy);
    });
}

bool VariantIsError(const VARIANT& variant, CodeUnit& unit)
{
    // The dialect is tested first, so that in the .NET dialect no default member is called for an
    // answer already known.
    return !unit.IsNetDialect() && ValueHasType(variant, VT_ERROR);
}

bool VariantIsNull(const VARIANT& variant, CodeUnit& unit)
{
    return !unit.IsNetDialect() && ValueHasType(variant, VT_NULL);
}

bool VariantIsNumeric(const VARIANT& variant, bool acceptText)
{
    return AskValue(variant, [&](const VARIANT& value) {
        const VARTYPE type = StandardVarType(VariantContentType(value));
        // Decided before the number test, so that a Date follows `acceptText` alone.
        if (type == VT_DATE) return !acceptText;
        // Only text with `acceptText` gets past this line. Empty counts as numeric, Null does not.
        if (type != VT_BSTR || !acceptText) return type == VT_EMPTY || IsNumberVarType(type);
        Variant copy = VariantCopyByValue(value);
        return VariantTryNumeric(copy, SelectedUnit());
    });
}

// An empty sign equals neither -1 here nor 0 in `VariantIsZero`, so Null and text are neither
// negative nor zero, and no error is raised for them.
bool VariantIsNegative(const VARIANT& variant) { return AskValue(variant, SignOf) == -1; }

bool VariantIsZero(const VARIANT& variant) { return AskValue(variant, SignOf) == 0; }

int VariantSgn(const VARIANT& variant)
{
    return AskValue(variant, [](const VARIANT& value) {
        // Text is not converted: the string "-5" has no sign and ends in a type mismatch below.
        // Null has an error of its own.
        if (const std::optional<int> sign = SignOf(value)) return *sign;
        return Failure<int>(VariantContentType(value) == VT_NULL ? Error::InvalidUseOfNull : Error::TypeMismatch);
    });
}

VARTYPE VariantRuntimeVarType(const VARIANT& variant)
{
    VARTYPE type = VariantContentType(variant);
    // The .NET dialect reports an array of Variants as an array of objects: 8201 in place of 8204.
    if (type == (VT_ARRAY | VT_VARIANT) && SelectedDialect() == Dialect::Net) return VT_ARRAY | VT_DISPATCH;
    if (type != VT_DISPATCH || SelectedDialect() == Dialect::Net) return type;
    // An object answers with the type of its default member, so one whose default is a Long gives
    // VT_I4. If the member cannot be read, the error is dropped and the answer is VT_DISPATCH.
    return TryIgnoringErrors([&] { type = VariantCopyResolved(variant).vt; }) ? type : VARTYPE{VT_DISPATCH};
}

TypeMask VariantTypeMask(const VARIANT& variant)
{
    SAFEARRAY** array = VariantIsArray(variant) ? &VariantData<SAFEARRAY*>(variant) : nullptr;
    const TypeMask mask = TypeMask::FromVarType(VariantContentType(variant), array, VariantGetRecordInfo(variant));
    // The VARTYPE of an array says only that it holds objects; the interface recorded in the array
    // narrows the mask to a registered type where one is found.
    const KV_Type* elements = array ? InterfaceOfElements(*array) : nullptr;
    return elements ? mask.WithElement(elements->GetTypeMask()) : mask;
}

OwnedWString VariantTypeNameText(const VARIANT& variant)
{
    if (VariantIsObject(variant)) return ObjectTypeName(VariantGetDispatch(variant));
    IRecordInfo* record = VariantGetRecordInfo(variant);
    // Record information exists for a single record and for an array of records, so both get the
    // record's own name here and the array gains its brackets below.
    OwnedWString name = record ? RecordInfoName(record) : OwnedWString(TypeMaskName(VariantTypeMask(variant)));
    if (VariantIsArray(variant)) name += L"()";
    return name;
}

uint32_t VarTypeSize(VARTYPE type)
{
    // Tested before the switch, because these bits would keep the cases from matching. Both kinds
    // are stored as one pointer, whatever they lead to.
    if (type & (VT_BYREF | VT_ARRAY)) return sizeof(void*);
    switch (type) {
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(void*);
    case VT_ERROR: return sizeof(SCODE);
    case VT_VARIANT: return sizeof(VARIANT);
    }
    // Stays 0 when the visitor knows no number of this type.
    uint32_t size = 0;
    VisitNumberType(StandardVarType(type), [&]<VARTYPE Type>() { size = sizeof(NumberOf<Type>); });
    return size;
}

IDispatch* VariantGetDispatch(const VARIANT& variant)
{
    // Nothing gives null without an error, so null alone does not show a failure.
    return VariantIsObject(variant) ? VariantData<IDispatch*>(variant)
                                    : Failure<IDispatch*>(Error::NotAnObjectReference);
}

IUnknown* VariantGetUnknown(const VARIANT& variant)
{
    // IDispatch derives from IUnknown, so either pointer can be read as an IUnknown.
    if (VariantIsObject(variant) || VariantIsUnknown(variant)) return VariantData<IUnknown*>(variant);
    return Failure<IUnknown*>(Error::Automation);
}

ComPtr<IDispatch> VariantGetDispatchRef(const VARIANT& variant)
{
    if (VariantIsObject(variant)) return ComPtr<IDispatch>(VariantData<IDispatch*>(variant));
    return Query<IDispatch>(VariantGetUnknown(variant));
}

RecordRef VariantGetRecord(const VARIANT& variant)
{
    if (!VariantIsRecord(variant)) return Failure<RecordRef>(Error::TypeMismatch);
    // The record information and the data pointer sit side by side in the last VARIANT, for an
    // owned record and for a reference alike.
    const VARIANT& holder = LastInChain(variant);
    return {holder.pRecInfo, holder.pvRecord};
}

ArrayRef VariantGetArray(const VARIANT& variant)
{
    if (!VariantIsArray(variant)) return Failure<ArrayRef>(Error::TypeMismatch);
    // Passes the address of the array pointer, so that a holder of the result can also replace the
    // array. The VARIANT, or the variable it refers to, must outlive it.
    return {&VariantData<SAFEARRAY*>(variant), VariantTypeMask(variant), VariantGetRecordInfo(variant)};
}

int32_t VariantLBound(const VARIANT& variant, int dimension)
{
    return AskValue(variant, [&](const VARIANT& value) {
        // The bound is a plain number, worked out while the resolved copy still holds the array.
        return VariantIsArray(value) ? VariantGetArray(value).LBound(dimension) : Failure<int32_t>(Error::TypeMismatch);
    });
}

int32_t VariantUBound(const VARIANT& variant, int dimension)
{
    return AskValue(variant, [&](const VARIANT& value) {
        return VariantIsArray(value) ? VariantGetArray(value).UBound(dimension) : Failure<int32_t>(Error::TypeMismatch);
    });
}

int VariantArrayDims(const VARIANT& variant)
{
    // Unlike the bounds, this does not ask an object for its default member.
    if (!VariantIsArray(variant)) return 0;
    const SAFEARRAY* array = VariantData<SAFEARRAY*>(variant);
    return array ? array->cDims : KV_UNKDIM;
}

IRecordInfo* VariantGetRecordInfo(const VARIANT& variant)
{
    switch (VariantContentType(variant)) {
    case VT_RECORD: return LastInChain(variant).pRecInfo;
    // The array keeps it alive.
    case VT_ARRAY | VT_RECORD: return SafeArrayGetRecordInfoOpt(VariantData<SAFEARRAY*>(variant)).Get();
    default: return nullptr;
    }
}

std::optional<std::string_view> VariantPeekString(const VARIANT& variant)
{
    if (!VariantIsString(variant)) return std::nullopt;
    // The view points into the string itself and ends with it; copy the bytes before the VARIANT
    // changes.
    return BstrBytes(VariantData<BSTR>(variant));
}

ComPtr<_Box> VariantGetBoxed(const VARIANT& variant)
{
    ComPtr<_Box> box;
    BoxAssignVariant(*box.Put(), variant);
    return box;
}

} // namespace kvb
