// What the register code needs at run time to reach the elements of arrays of numbers: Boolean, Byte, Integer, Long,
// Single, Double, Currency and untyped arrays of one dimension, local or of a module or instance. The array is looked
// up afresh at each element, so that a ReDim or an Erase anywhere is seen at once.
#pragma once

#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/regcode/register_code.h"
#include "engine/core/arithmetic/number_conversion.h"
#include "engine/core/arrays/elements.h"
#include "engine/core/regrun/reg_objects.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/array_values.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace kvb::regarrays {

/// Where the array's value lies, as the `c` of an element instruction says.
enum class Holder : uint16_t {
    Frame,    ///< at the offset n in the frame's storage
    Module,   ///< `arrays[n]`: a variable of a code module, in its one instance
    Instance, ///< at the offset n in the storage of the instance that the frame runs in
    /// `arrays[n]`: a parameter, whose slot points to the array's value; any other value, or an array of other
    /// elements, hands the statement over.
    Reference,
    /// The untyped local whose VARIANT lies at the offset n, while it holds an array of untyped elements of one
    /// dimension, as Array makes it; anything else hands the statement over.
    InVariant,
};

/// The value of an array that is not the frame's own.
template <class Frame>
[[gnu::noinline]] std::byte* HeldArray(const RegCode& code, const Frame& frame, const RegInstr& in)
{
    if (static_cast<Holder>(in.c) == Holder::Instance) return ModuleStorage(frame) + in.n;
    const RegArray& array = code.arrays[in.n];
    return array.module->DefaultInstance()->RequireStorage() + array.place;
}

/// The array that a parameter's slot points to, when it is one of the elements that the code takes, or that an
/// untyped local holds.
template <class Frame>
[[gnu::noinline]] const SAFEARRAY* ReferencedArray(const RegCode& code, const Frame& frame, const RegInstr& in)
{
    if (static_cast<Holder>(in.c) == Holder::InVariant) {
        const auto& held = *reinterpret_cast<const VARIANT*>(frame.Storage() + in.n);
        return held.vt == (VT_ARRAY | VT_VARIANT) && held.parray && held.parray->cDims == 1 ? held.parray : nullptr;
    }
    const RegArray& array = code.arrays[in.n];
    return ReferenceInSlot(frame.Storage() + array.place)->PeekArray(array.element);
}

/// The array that the instruction names; null when there is none.
template <class Frame>
[[gnu::always_inline]] inline const SAFEARRAY* FindArray(const RegCode& code, const Frame& frame, const RegInstr& in)
{
    const auto holder = static_cast<Holder>(in.c);
    if (holder >= Holder::Reference) return ReferencedArray(code, frame, in);
    std::byte* value = holder == Holder::Frame ? frame.Storage() + in.n : HeldArray(code, frame, in);
    return reinterpret_cast<KV_ArrayValue*>(value)->Array().Get();
}

/// The element that the instruction names, for the index; null when the array has none.
template <class Frame>
[[gnu::always_inline]] inline std::byte* Find(const RegCode& code, const Frame& frame, const RegInstr& in,
                                              int32_t index)
{
    const SAFEARRAY* array = FindArray(code, frame, in);
    return array ? static_cast<std::byte*>(FindElement(*array, {&index, 1})) : nullptr;
}

/// Whether an element of the C++ type is moved as it lies: a Double, a Single and a Currency's count.
template <class Element>
inline constexpr bool kMovedAsItLies =
    std::is_same_v<Element, double> || std::is_same_v<Element, float> || std::is_same_v<Element, int64_t>;

/// Reads the element, of the C++ type `Element`, into the register `a` as a Long, or as it lies; false to hand over.
template <class Element, class Frame>
[[gnu::always_inline]] inline bool Load(const RegCode& code, const Frame& frame, const RegInstr& in,
                                        std::byte* registerA, int32_t index)
{
    const std::byte* element = Find(code, frame, in, index);
    if (!element) [[unlikely]]
        return false;
    Element number;
    std::memcpy(&number, element, sizeof number);
    if constexpr (kMovedAsItLies<Element>) {
        std::memcpy(registerA, &number, sizeof number);
    } else {
        const int32_t whole = number;
        std::memcpy(registerA, &whole, sizeof whole);
    }
    return true;
}

/// Stores the register's number, as it lies for the elements moved so and a Long for the others, checked for the range
/// of `Element`; false to hand over, before anything changes.
template <class Element, class Frame>
[[gnu::always_inline]] inline bool Store(const RegCode& code, const Frame& frame, const RegInstr& in,
                                         const std::byte* registerA, int32_t index)
{
    Element number;
    if constexpr (kMovedAsItLies<Element>) {
        std::memcpy(&number, registerA, sizeof number);
    } else {
        int32_t whole;
        std::memcpy(&whole, registerA, sizeof whole);
        if (!NarrowInteger(whole, number)) [[unlikely]]
            return false;
    }
    std::byte* element = Find(code, frame, in, index);
    if (!element) [[unlikely]]
        return false;
    std::memcpy(element, &number, sizeof number);
    return true;
}

/// A Boolean element is True for any number but zero.
template <class Frame>
[[gnu::always_inline]] inline bool StoreBool(const RegCode& code, const Frame& frame, const RegInstr& in,
                                             const std::byte* registerA, int32_t index)
{
    int32_t whole;
    std::memcpy(&whole, registerA, sizeof whole);
    const int16_t truth = ToVariantBool(whole != 0);
    std::byte* element = Find(code, frame, in, index);
    if (!element) [[unlikely]]
        return false;
    std::memcpy(element, &truth, sizeof truth);
    return true;
}

