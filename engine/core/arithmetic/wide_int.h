// An unsigned integer wide enough for every intermediate result of Currency and Decimal arithmetic.
#pragma once

#include <compare>
#include <cstdint>

namespace kvb {

/// Holds a 96-bit number times ten to the 57th. Callers stay within that: carries out of the top are not noticed.
class WideInt {
public:
    constexpr WideInt(uint64_t low = 0, uint32_t high = 0)
        : words_{static_cast<uint32_t>(low), static_cast<uint32_t>(low >> 32), high}
    {
    }

    uint64_t Low64() const { return static_cast<uint64_t>(words_[1]) << 32 | words_[0]; }
    uint32_t High32() const { return words_[2]; }
    int BitLength() const;
    bool IsZero() const { return BitLength() == 0; }
    bool IsOdd() const { return words_[0] & 1; }

    bool operator==(const WideInt&) const = default;
    std::strong_ordering operator<=>(const WideInt& other) const;

    WideInt& operator+=(const WideInt& other);
    /// `other` must not be the larger.
    WideInt& operator-=(const WideInt& other);
    WideInt operator*(const WideInt& other) const;
    void MultiplyAdd(uint32_t factor, uint32_t addend = 0);

    // Both leave the quotient and answer the remainder.
    uint32_t DivideSmall(uint32_t divisor);
    WideInt Divide(const WideInt& divisor);

private:
    static constexpr int kWords = 10;

    uint32_t words_[kWords];
};

} // namespace kvb
