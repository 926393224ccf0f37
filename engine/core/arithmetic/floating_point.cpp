// Floating-point errors are read off the operands and the result, with every trap masked.
#include "engine/core/arithmetic/floating_point.h"

#include "engine/core/arithmetic/kernels.h"

#include <cfloat>
#include <cmath>

#include <xmmintrin.h>

namespace kvb {
namespace {

constexpr uint32_t kSseExceptionMasks = _MM_MASK_MASK;
/// Everything masked, and the extended precision on which the mathematical library counts.
constexpr uint16_t kX87Control = 0x37F;

void LoadX87Control(uint16_t control) { asm volatile("fnclex\n\tfldcw %0" : : "m"(control) : "memory"); }

double Power(double base, double exponent)
{
    if (base == 0 && exponent < 0) return NAN;
    if (base < 0 && exponent != FixDouble(exponent)) return NAN;
    return std::pow(base, exponent);
}

/// Not inlined, so that nothing is computed outside the caller's mask.
[[gnu::noipa]] double UncheckedOp(DyadicOp op, double left, double right)
{
    switch (op) {
    case KV_OPNUM_ADD: return left + right;
    case KV_OPNUM_SUB: return left - right;
    case KV_OPNUM_MUL: return left * right;
    case KV_OPNUM_DIV:
    case KV_OPNUM_IDV:
    case KV_OPNUM_MOD: return left / right;
    case KV_OPNUM_POW: return Power(left, right);
    default: return 0;
    }
}

/// Infinities and NaNs that come from outside pass through, as they do in the processor.
Error ErrorOfResult(DyadicOp op, double left, double right, double result)
{
    if (std::isnan(result))
        return op == KV_OPNUM_DIV || !std::isunordered(left, right) ? Error::InvalidFloatOperation : Error::None;
    if (!std::isinf(result) || std::isinf(left) || std::isinf(right)) return Error::None;
    return right == 0 ? Error::DivideByZero : Error::Overflow;
}

/// What is left of the dividend when the quotient is rounded down, cut to a whole number: it has the sign of the
/// divisor. `fmod` is exact, and rounds the quotient toward zero.
[[gnu::noipa]] double FloatModulo(double left, double right)
{
    double rest = std::fmod(left, right);
    if (rest != 0 && std::signbit(rest) != std::signbit(right)) {
        rest += right;
        // A rest too small to count beside the divisor must not round up to the divisor itself.
        if (rest == right) rest = std::nextafter(right, 0.0);
    }
    return FixDouble(rest) + 0.0;
}

[[gnu::noipa]] double UncheckedFunction(MonadicOp op, double argument)
{
    switch (op) {
    case KV_OPNUM_ATN: return std::atan(argument);
    case KV_OPNUM_COS: return std::cos(argument);
    case KV_OPNUM_EXP: return std::exp(argument);
    case KV_OPNUM_LOG: return argument > 0 ? std::log(argument) : NAN;
    case KV_OPNUM_SIN: return std::sin(argument);
    case KV_OPNUM_SQR: return argument >= 0 ? std::sqrt(argument) : NAN;
    case KV_OPNUM_TAN: return std::tan(argument);
    default: return 0;
    }
}

double PowerOfTen(unsigned exponent)
{
    double power = 1;
    for (double square = 10; exponent; exponent /= 2) {
        if (exponent % 2) power *= square;
        if (exponent > 1) square *= square;
    }
    return power;
}

} // namespace

MaskedFloatingPoint::MaskedFloatingPoint() : sseControl_(_mm_getcsr())
{
    asm volatile("fnstcw %0" : "=m"(x87Control_));
    if (~sseControl_ & kSseExceptionMasks) _mm_setcsr(sseControl_ | kSseExceptionMasks);
    if (x87Control_ != kX87Control) LoadX87Control(kX87Control);
}

MaskedFloatingPoint::~MaskedFloatingPoint()
{
    if (~sseControl_ & kSseExceptionMasks) _mm_setcsr(sseControl_);
    if (x87Control_ != kX87Control) LoadX87Control(x87Control_);
}

double GuardedDoubleOp(DyadicOp op, double left, double right)
{
    Error error;
    {
        const MaskedFloatingPoint masked;
        const double result = UncheckedOp(op, left, right);
        error = ErrorOfResult(op, left, right, result);
        if (error == Error::None) {
            if (op == KV_OPNUM_MOD) return FloatModulo(left, right);
            return op == KV_OPNUM_IDV ? FixDouble(result) : result;
        }
    }
    return Failure<double>(error);
}

float SingleOpKernel(DyadicOp op, float left, float right, bool* overflow)
{
    // A Double has digits enough that rounding twice gives the same Single as rounding once.
    const double result = DoubleOpKernel(op, left, right);
    if (FitsSingle(result) || std::isinf(result)) return static_cast<float>(result);
    ReportOverflow(overflow);
    return 0;
}

// Adding zero takes the sign off a negative number that was rounded away.
double RoundDouble(double number, int digits)
{
    if (digits == 0) return RoundHalfEven(number) + 0.0;
    if (Magnitude(digits) > DBL_MAX_10_EXP) return digits > 0 ? number : 0;
    const double power = PowerOfTen(static_cast<unsigned>(Magnitude(digits)));
    const double shifted = DoubleOpKernel(digits > 0 ? KV_OPNUM_MUL : KV_OPNUM_DIV, number, power);
    return DoubleOpKernel(digits > 0 ? KV_OPNUM_DIV : KV_OPNUM_MUL, RoundHalfEven(shifted), power) + 0.0;
}

std::optional<double> TryMathFunction(MonadicOp op, double argument)
{
    const MaskedFloatingPoint masked;
    if (const double result = UncheckedFunction(op, argument); std::isfinite(result)) return result;
    return std::nullopt;
}

std::optional<double> MathFunction(MonadicOp op, double argument)
{
    if (const std::optional<double> result = TryMathFunction(op, argument)) return result;
    return Failure<std::optional<double>>(Error::InvalidFloatOperation);
}

} // namespace kvb
