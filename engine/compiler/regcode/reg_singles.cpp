// Single locals in register code. A Single register is the local's own float, or a temporary's: it is read widened to
// a Double, which is exact, so that its comparisons are those of Doubles, and its arithmetic is done in Doubles. A
// store rounds to the nearest float, and a number beyond a Single's range hands the statement over.
#include "engine/compiler/regcode/reg_builder.h"

#include "engine/compiler/regcode/reg_places.h"

#include "engine/core/values/numeric_values.h"
#include "engine/declarations/variables/var.h"

namespace kvb {

RegValue RegBuilder::SinglePlace(const KV_Var& variable)
{
    static const uint32_t offset = NumberOffset<VT_R4>();
    return LocalNumberPlace(variable, VT_R4, RegType::Single, offset);
}

RegValue RegBuilder::SingleConstant(float number)
{
    // The Double holds the float exactly, which the store gives back unrounded.
    const RegValue real = DoubleConstant(number);
    const RegValue single = real ? Temp(RegType::Single) : RegValue{};
    if (!single) return {};
    Emit(RegOp::StoreSingle, single.place, real.place);
    return single;
}

namespace {

/// The type that the nodes give a register's number beside a Single.
TypeMask MaskBesideSingle(const RegValue& value)
{
    switch (value.type) {
    case RegType::Single: return KV_SNG;
    case RegType::Double: return KV_DBL;
    case RegType::Integer: return KV_INT16;
    default:
        // A Byte beside a Single makes a Single, as an Integer does, where a Long makes a Double.
        if (value.constantType == VT_UI1) return KV_UINT8;
        return value.constantType == VT_I2 ? KV_INT16 : KV_INT32;
    }
}

/// Whether a float holds the number exactly.
bool IsExactSingle(const RegValue& value)
{
    const TypeMask type = MaskBesideSingle(value);
    return type == KV_SNG || type == KV_INT16 || type == KV_UINT8;
}

} // namespace

RegValue RegBuilder::SingleDyadic(DyadicOp op, RegValue left, RegValue right)
{
    // A Single beside a whole number or a Double compares as a Double either way.
    const auto fits = [](RegValue value) {
        return value.type == RegType::Single || value.type == RegType::Double || value.type == RegType::Long ||
               value.type == RegType::Integer;
    };
    if (!fits(left) || !fits(right)) return {};
    if (IsComparison(op)) return Dyadic(op, Convert(left, RegType::Double), Convert(right, RegType::Double));
    if (op != KV_OPNUM_ADD && op != KV_OPNUM_SUB && op != KV_OPNUM_MUL && op != KV_OPNUM_DIV) return {};
    // A sum, difference, product or quotient that the nodes type as a Double is one of the Doubles that the numbers
    // widen to exactly. One that they type as a Single they compute in Doubles too and round once, which gives the
    // Single that the operation on floats gives, when both are floats exactly; a result beyond a Single's range is
    // theirs to raise for.
    const TypeMask type = MaskBesideSingle(left).GetDyadicResultType(unit_, op, MaskBesideSingle(right));
    if (type != KV_DBL && (type != KV_SNG || !IsExactSingle(left) || !IsExactSingle(right) || !MayHandOver()))
        return {};
    const RegValue real = Dyadic(op, Convert(left, RegType::Double), Convert(right, RegType::Double));
    if (type == KV_DBL || !real) return real;
    const RegValue single = Temp(RegType::Single);
    if (!single) return {};
    Emit(RegOp::StoreSingle, single.place, real.place);
    code_->instructions.back().x = kRetryByNode | (clauseTest_ ? kRegAsClause : 0);
    return single;
}

RegValue RegBuilder::RoundToSingle(RegValue value)
{
    if (!value || value.type == RegType::Single) return value;
    // Only the nodes report a number too large for a Single, from the statement's start.
    if (!MayHandOver()) return {};
    if (value.type != RegType::Double && value.type != RegType::Long && value.type != RegType::Integer) return {};
    value = Convert(value, RegType::Double);
    const RegValue single = Temp(RegType::Single);
    if (!value || !single) return {};
    Emit(RegOp::StoreSingle, single.place, value.place);
    code_->instructions.back().x = kRetryByNode | (clauseTest_ ? kRegAsClause : 0);
    return single;
}

bool RegBuilder::StoreSingle(RegValue place, RegValue value)
{
    // Only the nodes report a number too large for a Single, from the statement's start.
    if (!value || !MayHandOver()) return false;
    if (value.type != RegType::Single && value.type != RegType::Double && value.type != RegType::Long &&
        value.type != RegType::Integer)
        return false;
    value = Convert(value, RegType::Double);
    if (!value) return false;
    ++effectsInStatement_;
    Emit(RegOp::StoreSingle, place.place, value.place);
    code_->instructions.back().x = kRetryByNode;
    return true;
}

} // namespace kvb
