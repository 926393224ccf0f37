// What the register code needs at run time to reach the fields of records in arrays and the characters of Strings.
#pragma once

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/regcode/register_code.h"
#include "engine/core/arrays/elements.h"
#include "engine/core/regrun/reg_texts.h"
#include "engine/core/values/array_values.h"
#include "engine/core/values/string_values.h"
#include "engine/core/variant/strings.h"
#include "engine/declarations/frames/user_block_help.h"

#include <cstring>
#include <type_traits>
#include <utility>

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

/// The bytes of the record that the innermost With block keeps, when it is one of `type`; null otherwise, and in a
/// frame that has no With blocks, as a light call's has not, for their statements are nodes.
template <class Frame>
[[gnu::noinline]] void* WithRecord(const Frame& frame, TypeMask type)
{
    if constexpr (std::is_same_v<Frame, KV_UserBlockHelp>) {
        KV_Value* object = frame.WithDepth() > 0 ? frame.GetWithObject({}) : nullptr;
        return object && object->GetTypeMask() == type ? object->GetDataPtr() : nullptr;
    }
    return nullptr;
}

/// Raises what the nodes raise for a field of the innermost With block where WithRecord finds no record of `type`:
/// the stand-in that a With which has failed leaves (Empty) is no record, and no block at all is a wrong With.
template <class Frame>
[[gnu::noinline]] void RaiseForWithRecord(const Frame& frame, TypeMask type)
{
    if constexpr (std::is_same_v<Frame, KV_UserBlockHelp>) {
        if (frame.GetWithObject(type)) RaiseError(Error::TypeMismatch);
    } else {
        RaiseError(Error::WrongWith);
    }
}

/// Begins a With block over the record that `object`, a variable or an element, pushes at once, as its node does.
[[gnu::noinline]] inline bool BeginWithBlock(CodeUnit& code, KV_UserBlockHelp& frame, KV_& object)
{
    // An element beyond the bounds, or a stop, leaves the block unopened, as the nodes leave it.
    if (!object.Execute(code) || code.StopRequested()) return false;
    frame.PushWith();
    return true;
}

/// The untyped local whose value lies at `local` = what `source` gives by its node, such as the array that Array
/// makes of constants, as the nodes' store takes it. False when it has raised.
[[gnu::noinline]] inline bool LetByNode(CodeUnit& code, KV_& source, std::byte* local)
{
    if (!source.Execute(code) || code.StopRequested()) return false;
    reinterpret_cast<KV_Value*>(local)->CompoundAssign(code, code.TopValue(), AssignKind::Let);
    code.PopValue();
    return !code.StopRequested();
}

/// Pushes the reference to a field that `operand` pushes, as its node does for a parameter by reference, and puts
/// its address into the register at `registerA`. False after raising.
[[gnu::noinline]] inline bool PushFieldReference(CodeUnit& code, KV_& operand, std::byte* registerA)
{
    if (!operand.Execute(code) || code.StopRequested()) return false;
    const KV_Value* value = &code.TopValue();
    std::memcpy(registerA, &value, sizeof value);
    return true;
}

/// Reads into the register `registerA` (a Byte, an Integer or a Boolean widened to a Long) or stores from it the
/// number that a LoadHeldNumber or StoreHeldNumber names in the record's bytes; or tells, before anything changes,
/// what the nodes raise for it: an index beyond the array's bounds, which they find first, or a number beyond its
/// element's range.
[[gnu::always_inline]] inline Error AccessHeldNumber(const RegField& field, std::byte* record, bool load,
                                                     std::byte* registerA, int32_t index)
{
    std::byte* number = record + field.offset;
    const auto move = [&]<class Number>(Number) {
        if (field.indexed) {
            const int64_t at = int64_t{index} - field.lower;
            if (at < 0 || at >= field.count) return Error::IndexOutOfRange;
            number += at * sizeof(Number);
        }
        if constexpr (sizeof(Number) >= sizeof(int32_t)) {
            if (load)
                std::memcpy(registerA, number, sizeof(Number));
            else
                std::memcpy(number, registerA, sizeof(Number));
        } else {
            int32_t whole;
            if (load) {
                Number held;
                std::memcpy(&held, number, sizeof held);
                whole = held;
                std::memcpy(registerA, &whole, sizeof whole);
                return Error::None;
            }
            std::memcpy(&whole, registerA, sizeof whole);
            if (field.element == RegType::Bool) whole = ToVariantBool(whole != 0);
            Number held;
            if (!NarrowInteger(whole, held)) return Error::Overflow;
            std::memcpy(number, &held, sizeof held);
        }
        return Error::None;
    };
    switch (field.element) {
    case RegType::Byte: return move(uint8_t{});
    case RegType::Integer:
    case RegType::Bool: return move(int16_t{});
    case RegType::Double:
    case RegType::Currency: return move(double{});
    default: return move(int32_t{});
    }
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
[[gnu::noinline]] inline bool CompareChars(CodeUnit& code, DyadicOp op, int32_t left, int32_t right)
{
    if (!code.ComparesText()) return Compare(op, left, right);
    const wchar_t leftText = static_cast<wchar_t>(left), rightText = static_cast<wchar_t>(right);
    return StringOpKernel(op, {&leftText, left < 0 ? 0u : 1u}, {&rightText, right < 0 ? 0u : 1u}, code, false);
}

} // namespace kvb
