// Let, Set, the compound assignments and the other statements that change a Variant or what it refers to.
#include "engine/core/variant/assignment.h"

#include "engine/core/arrays/array_ops.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/evaluators.h"
#include "engine/core/variant/file_transfer.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/strings.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/value_bridge.h"

#include <algorithm>

namespace kvb {
namespace {

// Carries out the statements that change a Variant, with `VariantAssignOp` choosing the path by
// the kind of assignment. Let and Set differ in how they treat objects; compound operators, file
// transfer and alignment each go their own way. Mid and ReDim first go to the end of a chain of
// references and then respect what is there: a Variant may change its type, a typed variable may
// not. Where a step can fail, the new contents are mostly built aside and put in last, so that a
// failure leaves the old ones.
void SetFromValue(VARIANT& target, KV_Value& source)
{
    if (source.IsBoxed()) return VariantSetBoxed(target, source.GetBoxedObject().Get());
    const ComPtr<IDispatch> object = source.IsObject() ? source.GetDispatchQI() : nullptr;
    // A null `object` means Nothing or an object without IDispatch. Only Nothing may be stored as
    // a null here; the other case goes on to the next line and is kept as an IUnknown.
    if (object || (source.IsObject() && source.IsNothing())) return VariantSetDispatch(target, object.Get());
    if (source.IsObject() || source.IsUnknown()) return VariantSetUnknown(target, source.GetUnknown());
    VariantAssignValue(target, source);
}

void LetFromValue(VARIANT& target, KV_Value& source)
{
    // A value with a number type skips the question about objects.
    if (source.NumberType() == VT_EMPTY && source.IsObject())
        return VariantAssign(target, Variant(source.GetDispatchQI()));
    VariantAssignValue(target, source);
}

void AlignVariant(VARIANT& target, CodeUnit& unit, const VARIANT& source, AssignKind kind)
{
    // Masking VT_ARRAY refuses arrays of records along with single records.
    if ((VariantContentType(target) & ~VT_ARRAY) == VT_RECORD) return RaiseError(Error::BuiltinNotImplemented);
    Bstr field = VariantToBSTR(target, TextMode::Locale);
    // The source's text is a temporary that lives until the end of this statement, just long
    // enough for the copy. The field keeps its length.
    AlignText({field.Get(), field.Length()}, VariantToBSTR(source, TextMode::Locale).View(), kind);
    // If a conversion above raised an error, the target keeps its old value.
    if (!unit.StopRequested()) VariantSetBstrMove(target, std::move(field));
}

void TransferVariant(VARIANT& variant, KV_Stream* stream, AssignKind kind)
{
    if (stream) VariantStreamIO(variant, *stream, kind == AssignKind::Get ? Transfer::Get : Transfer::Put);
}

} // namespace

void VariantAssignOp(VARIANT& target, CodeUnit& unit, KV_Value& source, AssignKind kind)
{
    // In the .NET dialect a Let falls through to the next line and acts as Set, so this test must
    // come first.
    if (IsLet(kind) && !unit.IsNetDialect()) return LetFromValue(target, source);
    if (IsLet(kind) || kind == AssignKind::Set) return SetFromValue(target, source);
    if (IsCompound(kind)) return VariantDyadicAssign(target, unit, CompoundOperator(kind), source);
    if (kind == AssignKind::Get || kind == AssignKind::Put)
        return TransferVariant(target, source.GetStream(unit), kind);
    if (kind == AssignKind::LSet || kind == AssignKind::RSet) AlignVariant(target, unit, ValueToVariant(source), kind);
}

void VariantMidAssign(VARIANT& target, std::wstring_view source, uint32_t start)
{
    VARIANT& holder = LastInChain(target);
    if (!VariantIsString(holder)) {
        // A reference leads to a variable of a fixed type, which cannot become a string.
        if (IsByRef(holder)) return RaiseError(Error::TypeMismatch);
        Variant text = VariantCopyByValue(holder);
        // The conversion is tried on a copy, so a failure leaves `holder` as it was.
        if (VariantConvertInPlace(text, VT_BSTR) != Error::None) return;
        ReplaceContents(holder, text.Detach());
    }
    if (VariantIsString(holder)) BstrOverwrite(VariantData<BSTR>(holder), start, source);
}

void VariantRedim(VARIANT& target, CodeUnit& unit, int dims, bool preserve, TypeMask elementType)
{
    VARIANT& holder = LastInChain(target);
    const bool hasType = !elementType.IsNone();
    const VARTYPE wanted = VT_ARRAY | (hasType ? TypeMaskToVarType(elementType.Element()) : VARTYPE{VT_VARIANT});
    // An owning Variant can take any array. A reference needs an array of the same element type:
    // one to a Long array refuses ReDim As Double, but accepts ReDim without a type.
    const bool fits =
        !IsByRef(holder) || (VariantIsArray(holder) && (!hasType || VariantContentType(holder) == wanted));
    if (!fits || !elementType.Element().CanBeInVariant()) {
        // The operands are two for each dimension and one more, so 5 for two dimensions. This
        // early exit has to pop them itself, since the statement that would do so is not reached.
        unit.PopValues(2 * dims + 1);
        return RaiseError(Error::TypeMismatch);
    }

    if (VariantIsArray(holder)) {
        ArrayRef array = VariantGetArray(holder);
        return ArrayRedimStatement(array, unit, dims, preserve, elementType, &holder.vt);
    }
    // The old value stays until the array is there: a bound may be this very variable, or be refused.
    VARIANT fresh{};
    // `fresh.parray` starts null, which later shows whether an array was made.
    fresh.vt = wanted;
    ArrayRef array(&fresh.parray, hasType ? elementType : KV_VARIANT);
    // The statement pops copies, because the operand may be what keeps `holder` alive.
    for (int operand = 0; operand <= 2 * dims; ++operand) unit.PushValue(unit.Values().FromTop(2 * dims));
    // The loop reads at a fixed depth because each push moves the next operand there: with one
    // dimension, a b c becomes a b c a b c. This call uses up the upper three.
    ArrayRedimStatement(array, unit, dims, preserve, elementType);
    // Null after a refused ReDim, and then the old value stays.
    if (fresh.parray) ReplaceContents(holder, fresh);
    unit.PopValues(2 * dims + 1);
}

void VariantEraseArray(VARIANT& target) { EraseArray(VariantGetArray(target)); }

void AlignText(std::span<wchar_t> field, std::wstring_view text, AssignKind kind)
{
    // The text may be the field's own.
    const size_t length = std::min(field.size(), text.size());
    // With a field of 5 and the text "abc", RSet starts at 2 and LSet at 0. Longer text is cut at
    // its end in both cases.
    const size_t start = kind == AssignKind::RSet ? field.size() - length : 0;
    // The move must come before the fills, which could otherwise blank text that lies inside the
    // field.
    std::char_traits<wchar_t>::move(field.data() + start, text.data(), length);
    std::ranges::fill(field.first(start), L' ');
    std::ranges::fill(field.subspan(start + length), L' ');
}

} // namespace kvb
