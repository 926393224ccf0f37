// Currency locals in register code. A Currency register is the local's own count of ten-thousandths, or a
// temporary's. Sums, differences, products and comparisons with Currency, Long and Integer operands (a comparison
// used as a number among them), Int and Fix, and sums, differences and comparisons with Doubles and Singles made
// Currency, are done on the counts as the kernels do them; quotients, and products with Doubles, in Doubles; `\` and
// Mod in Longs; anything the kernels would raise for, or would compute in more than 64 bits, hands the statement to
// its node from its start while the statement shows nothing. After a call, a sum, difference or product goes to the
// kernel instead, and a conversion that could fail raises its overflow itself.
#include "engine/compiler/regcode/reg_builder.h"

#include "engine/compiler/regcode/reg_places.h"

#include "engine/core/arithmetic/currency.h"
#include "engine/core/arithmetic/number_rules.h"
#include "engine/core/values/numeric_values.h"
#include "engine/declarations/variables/var.h"

#include <cstring>
#include <utility>

namespace kvb {

RegValue RegBuilder::CurrencyPlace(const KV_Var& variable)
{
    static const uint32_t offset = NumberOffset<VT_CY>();
    return LocalNumberPlace(variable, VT_CY, RegType::Currency, offset);
}

RegValue RegBuilder::CurrencyConstant(int64_t units)
{
    double bits;
    std::memcpy(&bits, &units, sizeof bits);
    const RegValue value = DoubleConstant(bits);
    return value ? RegValue{RegType::Currency, value.place, VT_CY} : value;
}

RegValue RegBuilder::CurrencyStep(RegOp op, RegType type, RegValue left, RegValue right, uint16_t n)
{
    if (!left || (right.type == RegType::None && op != RegOp::CurrencyToLong && op != RegOp::DoubleToCurrency &&
                  op != RegOp::NegCurrency && op != RegOp::RoundCurrency))
        return {};
    // Sums, differences and products that the counts cannot hold go to the kernel when the node cannot do them; a
    // conversion that does not fit raises the overflow that the node's would.
    const bool byKernel = op == RegOp::AddCurrency || op == RegOp::SubCurrency || op == RegOp::MulCurrency ||
                          op == RegOp::MulCurrencyLong;
    const bool raises = op == RegOp::DoubleToCurrency || op == RegOp::CurrencyToLong || op == RegOp::RoundCurrency;
    const bool retry = MayHandOver();
    if (!retry && !byKernel && !raises) return {};
    const RegValue result = Temp(type);
    if (!result) return {};
    Emit(op, result.place, left.place, right.place, n);
    code_->instructions.back().x = (retry ? kRetryByNode : 0) | (clauseTest_ ? kRegAsClause : 0);
    return result;
}

RegValue RegBuilder::ConvertCurrency(RegValue value, RegType type)
{
    if (!value || value.type == type) return value;
    if (value.type == RegType::Currency) {
        if (type == RegType::Long) return CurrencyStep(RegOp::CurrencyToLong, RegType::Long, value);
        if (type != RegType::Double) return {};
        const RegValue real = Temp(RegType::Double);
        if (real) Emit(RegOp::CurrencyToDouble, real.place, value.place);
        return real;
    }
    // Whole numbers are counted exactly; a Byte's register holds it as an Integer's would.
    if (value.IsWhole() || value.type == RegType::Byte) {
        if (IsConstant(value.place)) return CurrencyConstant(UnitsOfLong(ConstantLong(value.place)));
        const RegValue amount = Temp(RegType::Currency);
        if (amount) Emit(RegOp::LongToCurrency, amount.place, value.place);
        return amount;
    }
    if (value.type == RegType::Single) value = Convert(value, RegType::Double);
    if (value.type != RegType::Double) return {};
    if (CY units; IsConstant(value.place) && DoubleToCurrency(ConstantSlot(value.place), units))
        return CurrencyConstant(units.int64);
    return CurrencyStep(RegOp::DoubleToCurrency, RegType::Currency, value);
}

namespace {

/// The type that the nodes give a register's number beside a Currency; none for what stays with them.
TypeMask MaskBesideCurrency(const RegValue& value)
{
    switch (value.type) {
    case RegType::Currency: return KV_CUR;
    // A comparison used as a number: its -1 or 0 is counted as a whole number is.
    case RegType::Bool: return KV_BOOL;
    case RegType::Integer: return KV_INT16;
    case RegType::Long: return value.constantType == VT_I2 ? KV_INT16 : KV_INT32;
    case RegType::Double: return KV_DBL;
    case RegType::Single: return KV_SNG;
    default: return {};
    }
}

} // namespace

RegValue RegBuilder::CurrencyDyadic(DyadicOp op, RegValue left, RegValue right)
{
    // Whole numbers become Currency exactly, as the nodes convert them, and so does a Double or a Single that a sum,
    // a difference or a comparison takes, with the nodes' rounding; the rest stays with the nodes.
    const TypeMask leftType = MaskBesideCurrency(left);
    const TypeMask rightType = MaskBesideCurrency(right);
    if (leftType == TypeMask{} || rightType == TypeMask{}) return {};
    if (IsComparison(op)) {
        left = ConvertCurrency(left, RegType::Currency);
        right = ConvertCurrency(right, RegType::Currency);
        const RegValue truth = Temp(RegType::Bool);
        if (!left || !right || !truth) return {};
        Emit(RegOp::CompareCurrency, truth.place, left.place, right.place, static_cast<uint8_t>(op));
        return truth;
    }
    if (op == KV_OPNUM_IDV || op == KV_OPNUM_MOD) {
        if (leftType.GetDyadicResultType(unit_, op, rightType) != KV_INT32) return {};
        return CurrencyQuotient(op, left, right);
    }
    if (op != KV_OPNUM_ADD && op != KV_OPNUM_SUB && op != KV_OPNUM_MUL && op != KV_OPNUM_DIV) return {};
    const TypeMask type = leftType.GetDyadicResultType(unit_, op, rightType);
    // A quotient, and a product with a Double or a Single, the nodes compute in Doubles.
    if (type == KV_DBL && (op == KV_OPNUM_MUL || op == KV_OPNUM_DIV))
        return Dyadic(op, Convert(left, RegType::Double), Convert(right, RegType::Double));
    if (type != KV_CUR || op == KV_OPNUM_DIV) return {};
    // A whole number times a count needs no rounding: the product is the count of the result.
    if (op == KV_OPNUM_MUL && (left.type == RegType::Currency) != (right.type == RegType::Currency)) {
        if (left.type != RegType::Currency) std::swap(left, right);
        if (!right.IsWhole()) return {};
        return CurrencyStep(RegOp::MulCurrencyLong, RegType::Currency, left, right);
    }
    left = ConvertCurrency(left, RegType::Currency);
    right = ConvertCurrency(right, RegType::Currency);
    const RegOp code = op == KV_OPNUM_ADD   ? RegOp::AddCurrency
                       : op == KV_OPNUM_SUB ? RegOp::SubCurrency
                                            : RegOp::MulCurrency;
    return CurrencyStep(code, RegType::Currency, left, right);
}

RegValue RegBuilder::CurrencyQuotient(DyadicOp op, RegValue left, RegValue right)
{
    // The nodes make both operands Longs, a Currency rounded half to even and raising an overflow beyond a Long, the
    // left first; a Double's own rounding stays with them.
    const auto whole = [&](RegValue value) {
        return value.type == RegType::Currency || value.IsWhole() ? Convert(value, RegType::Long) : RegValue{};
    };
    left = whole(left);
    right = whole(right);
    const RegValue result = Temp(RegType::Long);
    if (!left || !right || !result) return {};
    Emit(RegOp::LongOp, result.place, left.place, right.place, static_cast<uint16_t>(op));
    return result;
}

RegValue RegBuilder::NegateCurrency(RegValue operand)
{
    return CurrencyStep(RegOp::NegCurrency, RegType::Currency, operand);
}

bool RegBuilder::StoreCurrency(RegValue place, RegValue value)
{
    if (!value) return false;
    value = ConvertCurrency(value, RegType::Currency);
    if (!value) return false;
    ++effectsInStatement_;
    if (value.place == place.place) return true;
    Emit(RegOp::MoveCurrency, place.place, value.place);
    return true;
}

} // namespace kvb
