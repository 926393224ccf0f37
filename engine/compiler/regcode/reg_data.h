// What the register code needs at run time to reach the fields of records in arrays and the characters of Strings.
#pragma once

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/regcode/reg_texts.h"
#include "engine/compiler/regcode/register_code.h"
#include "engine/core/arrays/elements.h"
#include "engine/core/values/array_values.h"
#include "engine/core/values/string_values.h"
#include "engine/core/variant/strings.h"

#include <cstring>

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

/// Mid$(text, start, 1) of the String variable of the Text register `place` in the frame's `storage`, as a Char: -1
/// past its end.
[[gnu::always_inline]] inline int32_t CharOfText(std::byte* storage, uint16_t place, int32_t start)
{
    const std::string_view bytes = regtexts::TextVariableAt(storage, place).TextBytes();
    if (static_cast<uint32_t>(start - 1) >= bytes.size() / sizeof(wchar_t)) return -1;
    wchar_t character;
    std::memcpy(&character, bytes.data() + (start - 1) * sizeof(wchar_t), sizeof character);
    return character;
}

/// Compares two Chars as the nodes compare their texts.
[[gnu::noinline]] inline bool CompareChars(KV_CodeImp& code, DyadicOp op, int32_t left, int32_t right)
{
    if (!code.ComparesText()) return Compare(op, left, right);
    const wchar_t leftText = static_cast<wchar_t>(left), rightText = static_cast<wchar_t>(right);
    return StringOpKernel(op, {&leftText, left < 0 ? 0u : 1u}, {&rightText, right < 0 ? 0u : 1u}, code, false);
}

} // namespace kvb
