// The numeric functions of typed numbers in register code: Abs, Sgn, Int and Fix of Longs, Integers and Doubles, the
// math functions (Sqr, Sin, Cos, Tan, Atn, Exp, Log) of any number, which are Doubles, CInt and CByte. Those that can
// fail (a math function outside its domain, Abs of the smallest number, CInt out of range) are made only where the
// statement may still go to its node, which raises what it raises; CByte raises its overflow itself after a call.
#include "engine/core/regrun/reg_math.h"
#include "engine/compiler/regcode/reg_builder.h"

namespace kvb {
namespace {

bool IsPlainNumber(const RegValue& value)
{
    return value.type == RegType::Long || value.type == RegType::Integer || value.type == RegType::Double ||
           value.type == RegType::Single || value.type == RegType::Byte || value.type == RegType::Variant;
}

} // namespace

bool IsNumericFunction(MonadicOp op)
{
    return IsMathFunction(op) || op == KV_OPNUM_ABS || op == KV_OPNUM_SGN || op == KV_OPNUM_INT || op == KV_OPNUM_FIX ||
           op == KV_OPNUM_CINT;
}

RegValue RegBuilder::NumericFunction(MonadicOp op, RegValue operand)
{
    if (!IsPlainNumber(operand)) return {};
    const auto make = [&](RegOp code, RegType type, RegValue from, uint16_t n = 0) {
        const RegValue result = from ? Temp(type) : RegValue{};
        if (result) Emit(code, result.place, from.place, 0, n);
        return result;
    };
    const auto opNumber = static_cast<uint16_t>(op);
    // Int, Fix and Abs keep the operand's type, which only Longs, Integers and Doubles have here.
    const bool ownType =
        operand.type == RegType::Long || operand.type == RegType::Integer || operand.type == RegType::Double;
    switch (op) {
    case KV_OPNUM_INT:
    case KV_OPNUM_FIX:
        if (!ownType) return {};
        return operand.type == RegType::Double ? make(RegOp::RoundDouble, RegType::Double, operand, opNumber) : operand;
    case KV_OPNUM_ABS:
        if (!ownType) return {};
        if (operand.type == RegType::Double) return make(RegOp::AbsDouble, RegType::Double, operand);
        if (!MayHandOver()) return {};
        return make(RegOp::AbsLong, operand.type, operand,
                    operand.type == RegType::Integer ? regmath::kIntegerBits : regmath::kLongBits);
    case KV_OPNUM_SGN:
        if (operand.type == RegType::Variant || operand.type == RegType::Byte) return {};
        if (operand.IsWhole()) return make(RegOp::SignLong, RegType::Integer, operand);
        return make(RegOp::SignDouble, RegType::Integer, Convert(operand, RegType::Double));
    case KV_OPNUM_CINT:
        if (!MayHandOver()) return {};
        return make(RegOp::ToInteger, RegType::Integer, Convert(operand, RegType::Long));
    default:
        if (!MayHandOver()) return {};
        return make(RegOp::MathDouble, RegType::Double, Convert(operand, RegType::Double), opNumber);
    }
}

RegValue RegBuilder::ToByte(RegValue operand)
{
    // True is 255 to CByte, which its -1 as a Long is not.
    if (operand.type != RegType::Long && operand.type != RegType::Integer && operand.type != RegType::Byte &&
        operand.type != RegType::Double && operand.type != RegType::Currency)
        return {};
    if (operand.type == RegType::Byte) return operand;
    const RegValue whole = Convert(operand, RegType::Long);
    RegValue result = whole ? Temp(RegType::Byte) : RegValue{};
    if (!result) return {};
    // A Variant that it is stored in holds a Byte.
    result.constantType = VT_UI1;
    Emit(RegOp::ToInteger, result.place, whole.place, 0, kByteRange);
    // One beyond a Byte is the node's to raise while the statement may still hand over.
    if (!(code_->instructions.back().x & kRetryByNode)) code_->instructions.back().x = kRegRaisesItself;
    return result;
}

} // namespace kvb
