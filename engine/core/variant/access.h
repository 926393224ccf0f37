// Looking into a VARIANT. A chain of references to VARIANTs is followed to its end, and any other reference counts as
// what it refers to. Interface pointers are lent.
#pragma once

#include "base/variant.h"
#include "engine/core/arrays/array_ref.h"

#include <optional>

namespace kvb {

class CodeUnit;

constexpr VARTYPE kVariantReference = VT_BYREF | VT_VARIANT;

/// The Error value of `CVErr(number)`, and back.
constexpr SCODE ErrorValueOf(uint16_t number) { return MAKE_SCODE(SEVERITY_ERROR, FACILITY_CONTROL, number); }
constexpr uint16_t ErrorNumberOf(SCODE value) { return SCODE_CODE(value); }

/// Servers use VT_INT and VT_UINT, which the language knows as its 32-bit integers.
constexpr VARTYPE StandardVarType(VARTYPE type)
{
    return type == VT_INT ? VARTYPE{VT_I4} : type == VT_UINT ? VARTYPE{VT_UI4} : type;
}

inline VARIANT& LastInChain(VARIANT& variant)
{
    VARIANT* last = &variant;
    while (last->vt == kVariantReference) last = last->pvarVal;
    return *last;
}
inline const VARIANT& LastInChain(const VARIANT& variant) { return LastInChain(const_cast<VARIANT&>(variant)); }

inline bool IsByRef(const VARIANT& variant) { return variant.vt & VT_BYREF; }
inline VARTYPE VariantContentType(const VARIANT& variant) { return LastInChain(variant).vt & ~VT_BYREF; }

/// The address of the value; for a record, of its data.
inline void* VariantGetDataPtr(const VARIANT& variant)
{
    auto& last = const_cast<VARIANT&>(LastInChain(variant));
    if (IsByRef(last) || last.vt == VT_RECORD) return last.byref;
    return last.vt == VT_DECIMAL ? static_cast<void*>(&last.decVal) : &last.llVal;
}

/// The value, which the caller knows to be a `T`.
template <class T>
T& VariantData(const VARIANT& variant)
{
    return *static_cast<T*>(VariantGetDataPtr(variant));
}

inline bool VariantIsArray(const VARIANT& variant) { return VariantContentType(variant) & VT_ARRAY; }
inline bool VariantIsEmpty(const VARIANT& variant) { return VariantContentType(variant) == VT_EMPTY; }
inline bool VariantIsString(const VARIANT& variant) { return VariantContentType(variant) == VT_BSTR; }
inline bool VariantIsObject(const VARIANT& variant) { return VariantContentType(variant) == VT_DISPATCH; }
inline bool VariantIsRecord(const VARIANT& variant) { return VariantContentType(variant) == VT_RECORD; }
inline bool VariantIsUnknown(const VARIANT& variant) { return VariantContentType(variant) == VT_UNKNOWN; }
bool VariantIsMissing(const VARIANT& variant);
bool VariantIsNothing(const VARIANT& variant);
bool VariantIsInstanceOf(const VARIANT& variant, TypeMask type);

// These ask an object for its default member.
bool VariantIsDate(const VARIANT& variant);
/// Never in the .NET dialect.
bool VariantIsError(const VARIANT& variant, CodeUnit& unit);
/// Never in the .NET dialect.
bool VariantIsNull(const VARIANT& variant, CodeUnit& unit);
/// With `acceptText` the text of a number counts and a Date does not; without, it is the other way round.
bool VariantIsNumeric(const VARIANT& variant, bool acceptText);
bool VariantIsNegative(const VARIANT& variant);
bool VariantIsZero(const VARIANT& variant);
int VariantSgn(const VARIANT& variant);
/// What `VarType` answers.
VARTYPE VariantRuntimeVarType(const VARIANT& variant);

TypeMask VariantTypeMask(const VARIANT& variant);
/// What `TypeName` answers.
OwnedWString VariantTypeNameText(const VARIANT& variant);
/// Zero for a record and for types without data.
uint32_t VarTypeSize(VARTYPE type);

// These raise, and answer nothing, for contents of another kind.
IDispatch* VariantGetDispatch(const VARIANT& variant);
IUnknown* VariantGetUnknown(const VARIANT& variant);
/// Also asks an IUnknown for it.
ComPtr<IDispatch> VariantGetDispatchRef(const VARIANT& variant);
RecordRef VariantGetRecord(const VARIANT& variant);
ArrayRef VariantGetArray(const VARIANT& variant);
int32_t VariantLBound(const VARIANT& variant, int dimension);
int32_t VariantUBound(const VARIANT& variant, int dimension);

/// Zero for what is no array, `KV_UNKDIM` for one that is not allocated.
int VariantArrayDims(const VARIANT& variant);
/// Of a record or an array of records, else null.
IRecordInfo* VariantGetRecordInfo(const VARIANT& variant);
/// The bytes of a string, lent; nothing for other contents.
std::optional<std::string_view> VariantPeekString(const VARIANT& variant);
ComPtr<_Box> VariantGetBoxed(const VARIANT& variant);

} // namespace kvb
