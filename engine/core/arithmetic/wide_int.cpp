// Schoolbook arithmetic on 32-bit words.
#include "engine/core/arithmetic/wide_int.h"

#include <bit>

namespace kvb {

// Scans down from the top word, so the first word that is not zero settles the answer: 2^32 has 1
// in word 1 and gives 1 * 32 + 1 = 33. Zero gives 0, which IsZero relies on.
int WideInt::BitLength() const
{
    for (int i = kWords; i-- > 0;)
        if (words_[i]) return i * 32 + std::bit_width(words_[i]);
    return 0;
}

std::strong_ordering WideInt::operator<=>(const WideInt& other) const
{
    // The scan stops at word 0 even if that is equal too, so equal numbers still have a word to
    // compare.
    int i = kWords - 1;
    while (i > 0 && words_[i] == other.words_[i]) --i;
    return words_[i] <=> other.words_[i];
}

WideInt& WideInt::operator+=(const WideInt& other)
{
    uint64_t carry = 0;
    for (int i = 0; i < kWords; ++i, carry >>= 32) {
        carry += static_cast<uint64_t>(words_[i]) + other.words_[i];
        words_[i] = static_cast<uint32_t>(carry);
    }
    return *this;
}

WideInt& WideInt::operator-=(const WideInt& other)
{
    int64_t borrow = 0;
    // The shift keeps the sign, so a borrow stays -1 for the next word: 0 - 1 stores 0xFFFFFFFF
    // and carries -1 on.
    for (int i = 0; i < kWords; ++i, borrow >>= 32) {
        borrow += static_cast<int64_t>(words_[i]) - other.words_[i];
        words_[i] = static_cast<uint32_t>(borrow);
    }
    return *this;
}

WideInt WideInt::operator*(const WideInt& other) const
{
    WideInt product;
    for (int i = 0; i < kWords; ++i) {
        if (!words_[i]) continue;
        uint64_t carry = 0;
        for (int j = 0; i + j < kWords; ++j, carry >>= 32) {
            // The sum cannot overflow: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1.
            carry += static_cast<uint64_t>(words_[i]) * other.words_[j] + product.words_[i + j];
            product.words_[i + j] = static_cast<uint32_t>(carry);
        }
    }
    return product;
}

void WideInt::MultiplyAdd(uint32_t factor, uint32_t addend)
{
    uint64_t carry = addend;
    for (uint32_t& word : words_) {
        carry += static_cast<uint64_t>(word) * factor;
        word = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
}

uint32_t WideInt::DivideSmall(uint32_t divisor)
{
    uint64_t rest = 0;
    for (int i = (BitLength() + 31) / 32; i-- > 0;) {
        // `rest` is below the divisor here, so the quotient of each step fits one word. The
        // divisor must not be zero.
        rest = rest << 32 | words_[i];
        words_[i] = static_cast<uint32_t>(rest / divisor);
        rest %= divisor;
    }
    return static_cast<uint32_t>(rest);
}

WideInt WideInt::Divide(const WideInt& divisor)
{
    if (divisor.BitLength() <= 32) return DivideSmall(divisor.words_[0]);

    // Each bit of the dividend makes room for that of the quotient.
    WideInt rest;
    for (int position = BitLength(); position-- > 0;) {
        uint32_t& word = words_[position / 32];
        const uint32_t bit = 1u << position % 32;
        rest.MultiplyAdd(2, (word & bit) != 0);
        word &= ~bit;
        // `rest` was below the divisor before it was doubled, so one subtraction at most brings it
        // back below.
        if (rest >= divisor) {
            rest -= divisor;
            word |= bit;
        }
    }
    return rest;
}

} // namespace kvb