/// The value of the array variable that `holder` and `at` name, as the nodes' operand finds it: what a parameter's
/// slot points to, whatever that holds.
template <class Frame>
[[gnu::noinline]] KV_Value& ArrayVariable(const RegCode& code, const Frame& frame, Holder holder, uint16_t at)
{
    if (holder == Holder::Reference) return *ReferenceInSlot(frame.Storage() + code.arrays[at].place);
    if (holder == Holder::Frame) return *reinterpret_cast<KV_Value*>(frame.Storage() + at);
    const RegInstr held{.n = at, .c = static_cast<RegPlace>(holder)};
    return *reinterpret_cast<KV_Value*>(HeldArray(code, frame, held));
}

/// The value of the array that an ArrayBound or a ReDim names, whose bounds are asked as the nodes ask them.
template <class Frame>
[[gnu::always_inline]] inline KV_Value& BoundedArray(const RegCode& code, const Frame& frame, const RegInstr& in)
{
    return ArrayVariable(code, frame, static_cast<Holder>(in.c), in.n);
}

/// In `x` of a ReDim: whether it keeps the elements.
inline constexpr uint8_t kPreserves = 1;

/// ReDim of the array that the instruction names, from the lower bound a to the upper bound b, by the nodes' own
/// routine, which is given the array and its bounds on the value stack as their operands leave them. False when it
/// has raised.
template <class Frame>
[[gnu::noinline]] bool Redim(CodeUnit& code, const RegCode& regCode, const Frame& frame, const RegInstr& in,
                             int32_t lower, int32_t upper)
{
    constexpr size_t kOperands = 3;
    const size_t depth = code.Values().Count();
    code.PushValue(BoundedArray(regCode, frame, in));
    code.NewTempInt32(lower);
    code.NewTempInt32(upper);
    // A temporary that could not be made has left the shortage pending, which the run loop reports.
    if (code.Values().Count() != depth + kOperands) [[unlikely]] {
        code.PopValuesTo(depth);
        return false;
    }
    code.Values().FromTop(kOperands - 1).Redim(code, 1, in.x & kPreserves, TypeMask());
    return !code.StopRequested();
}

/// The array variable of a and c = that of b and x, as the nodes' store of one array into another copies it.
template <class Frame>
[[gnu::noinline]] bool AssignArray(CodeUnit& code, const RegCode& regCode, const Frame& frame, const RegInstr& in)
{
    KV_Value& source = ArrayVariable(regCode, frame, static_cast<Holder>(in.x), in.b);
    ArrayVariable(regCode, frame, static_cast<Holder>(in.c), in.a).CompoundAssign(code, source, AssignKind::Let);
    return !code.StopRequested();
}

/// The array variable of a and c = the array on top of the value stack, a call's result, which it pops.
template <class Frame>
[[gnu::noinline]] bool StoreArrayResult(CodeUnit& code, const RegCode& regCode, const Frame& frame, const RegInstr& in)
{
    ArrayVariable(regCode, frame, static_cast<Holder>(in.c), in.a)
        .CompoundAssign(code, code.TopValue(), AssignKind::Let);
    code.PopValue();
    return !code.StopRequested();
}

/// The type of the elements of an array of two dimensions, in bits of an instruction's `x` that no other flag of an
/// element's instruction uses. `CurrencyOfDouble` stores a Double into a Currency element, converted once the element
/// is found, as the nodes convert it.
enum class ElementKind : uint8_t { Integer, Bool, Byte, Long, Double, Currency, CurrencyOfDouble };
inline constexpr int kKindShift = 1;
inline constexpr uint8_t kKindMask = 7;

/// Reads or stores element (first, second) of the array of two dimensions `arrays[n]`: a local when its module is
/// null. False, before anything changes, for an element that is not there or a number that it cannot take.
template <class Frame>
[[gnu::noinline]] bool AccessElement2(const RegCode& code, const Frame& frame, const RegInstr& in, std::byte* registerA,
                                      int32_t first, int32_t second)
{
    const RegArray& held = code.arrays[in.n];
    std::byte* holder = held.module ? held.module->DefaultInstance()->RequireStorage() : frame.Storage();
    const SAFEARRAY* array = reinterpret_cast<KV_ArrayValue*>(holder + held.place)->Array().Get();
    const int32_t indexes[] = {first, second};
    auto* element = array ? static_cast<std::byte*>(FindElement(*array, indexes)) : nullptr;
    if (!element) return false;
    const bool load = in.op == RegOp::LoadElement2;
    const auto kind = static_cast<ElementKind>((in.x >> kKindShift) & kKindMask);
    const auto move = [&]<class Element>(Element number) {
        if constexpr (kMovedAsItLies<Element>) {
            if (load) return std::memcpy(registerA, element, sizeof number), true;
            return std::memcpy(element, registerA, sizeof number), true;
        } else {
            int32_t whole;
            if (load) {
                std::memcpy(&number, element, sizeof number);
                whole = number;
                return std::memcpy(registerA, &whole, sizeof whole), true;
            }
            std::memcpy(&whole, registerA, sizeof whole);
            if (kind == ElementKind::Bool) whole = ToVariantBool(whole != 0);
            if (!NarrowInteger(whole, number)) return false;
            return std::memcpy(element, &number, sizeof number), true;
        }
    };
    switch (kind) {
    case ElementKind::Byte: return move(uint8_t{});
    case ElementKind::Long: return move(int32_t{});
    case ElementKind::Double: return move(double{});
    case ElementKind::Currency: return move(int64_t{});
    case ElementKind::CurrencyOfDouble: {
        double number;
        std::memcpy(&number, registerA, sizeof number);
        CY amount;
        if (!DoubleToCurrency(number, amount)) return false;
        return std::memcpy(element, &amount.int64, sizeof amount.int64), true;
    }
    default: return move(int16_t{});
    }
}

} // namespace kvb::regarrays
