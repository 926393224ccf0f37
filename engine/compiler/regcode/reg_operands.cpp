// Where the operands of the plainest instructions lie. Moves, Long and Double arithmetic and comparisons read every
// operand from the frame's storage, and elements and fields of arrays their indexes, so that the run loop adds a place
// to one base instead of choosing a base for each; a constant goes to a twin of the instruction that reads its last
// operand from the constants, and is moved into a temporary first where there is no such twin.
#include "engine/compiler/regcode/reg_builder.h"

namespace kvb {
namespace {

struct FrameShape {
    RegOp op;
    /// The twin whose `c` (`b` for a move) is a constant.
    RegOp twin;
    /// Whether `b` and `c` may change places: a commutative operator, or a comparison whose operator is mirrored.
    bool swaps;
    /// The type of a temporary that takes a constant `b`.
    RegType type;
};

constexpr FrameShape kFrameShapes[] = {
    {RegOp::AddLong, RegOp::AddLongConstant, true, RegType::Long},
    {RegOp::SubLong, RegOp::SubLongConstant, false, RegType::Long},
    {RegOp::MulLong, RegOp::MulLongConstant, true, RegType::Long},
    {RegOp::AddDouble, RegOp::AddDoubleConstant, true, RegType::Double},
    {RegOp::SubDouble, RegOp::SubDoubleConstant, false, RegType::Double},
    {RegOp::MulDouble, RegOp::MulDoubleConstant, true, RegType::Double},
    {RegOp::AndLong, RegOp::AndLongConstant, true, RegType::Long},
    {RegOp::OrLong, RegOp::OrLongConstant, true, RegType::Long},
    {RegOp::XorLong, RegOp::XorLongConstant, true, RegType::Long},
    {RegOp::ShiftLeftLong, RegOp::ShiftLeftLongConstant, false, RegType::Long},
    {RegOp::ShiftRightLong, RegOp::ShiftRightLongConstant, false, RegType::Long},
    {RegOp::CompareLong, RegOp::CompareLongConstant, true, RegType::Long},
    {RegOp::CompareDouble, RegOp::CompareDoubleConstant, true, RegType::Double},
    {RegOp::JumpUnlessDouble, RegOp::JumpUnlessDoubleConstant, true, RegType::Double},
};

bool IsComparing(RegOp op)
{
    return op == RegOp::CompareLong || op == RegOp::CompareDouble || op == RegOp::JumpUnlessLong ||
           op == RegOp::JumpUnlessDouble;
}

/// The operator that gives the same truth with its operands the other way round.
DyadicOp Mirrored(DyadicOp op)
{
    switch (op) {
    case KV_OPNUM_LT: return KV_OPNUM_GT;
    case KV_OPNUM_LE: return KV_OPNUM_GE;
    case KV_OPNUM_GT: return KV_OPNUM_LT;
    case KV_OPNUM_GE: return KV_OPNUM_LE;
    default: return op;
    }
}

} // namespace

RegOp LongJump(DyadicOp op, bool whenFalse, bool constant)
{
    if (whenFalse) {
        switch (op) {
        case KV_OPNUM_LT: op = KV_OPNUM_GE; break;
        case KV_OPNUM_LE: op = KV_OPNUM_GT; break;
        case KV_OPNUM_GT: op = KV_OPNUM_LE; break;
        case KV_OPNUM_GE: op = KV_OPNUM_LT; break;
        case KV_OPNUM_EQ: op = KV_OPNUM_NE; break;
        default: op = KV_OPNUM_EQ; break;
        }
    }
    const auto pick = [constant](RegOp inFrame, RegOp withConstant) { return constant ? withConstant : inFrame; };
    switch (op) {
    case KV_OPNUM_LT: return pick(RegOp::JumpLongLess, RegOp::JumpLongLessConstant);
    case KV_OPNUM_LE: return pick(RegOp::JumpLongLessEqual, RegOp::JumpLongLessEqualConstant);
    case KV_OPNUM_GT: return pick(RegOp::JumpLongGreater, RegOp::JumpLongGreaterConstant);
    case KV_OPNUM_GE: return pick(RegOp::JumpLongGreaterEqual, RegOp::JumpLongGreaterEqualConstant);
    case KV_OPNUM_EQ: return pick(RegOp::JumpLongEqual, RegOp::JumpLongEqualConstant);
    default: return pick(RegOp::JumpLongNotEqual, RegOp::JumpLongNotEqualConstant);
    }
}

void RegBuilder::KeepOperandsInFrame(RegOp& op, RegPlace& a, RegPlace& b, RegPlace& c, uint16_t& n)
{
    if (op == RegOp::MoveLong || op == RegOp::MoveDouble) {
        if (IsConstant(b)) op = op == RegOp::MoveLong ? RegOp::MoveLongConstant : RegOp::MoveDoubleConstant;
        return;
    }
    const bool isField = op == RegOp::LoadFieldLong || op == RegOp::LoadFieldDouble || op == RegOp::StoreFieldLong ||
                         op == RegOp::StoreFieldDouble;
    if (op == RegOp::LoadElementLong || op == RegOp::StoreElementLong || isField) {
        // The index, and the value that a store of an element takes, unless the twin takes it from the constants.
        // A store of a field takes its value from either.
        if (IsConstant(b)) {
            const RegValue temp = Temp(RegType::Long);
            if (!temp) {
                failed_ = true;
                return;
            }
            Emit(RegOp::MoveLongConstant, temp.place, b);
            b = temp.place;
        }
        if (op == RegOp::StoreElementLong && IsConstant(a)) op = RegOp::StoreElementLongConstant;
        return;
    }
    const FrameShape* shape = nullptr;
    for (const FrameShape& each : kFrameShapes)
        if (each.op == op) shape = &each;
    if (!shape) return;
    if (IsConstant(b) && !IsConstant(c) && shape->swaps) {
        std::swap(b, c);
        if (IsComparing(op)) n = static_cast<uint16_t>(Mirrored(static_cast<DyadicOp>(n)));
    }
    if (IsConstant(b)) {
        const RegValue temp = Temp(shape->type);
        if (!temp) {
            failed_ = true;
            return;
        }
        Emit(shape->type == RegType::Double ? RegOp::MoveDoubleConstant : RegOp::MoveLongConstant, temp.place, b);
        b = temp.place;
    }
    if (IsConstant(c)) op = shape->twin;
}

} // namespace kvb
