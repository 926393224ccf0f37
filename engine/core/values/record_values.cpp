// Assigning, copying and measuring whole records.
#include "engine/core/values/record_values.h"

#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/ansi_value.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/value_bridge.h"

#include <algorithm>
#include <cstring>

namespace kvb {

void KV_TypeValue::GetDisplayText(TextBuffer& out)
{
    type_.AppendTypeName(out.AppendChar(L'{'));
    out.AppendChar(L'@').AppendPrefixedHex(data_).AppendChar(L'}');
}

RecordRef KV_TypeValue::GetRecord() { return {type_.GetRecordInfo(), data_}; }
void KV_TypeValue::SetRecord(const RecordRef& record) { GetRecord().Assign(record); }

void KV_TypeValue::CopyTo(KV_Value& destination)
{
    const TypeMask target = destination.GetTypeMask();
    if (target == KV_VARIANT || target == KV_BOX) return destination.SetRecord(GetRecord());
    if (!target.IsRecord() || target.GetRecDefType() != type_.GetRecDefType()) return RaiseError(Error::TypeMismatch);
    if (void* data = destination.GetDataPtr(); data != data_) type_.CopyData(data, data_);
}

void KV_TypeValue::AssignFrom(KV_Value& source)
{
    if (TypeMasksCompatible(source.GetTypeMask(), type_)) return source.CopyTo(*this);
    if (source.IsBoxed()) return AssignFromVariant(source.GetVariant());
    if (source.IsObject()) return AssignFromVariant(ValueToVariant(source));
    if (!source.IsRecord()) return RaiseError(Error::TypeMismatch);
    SetRecord(source.GetRecord());
}

void KV_TypeValue::AssignFromVariant(const VARIANT& source)
{
    const Variant defaultMember = VariantIsObject(source) ? VariantCopyResolved(source) : Variant();
    const VARIANT& contents = VariantIsObject(source) ? defaultMember : source;
    if (!VariantIsRecord(contents)) return RaiseError(Error::TypeMismatch);
    SetRecord(VariantGetRecord(contents));
}

void KV_TypeValue::CompoundAssign(CodeUnit& unit, KV_Value& source, AssignKind kind)
{
    if (kind == AssignKind::LSet) return CopyBytesFrom(source);
    KV_Value::CompoundAssign(unit, source, kind);
}

void KV_TypeValue::CopyBytesFrom(KV_Value& source)
{
    const TypeMask sourceType = source.GetTypeMask();
    if (sourceType == type_) return source.CopyTo(*this);
    // Bytes that stand for strings, arrays or objects can be neither duplicated nor overwritten.
    if (!type_.IsBlittable() || !sourceType.IsBlittable()) return RaiseError(Error::TypeMismatch);
    std::memmove(data_, source.GetDataPtr(), std::min(type_.GetStorageSize(), sourceType.GetStorageSize()));
}

KV_Value& KV_TypeValue::MakeTempRef(CodeUnit& unit) { return unit.Values().Emplace<KV_TypeValue>(data_, type_); }

std::unique_ptr<KV_Ansivalue> KV_TypeValue::MakeAnsi(TypeMask)
{
    return type_.MayHoldText() ? MakeAnsiRecord(*this) : nullptr;
}

void KV_TypeValue::UnaryOp(CodeUnit& unit, MonadicOp op, KV_Value* destination)
{
    if (op != KV_OPNUM_LEN && op != KV_OPNUM_LENB) return KV_Value::UnaryOp(unit, op, destination);
    const uint32_t size = op == KV_OPNUM_LEN ? type_.GetPackedSize() : type_.GetStorageSize();
    if (destination) return destination->SetUInt32(size);
    unit.PopValue();
    unit.NewTempUInt32(size);
}

} // namespace kvb
