// Copying VARIANTs and storing into them. A store follows a chain of references to its end, and a reference to a typed
// variable keeps its type: the value is converted, and a failed conversion stores nothing.
#pragma once

#include "engine/core/values/number_types.h"
#include "engine/core/variant/access.h"

#include <span>

namespace kvb {

/// Whether clearing a VARIANT of this type has anything to release.
constexpr bool OwnsResource(VARTYPE type)
{
    return !(type & VT_BYREF) && (type == VT_BSTR || type == VT_DISPATCH || type == VT_UNKNOWN || type >= VT_RECORD);
}

/// Overwrites the VARIANT itself, reference or not, and takes over what `contents` owns. The old contents are released
/// last, because a dying object may run code that looks at the variable.
inline void ReplaceContents(VARIANT& target, const VARIANT& contents)
{
    VARIANT old = target;
    target = contents;
    if (OwnsResource(old.vt)) FreeVariant(old);
}

inline void ClearVariant(VARIANT& variant) { ReplaceContents(variant, VARIANT{}); }

// Copies. A failure raises and gives Empty.

/// How deep arrays of Variants may nest in one another. The system's own copies and releases recurse through every
/// level, and this many leave most of a 1 MB stack to the caller.
constexpr int kMostVariantNesting = 1000;
/// Raises an overflow, and answers false, when arrays nest deeper in the value than `kMostVariantNesting`.
bool CheckVariantNesting(const VARIANT& value);
bool CheckVariantNesting(std::span<const VARIANT> values);

/// Never a reference.
Variant VariantCopyByValue(const VARIANT& source);
/// The same, and an object gives the value of its default member.
Variant VariantCopyResolved(const VARIANT& source);
void VariantDerefInPlace(VARIANT& variant);
/// An object gives way to the value of its default member, and a reference to what it refers to.
void ResolveDefaultMember(VARIANT& variant, CodeUnit& unit);
/// The same in the selected unit.
void ResolveDefaultMember(VARIANT& variant);
/// A .NET box gives way to its value.
void VariantUnbox(VARIANT& variant);

/// A reference to data of `type`; `record` is lent and needed for a record.
VARIANT VariantMakeByRef(VARTYPE type, void* data, IRecordInfo* record = nullptr);
/// The empty value of a type, for an argument that a callee fills in.
void VariantInitTyped(VARIANT& variant, VARTYPE type, IRecordInfo* record);

// Stores.

/// Stores a value that is no reference, objects as they are.
void VariantStore(VARIANT& target, Variant value);

template <VARTYPE Type>
void VariantSet(VARIANT& target, NumberOf<Type> number)
{
    if (IsByRef(target)) return VariantStore(target, Variant::Adopt(NumberAsVariant<Type>(number)));
    ReplaceContents(target, NumberAsVariant<Type>(number));
}

inline void VariantSetBool(VARIANT& target, bool value) { VariantSet<VT_BOOL>(target, ToVariantBool(value)); }
inline void VariantSetInt16(VARIANT& target, int16_t number) { VariantSet<VT_I2>(target, number); }
void VariantSetNull(VARIANT& target);
void VariantSetError(VARIANT& target, SCODE code);
/// The marker of an omitted argument.
inline void VariantSetMissing(VARIANT& target) { VariantSetError(target, DISP_E_PARAMNOTFOUND); }
inline void VariantSetBstrMove(VARIANT& target, Bstr text) { VariantStore(target, Variant(std::move(text))); }
inline void VariantSetString(VARIANT& target, std::wstring_view text) { VariantSetBstrMove(target, ToBstr(text)); }
inline void VariantSetChar(VARIANT& target, wchar_t unit) { VariantSetString(target, {&unit, 1}); }
inline void VariantSetDispatch(VARIANT& target, IDispatch* lent) { VariantStore(target, Variant(lent)); }
void VariantSetUnknown(VARIANT& target, IUnknown* lent);
/// Stores the box's value.
void VariantSetBoxed(VARIANT& target, _Box* lent);
// These two store a copy.
void VariantSetRecord(VARIANT& target, const RecordRef& record);
void VariantSetArray(VARIANT& target, const ArrayRef& array);

/// Stores a copy of the source's value, objects as they are.
void VariantSetTyped(VARIANT& target, const VARIANT& source);
/// A plain assignment: an object source gives, and a referenced object takes, the value of its default member.
void VariantAssign(VARIANT& target, const VARIANT& source);

} // namespace kvb
