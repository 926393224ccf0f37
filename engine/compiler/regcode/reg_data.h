// What the register code needs at run time to reach the fields of records in arrays.
#pragma once

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/regcode/register_code.h"
#include "engine/core/arrays/elements.h"
#include "engine/core/values/array_values.h"

namespace kvb {

/// The field that the instruction names in the frame's `storage`; null when the array has no such record.
[[gnu::always_inline]] inline std::byte* FindRecordField(const RegCode& code, std::byte* storage, const RegInstr& in,
                                                         int32_t index)
{
    const RegArray& array = code.arrays[in.n];
    std::byte* holder = array.module ? array.module->DefaultInstance()->RequireStorage() : storage;
    const SAFEARRAY* records = reinterpret_cast<KV_ArrayValue*>(holder + array.place)->Array().Get();
    auto* record = records ? static_cast<std::byte*>(FindElement(*records, {&index, 1})) : nullptr;
    return record ? record + in.c : nullptr;
}

} // namespace kvb
