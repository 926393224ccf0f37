// A set of the bits that an enumeration names.
#pragma once

#include <type_traits>

namespace kvb {

/// Each member of `E` is a bit mask. `KVB_FLAG_OPERATORS(E)` beside the enumeration makes `E::A | E::B` a set.
template <class E>
class Flags {
public:
    using Word = std::underlying_type_t<E>;

    constexpr Flags() = default;
    constexpr Flags(E flag) : bits_(static_cast<Word>(flag)) {}
    static constexpr Flags FromBits(Word bits) { return static_cast<E>(bits); }

    constexpr Word Bits() const { return bits_; }
    constexpr bool Any() const { return bits_ != 0; }
    constexpr bool None() const { return bits_ == 0; }
    /// Whether any of `flags` is set.
    constexpr bool Has(Flags flags) const { return (bits_ & flags.bits_) != 0; }
    constexpr bool HasAll(Flags flags) const { return (bits_ & flags.bits_) == flags.bits_; }
    constexpr Flags Without(Flags flags) const { return FromBits(bits_ & ~flags.bits_); }

    constexpr void Set(Flags flags, bool on = true) { *this = on ? *this | flags : Without(flags); }
    constexpr void Clear(Flags flags) { *this = Without(flags); }

    constexpr Flags operator|(Flags other) const { return FromBits(bits_ | other.bits_); }
    constexpr Flags operator&(Flags other) const { return FromBits(bits_ & other.bits_); }
    constexpr Flags& operator|=(Flags other) { return *this = *this | other; }
    constexpr bool operator==(const Flags&) const = default;

private:
    Word bits_ = 0;
};

#define KVB_FLAG_OPERATORS(E)                                                                                          \
    constexpr ::kvb::Flags<E> operator|(E left, E right) { return ::kvb::Flags<E>(left) | right; }

/// The number behind a member of an enumeration.
template <class E>
requires std::is_enum_v<E>
constexpr auto ToNumber(E member) { return static_cast<std::underlying_type_t<E>>(member); }

} // namespace kvb
