// The conversions between numbers that are not worth inlining.
#include "engine/core/arithmetic/number_conversion.h"

namespace kvb {

bool DoubleToCurrency(double number, CY& out)
{
    // Scaling the whole number at once would lose the last digits of a large amount.
    const double whole = FixDouble(number);
    int64_t units;
    // A whole number that a Long holds is converted by the 32-bit instruction, for the 64-bit conversion of this
    // processor changes the floating-point control word twice, which costs more than the rest of the amount.
    constexpr double kLongBeyond = 0x1p31;
    if (IsBelow(__builtin_fabs(whole), kLongBeyond))
        units = int64_t{static_cast<int32_t>(whole)} * kCurrencyScale;
    else if (!RoundToInteger(whole, units) || __builtin_mul_overflow(units, kCurrencyScale, &units))
        return false;
    const auto fraction = static_cast<int32_t>(RoundHalfEven((number - whole) * kCurrencyScale));
    if (__builtin_add_overflow(units, fraction, &units)) return false;
    out.int64 = units;
    return true;
}

bool ConvertNumber(VARTYPE from, const void* number, VARTYPE to, void* out)
{
    bool converted = false;
    VisitNumberType(from, [&]<VARTYPE From>() {
        VisitNumberType(to, [&]<VARTYPE To>() {
            NumberOf<To> result{};
            converted = ConvertNumber<To, From>(*static_cast<const NumberOf<From>*>(number), result);
            if (converted) StoreNumber<To>(*static_cast<NumberOf<To>*>(out), result);
        });
    });
    return converted;
}

} // namespace kvb
