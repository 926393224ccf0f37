// Assigning, resizing and indexing whole arrays.
#include "engine/core/values/array_values.h"

#include "engine/core/arrays/array_ops.h"
#include "engine/core/arrays/elements.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/value_bridge.h"

namespace kvb {

KV_ArrayValue::KV_ArrayValue(TypeMask type, IRecordInfo* recordInfo)
    : array_(&ownSlot_, type, recordInfo), dims_(type.GetDims())
{
}

KV_ArrayValue::KV_ArrayValue(const ArrayRef& array, int dims) : array_(array), dims_(dims) {}

bool KV_ArrayValue::CheckDynamic() const { return dims_ < 0 || Failure(Error::ExpectingDynamicArray); }

Bstr KV_ArrayValue::GetBSTR(TextMode) { return ArrayToString(array_); }
void KV_ArrayValue::GetDisplayText(TextBuffer& out) { ArrayShapeText(array_, out); }
void KV_ArrayValue::GetWriteText(TextBuffer&, int) { RaiseError(Error::TypeMismatch); }

void KV_ArrayValue::SetBSTRMove(Bstr text)
{
    if (CheckDynamic()) StringToArray(array_, text.Get());
}

ArrayRef KV_ArrayValue::GetArray()
{
    EnsureRecordArray(array_);
    return array_;
}

void KV_ArrayValue::SetArray(const ArrayRef& array)
{
    if (CheckDynamic()) ArrayAssign(array_, array);
}

void KV_ArrayValue::EraseArray() { kvb::EraseArray(array_); }

void KV_ArrayValue::Redim(CodeUnit& unit, int dims, bool preserve, TypeMask elementType)
{
    if (!CheckDynamic()) return unit.PopValues(2 * dims + 1);
    ArrayRedimStatement(array_, unit, dims, preserve, elementType);
}

void KV_ArrayValue::GetItem(CodeUnit& unit, int indexCount, AssignKind kind)
{
    ArrayElementPtr(array_, unit, indexCount, kind);
}

void KV_ArrayValue::AssignItem(const ElementRequest& request) { ArrayElementAssign(array_, request); }

void KV_ArrayValue::AssignFrom(KV_Value& source)
{
    if (source.IsBoxed()) return AssignFromVariant(source.GetVariant());
    if (source.IsObject()) return AssignFromVariant(ValueToVariant(source));
    if (source.GetContentVarType() == VT_BSTR) return SetBSTRMove(source.GetBSTR(TextMode::Locale));
    if (!source.IsArray()) return RaiseError(Error::TypeMismatch);
    SetArray(source.GetArray());
}

void KV_ArrayValue::AssignFromVariant(const VARIANT& source)
{
    const Variant defaultMember = VariantIsObject(source) ? VariantCopyResolved(source) : Variant();
    const VARIANT& contents = VariantIsObject(source) ? defaultMember : source;
    if (VariantIsString(contents)) return SetBSTRMove(VariantToBSTR(contents, TextMode::Locale));
    if (!VariantIsArray(contents)) return RaiseError(Error::TypeMismatch);
    SetArray(VariantGetArray(contents));
}

KV_Value* KV_ArrayValue::CloneTemp(CodeUnit& unit)
{
    KV_Value& clone =
        unit.Values().Emplace<KV_TempArrayValue>(GetTypeMask().WithDims(KV_UNKDIM), array_.GetRecordInfo());
    clone.SetArray(array_);
    return &clone;
}

KV_Value& KV_ArrayValue::MakeTempRef(CodeUnit& unit) { return unit.Values().Emplace<KV_RefArrayValue>(array_, dims_); }

void KV_ArrayValue::BinaryOp(CodeUnit& unit, DyadicOp op, KV_Value* destination, bool folding)
{
    Bstr rightText = unit.PopAsBstr(op == KV_OPNUM_CAT ? TextMode::NullAsEmpty : TextMode::Locale);
    Bstr leftText = GetBSTR(TextMode::NullAsEmpty);
    if (!destination) unit.PopValue();
    KV_Value& left = unit.NewTempString(std::move(leftText));
    unit.NewTempString(std::move(rightText));
    left.BinaryOp(unit, op, destination, folding);
    if (destination) unit.PopValue();
}

KV_TempArrayValue::KV_TempArrayValue(TypeMask type, IRecordInfo* recordInfo) : KV_ArrayValue(type, recordInfo)
{
    if (type.GetDims() == 1) RedimArray(array_, ArrayBounds::NoElements(), {.resizable = false});
}

} // namespace kvb
