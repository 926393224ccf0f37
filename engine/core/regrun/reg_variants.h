// Untyped locals in register code: a Variant register is the VARIANT of a local or of a temporary, and its subtype is
// looked at when the code runs. Arithmetic and comparisons of the plain numbers are done here exactly as the nodes'
// formulas do them; anything else (a text, Empty, Null, a date, an object, Currency, Decimal, an error, a result that
// would widen to another type or overflow) gives no number, and the whole statement is then run by its node, which
// only a statement that has shown no effect yet may do.
#pragma once

#include "engine/compiler/regcode/register_code.h"
#include "engine/core/arithmetic/plain_number.h"

#include <optional>

namespace kvb::regvariants {

/// The bits of an instruction's `x`.
inline constexpr uint8_t kAsClause = kRegAsClause; ///< hand over as a clause that the previous one has declined
inline constexpr uint8_t kIntoLocal = 2;           ///< the target is a local, whose old contents may need releasing
inline constexpr uint8_t kTruth = 4;               ///< a jump's truth for which it does not jump
inline constexpr uint8_t kHasStep = 8;             ///< a counter's loop has a Step
/// After a call, where no statement may go to its node from its start: an operand may be an untyped result that holds
/// anything, which the nodes' kernel then works on (regvarcalls::ByKernel).
inline constexpr uint8_t kByKernel = 0x20;
/// An operand of an operator after a call that HoldVariant has held across a later call of the statement: where it
/// holds kHeldMark, its VARIANT lies on the value stack, the right one's above the left one's.
inline constexpr uint8_t kLeftHeld = 0x40;
inline constexpr uint8_t kRightHeld = 0x80;
/// What a held register holds while its VARIANT lies on the value stack. A result of that type owns something, so
/// that HoldVariant never leaves one of its own in the register.
inline constexpr VARTYPE kHeldMark = VT_ERROR;

/// The operators that are done here; the others leave the statement to its node from the start.
constexpr bool IsPlainOperator(DyadicOp op)
{
    switch (op) {
    case KV_OPNUM_ADD:
    case KV_OPNUM_SUB:
    case KV_OPNUM_MUL:
    case KV_OPNUM_DIV:
    case KV_OPNUM_IDV:
    case KV_OPNUM_MOD:
    case KV_OPNUM_AND:
    case KV_OPNUM_OR:
    case KV_OPNUM_XOR: return true;
    default: return IsComparison(op);
    }
}

[[gnu::always_inline]] inline PlainNumber Read(const std::byte* place) { return ReadPlain(place, VT_VARIANT); }

/// False, and nothing changes, for no number, or for a local that holds what a plain store may not overwrite. A
/// temporary holds whatever the last statement left there, which is never more than a number.
[[gnu::always_inline]] inline bool Write(std::byte* place, const PlainNumber& number, uint8_t flags)
{
    if (!(flags & kIntoLocal)) reinterpret_cast<VARIANT*>(place)->vt = VT_EMPTY;
    return WritePlain(place, VT_VARIANT, number);
}

/// A typed number of `type` (VT_I4, VT_R8, VT_BOOL, or the VT_I2 or VT_UI1 of a constant) as a Variant.
[[gnu::always_inline]] inline PlainNumber OfTyped(const std::byte* data, uint16_t type)
{
    if (type == VT_R8) return PlainNumber::Real(*reinterpret_cast<const double*>(data));
    const int32_t whole = *reinterpret_cast<const int32_t*>(data);
    return type == VT_I4 ? PlainNumber{VT_I4, whole} : PlainNumber::Whole(type, whole);
}

PlainNumber Combine(DyadicOp op, const PlainNumber& left, const PlainNumber& right);

/// Whether the two VARIANTs are a Long and a Long or an Integer, in either order, whose numbers are then `left` and
/// `right`: the commonest pairs, whose sums, products and comparisons are those of Longs.
[[gnu::always_inline]] inline bool AreLongs(const VARIANT& a, const VARIANT& b, int32_t& left, int32_t& right)
{
    if (a.vt == VT_I4 && b.vt == VT_I4) {
        left = a.lVal;
        right = b.lVal;
        return true;
    }
    if (a.vt == VT_I4 && b.vt == VT_I2) {
        left = a.lVal;
        right = b.iVal;
        return true;
    }
    if (a.vt == VT_I2 && b.vt == VT_I4) {
        left = a.iVal;
        right = b.lVal;
        return true;
    }
    return false;
}

/// Whether the target of a result that is a Long may simply take it: a temporary, or a local that holds no more than
/// Empty, Null, an Integer, a Long, a Single, a Double, a Currency or a Date, which own nothing (a Boolean or a Byte
/// is left to Write's general way).
[[gnu::always_inline]] inline bool TakesLong(const VARIANT& target, uint8_t flags)
{
    return !(flags & kIntoLocal) || target.vt <= VT_DATE;
}

/// target = source, when the source holds a Long and the target may take it; false, and nothing changes, otherwise.
[[gnu::always_inline]] inline bool CopyLong(std::byte* target, const VARIANT& source, uint8_t flags)
{
    auto& into = *reinterpret_cast<VARIANT*>(target);
    if (source.vt != VT_I4 || !TakesLong(into, flags)) return false;
    into.vt = VT_I4;
    into.lVal = source.lVal;
    return true;
}

/// target = left op right for such a pair, when the result is a Long too and the target takes it plainly (TakesLong);
/// false for everything else, which `Apply` does.
template <DyadicOp Op>
[[gnu::always_inline]] inline bool ApplyToLongs(std::byte* target, const std::byte* left, const std::byte* right,
                                                uint8_t flags)
{
    auto& result = *reinterpret_cast<VARIANT*>(target);
    int32_t a, b;
    if (!AreLongs(*reinterpret_cast<const VARIANT*>(left), *reinterpret_cast<const VARIANT*>(right), a, b) ||
        !TakesLong(result, flags))
        return false;
    int32_t number;
    if constexpr (IsSumDifferenceOrProduct(Op)) {
        if (!CheckedArithmetic<Op>(a, b, number)) return false;
    } else {
        static_assert(Op == KV_OPNUM_IDV || Op == KV_OPNUM_MOD);
        if (b <= 0 || !CheckedQuotient(Op, a, b, number)) return false;
    }
    result.vt = VT_I4;
    result.lVal = number;
    return true;
}

/// The comparison of such a pair; nothing for any other.
[[gnu::always_inline]] inline std::optional<bool> CompareLongs(DyadicOp op, const std::byte* left,
                                                               const std::byte* right)
{
    int32_t a, b;
    if (!AreLongs(*reinterpret_cast<const VARIANT*>(left), *reinterpret_cast<const VARIANT*>(right), a, b))
        return std::nullopt;
    return Compare(op, a, b);
}

/// target = left op right for the commonest cases of the operators that Apply does by their number: a comparison of
/// such a pair, which gives a Boolean, and And, Or or Xor of two Booleans, which gives one too (the tests of
/// `If c = 97 Or c = 101 Then`); false for everything else, and nothing changes.
[[gnu::always_inline]] inline bool ApplyToLongsOrTruths(DyadicOp op, std::byte* target, const std::byte* left,
                                                        const std::byte* right, uint8_t flags)
{
    auto& result = *reinterpret_cast<VARIANT*>(target);
    const auto& a = *reinterpret_cast<const VARIANT*>(left);
    const auto& b = *reinterpret_cast<const VARIANT*>(right);
    if (!TakesLong(result, flags)) return false;
    int16_t truth;
    if (a.vt == VT_BOOL && b.vt == VT_BOOL) {
        // Only True and False are plain Booleans.
        const auto isTruth = [](int16_t v) { return v == VARIANT_TRUE || v == VARIANT_FALSE; };
        if (!isTruth(a.boolVal) || !isTruth(b.boolVal)) return false;
        if (op != KV_OPNUM_AND && op != KV_OPNUM_OR && op != KV_OPNUM_XOR) return false;
        truth = Bitwise(op, a.boolVal, b.boolVal);
    } else {
        int32_t x, y;
        if (!IsComparison(op) || !AreLongs(a, b, x, y)) return false;
        truth = ToVariantBool(Compare(op, x, y));
    }
    result.vt = VT_BOOL;
    result.boolVal = truth;
    return true;
}

/// target = left op right.
template <DyadicOp Op>
[[gnu::always_inline]] inline bool Apply(std::byte* target, const std::byte* left, const std::byte* right,
                                         uint8_t flags)
{
    return Write(target, CombinePlain<Op>(Read(left), Read(right)), flags);
}

inline bool Apply(DyadicOp op, std::byte* target, const std::byte* left, const std::byte* right, uint8_t flags)
{
    return Write(target, Combine(op, Read(left), Read(right)), flags);
}

/// The first test of a loop over a Variant counter, as its head makes it: whether the counter is past the limit
/// already; nothing when one of them is no plain number.
[[gnu::always_inline]] inline std::optional<bool> IsPast(const std::byte* counter, const std::byte* step,
                                                         const std::byte* limit)
{
    const PlainNumber current = Read(counter);
    const PlainNumber last = Read(limit);
    const PlainNumber by = step ? Read(step) : PlainNumber{VT_I4, 1};
    if (!current || !last || !by) return std::nullopt;
    return IsBeyondLimit(current, by, last);
}

/// The Next of a loop over a Variant counter: whether it is past the limit; nothing when the counter is no plain
/// number, would change its type, or cannot be stored.
[[gnu::always_inline]] inline std::optional<bool> Advance(std::byte* counter, const std::byte* step,
                                                          const std::byte* limit)
{
    // The commonest loop, a Long counter by one up to a Long limit, as the general way below would count it. Below
    // the highest Long, one more always fits: the counter is raised in place, which here costs less than a checked sum.
    auto& count = *reinterpret_cast<VARIANT*>(counter);
    const auto& bound = *reinterpret_cast<const VARIANT*>(limit);
    if (!step && count.vt == VT_I4 && bound.vt == VT_I4 && count.lVal != INT32_MAX) [[likely]] {
        ++count.lVal;
        return IsBeyondLimit(count.lVal, LONG{1}, bound.lVal);
    }
    const PlainNumber current = Read(counter);
    const PlainNumber by = step ? Read(step) : ConvertPlain({VT_I4, 1}, current.type);
    const PlainNumber next = CombinePlain<KV_OPNUM_ADD>(current, by);
    const PlainNumber last = Read(limit);
    if (next.type != current.type || !last || !Write(counter, next, kIntoLocal)) return std::nullopt;
    return IsBeyondLimit(next, by, last);
}

} // namespace kvb::regvariants
