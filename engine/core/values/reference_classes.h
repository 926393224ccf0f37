// Which class of value refers to data of a given type.
#pragma once

#include "engine/core/boxes/boxed_values.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/array_values.h"
#include "engine/core/values/object_values.h"
#include "engine/core/values/record_values.h"
#include "engine/core/values/string_values.h"
#include "engine/core/values/variant_value.h"

namespace kvb {

/// A reference to a Variant, or to a record that is known only by its record information.
class VariantRefValue : public KV_VariantValue {
public:
    VariantRefValue(void* data, TypeMask type, IRecordInfo* recordInfo)
        : KV_VariantValue(data, type.IsVariant() ? VT_VARIANT : VT_RECORD, recordInfo), type_(type),
          recordInfo_(recordInfo)
    {
    }

protected:
    TypeMask type_;

private:
    ComPtr<IRecordInfo> recordInfo_;
};

/// Answers `make.operator()<Class>(constructor arguments...)` for the class that refers to such data.
template <class Make>
KV_Value& MakeReference(const CodeUnit& unit, void* data, TypeMask type, IRecordInfo* recordInfo, Make make)
{
    if (type.IsNet() && type.IsArray()) return make.template operator()<KV_BoxedrefValue>(data, type);
    if (type.IsArray()) {
        const ArrayRef array(static_cast<SAFEARRAY**>(data), type, recordInfo);
        return make.template operator()<KV_RefArrayValue>(array, type.GetDims());
    }
    if (NumberTypeOf(type) == VT_EMPTY) type = NormalizeTypeMask(type);

    KV_Value* number = nullptr;
    VisitNumberType(NumberTypeOf(type),
                    [&]<VARTYPE Type>() { number = &make.template operator()<RefNumValue<Type>>(data); });
    if (number) return *number;

    if (type.IsString()) return make.template operator()<KV_StrrefValue>(data);
    if (type.IsFixedString()) return make.template operator()<KV_FixedstrValue>(data, type);
    if (type.IsVariant() || type == KV_RECDEFTYPE)
        return make.template operator()<VariantRefValue>(data, type, recordInfo);
    if (type == KV_UNKNOWN) return make.template operator()<KV_UnkrefValue>(data);
    if (type == KV_OBJECT && unit.IsNetDialect()) type = KV_BOX;
    if (type.IsNet()) return make.template operator()<KV_BoxedrefValue>(data, type);
    if (type.IsObject()) return make.template operator()<KV_DisprefValue>(data, type);
    if (type.IsRecord()) return make.template operator()<KV_TypeValue>(data, type);
    return make.template operator()<KV_VariantValue>(data, TypeMaskToVarType(type), nullptr);
}

} // namespace kvb
