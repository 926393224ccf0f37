// Makes the register code of untyped locals, and combines their plain numbers when it runs.
#include "engine/core/regrun/reg_variants.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/declarations/procedures/user_block.h"

#include <cstring>

namespace kvb {

PlainNumber regvariants::Combine(DyadicOp op, const PlainNumber& left, const PlainNumber& right)
{
    switch (op) {
    case KV_OPNUM_ADD: return CombinePlain<KV_OPNUM_ADD>(left, right);
    case KV_OPNUM_SUB: return CombinePlain<KV_OPNUM_SUB>(left, right);
    case KV_OPNUM_MUL: return CombinePlain<KV_OPNUM_MUL>(left, right);
    case KV_OPNUM_DIV: return CombinePlain<KV_OPNUM_DIV>(left, right);
    case KV_OPNUM_IDV: return CombinePlain<KV_OPNUM_IDV>(left, right);
    case KV_OPNUM_MOD: return CombinePlain<KV_OPNUM_MOD>(left, right);
    case KV_OPNUM_AND: return CombinePlain<KV_OPNUM_AND>(left, right);
    case KV_OPNUM_OR: return CombinePlain<KV_OPNUM_OR>(left, right);
    case KV_OPNUM_XOR: return CombinePlain<KV_OPNUM_XOR>(left, right);
    case KV_OPNUM_LT: return CombinePlain<KV_OPNUM_LT>(left, right);
    case KV_OPNUM_LE: return CombinePlain<KV_OPNUM_LE>(left, right);
    case KV_OPNUM_GT: return CombinePlain<KV_OPNUM_GT>(left, right);
    case KV_OPNUM_GE: return CombinePlain<KV_OPNUM_GE>(left, right);
    case KV_OPNUM_EQ: return CombinePlain<KV_OPNUM_EQ>(left, right);
    case KV_OPNUM_NE: return CombinePlain<KV_OPNUM_NE>(left, right);
    default: return {};
    }
}

using namespace regvariants;

namespace {

/// A Variant operator that the nodes' kernel does when plain numbers will not do.
bool IsKernelOperator(const RegInstr& instruction)
{
    const bool isOperator = (instruction.op >= RegOp::AddVariant && instruction.op <= RegOp::VariantOp) ||
                            instruction.op == RegOp::NegVariant || instruction.op == RegOp::NotVariant;
    return isOperator && (instruction.x & kByKernel);
}

VARTYPE VarTypeOf(const RegValue& value)
{
    if (value.constantType != VT_EMPTY) return value.constantType;
    switch (value.type) {
    case RegType::Double: return VT_R8;
    case RegType::Bool: return VT_BOOL;
    case RegType::Integer: return VT_I2;
    default: return VT_I4;
    }
}

} // namespace

bool RegBuilder::AllowsVariants() const
{
    // Untyped values of the .NET dialect are boxes, which the nodes alone handle.
    return procedure_.Macro().Language() != Dialect::Net;
}

RegValue RegBuilder::VariantConstant(VARTYPE type, RegValue number)
{
    VARIANT variant{};
    variant.vt = type;
    std::memcpy(&variant.llVal, &ConstantSlot(number.place), sizeof variant.llVal);
    if (type == VT_I2 || type == VT_BOOL || type == VT_UI1) variant.iVal = static_cast<int16_t>(variant.lVal);
    if (type == VT_UI1) variant.bVal = static_cast<uint8_t>(variant.iVal);

    std::vector<double>& constants = code_->constants;
    static_assert(sizeof(VARIANT) == 2 * sizeof(double));
    if (constants.size() + 2 > kMostConstantSlots) return {};
    const size_t index = constants.size();
    constants.resize(index + 2);
    std::memcpy(&constants[index], &variant, sizeof variant);
    return {RegType::Variant, ConstantPlaceOf(index)};
}

RegValue RegBuilder::AsVariant(RegValue value)
{
    if (!value || value.type == RegType::Variant) return value;
    // A one-character text in a register is a code for comparisons, not a value.
    if (value.type == RegType::Char || IsTextKind(value.type) || value.type == RegType::Single ||
        value.type == RegType::Currency)
        return {};
    const VARTYPE type = VarTypeOf(value);
    if (value.place & kConstantPlace) return VariantConstant(type, value);
    const RegValue variant = Temp(RegType::Variant);
    if (variant) Emit(RegOp::MakeVariant, variant.place, value.place, 0, type);
    return variant;
}

void RegBuilder::MarkClause()
{
    if (clauseTest_) code_->instructions.back().x |= kAsClause;
}

RegValue RegBuilder::VariantDyadic(DyadicOp op, RegValue left, RegValue right)
{
    if (!AllowsVariants() || !IsPlainOperator(op)) return {};
    // After a call the statement can no longer go to its node, and the nodes' kernel does what plain numbers cannot.
    // Beside a typed number, whatever the Variant holds gives a result that owns nothing.
    const bool byKernel = !MayHandOver();
    owningResult_ = false;
    heldOperands_ = 0;
    if (byKernel && !TakesKernel(op, left, right)) return {};
    left = AsVariant(left);
    right = AsVariant(right);
    const RegValue result = Temp(RegType::Variant);
    if (!left || !right || !result) return {};
    const RegOp code = op == KV_OPNUM_ADD   ? RegOp::AddVariant
                       : op == KV_OPNUM_SUB ? RegOp::SubVariant
                       : op == KV_OPNUM_MUL ? RegOp::MulVariant
                       : op == KV_OPNUM_IDV ? RegOp::IntDivVariant
                       : op == KV_OPNUM_MOD ? RegOp::ModVariant
                                            : RegOp::VariantOp;
    Emit(code, result.place, left.place, right.place, static_cast<uint16_t>(op));
    MarkClause();
    if (byKernel) code_->instructions.back().x |= kByKernel | heldOperands_;
    if (owningResult_) owning_.push_back(result.place);
    return result;
}

bool RegBuilder::TakesKernel(DyadicOp op, RegValue left, RegValue right)
{
    const bool leftTyped = left.type != RegType::Variant, rightTyped = right.type != RegType::Variant;
    if (leftTyped && rightTyped) return false;
    if (!leftTyped && !rightTyped) return TakesKernelBoth(op, left, right);
    const RegValue untyped = leftTyped ? right : left;
    if (TakesCallResult(untyped) || TakesHeld(untyped, leftTyped ? kRightHeld : kLeftHeld)) return true;
    // Anything else that the kernel reads, a local or an operator's result, it copies or takes.
    return untyped.place < code_->tempBase || KernelResult(untyped);
}

bool RegBuilder::TakesCallResult(RegValue value)
{
    // An untyped result of a call in the statement is taken here, and released when the kernel has used it; nothing
    // that could fail may come between, which would leave it held.
    RegCode& code = *code_;
    for (size_t at = code.instructions.size(); at-- > code.statementStart[statement_];) {
        const RegInstr& instruction = code.instructions[at];
        if (instruction.op == RegOp::MakeVariant) continue;
        if (instruction.op != RegOp::CallUntyped || instruction.a != value.place) return false;
        if (resultsToStore_ == 0 || code.sites[instruction.n].result != RegType::Variant) return false;
        --resultsToStore_;
        return true;
    }
    return false;
}

bool RegBuilder::TakesKernelBoth(DyadicOp op, RegValue left, RegValue right)
{
    const RegCode& code = *code_;
    // Held values come back from the value stack, the right one first, which was held last.
    const bool rightHeld = TakesHeld(right, kRightHeld), leftHeld = TakesHeld(left, kLeftHeld);
    const bool leftMade = MadeByKernel(left) && !MayOwn(left), rightMade = MadeByKernel(right) && !MayOwn(right);
    // What the kernel makes of two Variants, one of them its own result, is never a text; two texts joined by + are a
    // result that owns something, which the instruction after it must take, unless a call comes first and holds it.
    if (op == KV_OPNUM_ADD && !leftMade && !rightMade) owningResult_ = true;
    // The right one is made by the kernel, held, or the result of a call just made, or what a + just made; an untyped
    // local on the left is read when the operator takes it, after what the right one calls, as the nodes read it.
    const bool rightTaken = rightMade || rightHeld || TakesCallResult(right) || (MayOwn(right) && KernelResult(right));
    if (left.place < code.tempBase) return right.place >= code.tempBase && rightTaken;
    // The right one is a local, or taken as above; a result on the left that is not held is then the one just made,
    // with nothing between.
    if (right.place < code.tempBase)
        return leftMade || leftHeld || TakesCallResult(left) || (MayOwn(left) && KernelResult(left));
    return rightTaken && (leftMade || leftHeld);
}

void RegBuilder::HoldPendingResult()
{
    // Only what the last instruction has made may still be held: anything after it that fails would leave it owned by
    // no one.
    const RegCode& code = *code_;
    if (code.instructions.size() <= std::max<size_t>(joinAt_, code.statementStart[statement_])) return;
    const RegInstr& last = code.instructions.back();
    const bool callResult = last.op == RegOp::CallUntyped && code.sites[last.n].result == RegType::Variant &&
                            resultsToStore_ > 0 && last.a >= code.tempBase;
    if (!callResult && !(MayOwn({RegType::Variant, last.a}) && KernelResult({RegType::Variant, last.a}))) return;
    const RegPlace place = last.a;
    held_.push_back({place, Emit(RegOp::HoldVariant, place), callResult});
}

bool RegBuilder::TakesHeld(RegValue value, uint8_t bit)
{
    if (held_.empty() || value.type != RegType::Variant || held_.back().place != value.place) return false;
    if (held_.back().callResult) --resultsToStore_;
    held_.pop_back();
    heldOperands_ |= bit;
    return true;
}

bool RegBuilder::MayOwn(RegValue value) const
{
    return std::find(owning_.begin(), owning_.end(), value.place) != owning_.end();
}

bool RegBuilder::TakesStoredResults() const
{
    if (resultsToStore_ != 0 || !held_.empty()) return false;
    // What may own a text is taken by the instruction right after the one that made it, or held by it.
    const RegCode& code = *code_;
    for (const RegPlace place : owning_) {
        size_t at = code.statementStart[statement_];
        while (at < code.instructions.size() && code.instructions[at].a != place) ++at;
        if (at == code.instructions.size()) continue;
        if (at + 1 == code.instructions.size()) return false;
        const RegInstr& next = code.instructions[at + 1];
        if (next.b != place && next.c != place && !(next.op == RegOp::HoldVariant && next.a == place)) return false;
    }
    return true;
}

bool RegBuilder::MadeByKernel(RegValue value) const
{
    // The temporaries of a statement are never used twice, so the instruction that writes one made it.
    const RegCode& code = *code_;
    if (value.place < code.tempBase || (value.place & kConstantPlace)) return false;
    for (size_t at = code.instructions.size(); at-- > std::max<size_t>(joinAt_, code.statementStart[statement_]);) {
        const RegInstr& instruction = code.instructions[at];
        if (instruction.a != value.place) continue;
        return IsKernelOperator(instruction);
    }
    return false;
}

bool RegBuilder::KernelResult(RegValue value) const
{
    const RegCode& code = *code_;
    if (code.instructions.size() <= joinAt_ || code.statementOf.back() != statement_) return false;
    const RegInstr& last = code.instructions.back();
    return last.a == value.place && IsKernelOperator(last);
}

RegValue RegBuilder::VariantMonadic(MonadicOp op, RegValue operand)
{
    if (!AllowsVariants() || (op != KV_OPNUM_NEG && op != KV_OPNUM_NOT)) return {};
    // After a call, the untyped result of that call or what the kernel made of one; what the kernel makes of either is
    // never a text.
    const bool byKernel = !MayHandOver();
    if (byKernel && !MadeByKernel(operand) && !TakesCallResult(operand)) return {};
    const RegValue result = Temp(RegType::Variant);
    if (!result) return {};
    Emit(op == KV_OPNUM_NEG ? RegOp::NegVariant : RegOp::NotVariant, result.place, operand.place);
    MarkClause();
    if (byKernel) code_->instructions.back().x |= kByKernel;
    return result;
}

bool RegBuilder::StoreVariant(RegValue place, RegValue value)
{
    if (StoreCallResult(place, value)) return true;
    if (!value || value.type == RegType::Char || IsTextKind(value.type) || value.type == RegType::Single ||
        value.type == RegType::Currency)
        return false;
    // After a call, what the kernel has made, a constant or a local is stored, by the nodes' Let where plain numbers
    // would not do.
    const bool byKernel = !MayHandOver();
    if (byKernel && !KernelResult(value)) return StoreAfterCall(place, value);
    ++effectsInStatement_;
    if (value.type != RegType::Variant && !(value.place & kConstantPlace)) {
        Emit(RegOp::MakeVariant, place.place, value.place, 0, VarTypeOf(value));
    } else {
        value = AsVariant(value);
        if (!value) return false;
        // The instruction that made the temporary leaves its result in the local instead.
        RegCode& code = *code_;
        RegInstr* last = code.instructions.size() > joinAt_ ? &code.instructions.back() : nullptr;
        const bool retargets =
            last && last->a == value.place && code.statementOf.back() == statement_ &&
            !(value.place & kConstantPlace) && value.place >= code.tempBase &&
            ((last->op >= RegOp::MakeVariant && last->op <= RegOp::VariantOp) || last->op == RegOp::NegVariant ||
             last->op == RegOp::NotVariant || last->op == RegOp::LoadVariantElement);
        if (retargets)
            last->a = place.place;
        else
            Emit(RegOp::MoveVariant, place.place, value.place);
    }
    code_->instructions.back().x |= kIntoLocal | (byKernel ? kByKernel : 0);
    MarkClause();
    return true;
}

bool RegBuilder::StoreAfterCall(RegValue place, RegValue value)
{
    // A typed number goes to a Variant temporary first, which never fails; the move into the local is the kernel's
    // when either holds what a plain store may not overwrite. An untyped temporary may hold anything but a number.
    const bool fits = value.type == RegType::Variant ? value.place < code_->tempBase || (value.place & kConstantPlace)
                                                     : value.type != RegType::Byte;
    if (!fits || !(value = AsVariant(value))) return false;
    ++effectsInStatement_;
    Emit(RegOp::MoveVariant, place.place, value.place);
    code_->instructions.back().x |= kIntoLocal | kByKernel;
    MarkClause();
    return true;
}

bool RegBuilder::StoreVariantNumber(RegValue place, RegValue value)
{
    if (place.type != RegType::Long && place.type != RegType::Double) return false;
    if (!MadeByKernel(value) && !TakesCallResult(value)) return false;
    ++effectsInStatement_;
    Emit(RegOp::LetVariantNumber, place.place, value.place, 0, place.type == RegType::Double);
    return true;
}

bool RegBuilder::VariantJump(RegValue value, bool truth)
{
    RegCode& code = *code_;
    RegInstr* last = code.instructions.size() > joinAt_ ? &code.instructions.back() : nullptr;
    const bool fuses = last && last->a == value.place && code.statementOf.back() == statement_ &&
                       last->op == RegOp::VariantOp && IsComparison(static_cast<DyadicOp>(last->n));
    if (fuses) {
        // The comparison jumps by itself.
        last->op = RegOp::JumpUnlessVariant;
    } else {
        if (!MayHandOver()) return false;
        Emit(RegOp::JumpIfFalseVariant, 0, value.place);
        MarkClause();
    }
    if (truth) code.instructions.back().x |= kTruth;
    return true;
}

RegValue RegBuilder::ShortCircuit(DyadicOp op, RegValue left, KV_Expr& right)
{
    if (left.type != RegType::Bool) return {};
    const RegValue result = Temp(RegType::Bool);
    if (!result) return {};
    Emit(RegOp::MoveLong, result.place, left.place);
    // Jumps to the end when the left one decides: False for AndAlso, True for OrElse.
    const uint16_t decides = Emit(RegOp::JumpIfFalse, 0, result.place);
    code_->instructions.back().x = op == KV_OPNUM_ANDALSO;
    fixups_.push_back({decides, statement_, 0});
    const int jump = static_cast<int>(fixups_.size()) - 1;
    anyType_ = true;
    const RegValue value = Value(right);
    anyType_ = false;
    if (value.type != RegType::Bool) return {};
    Emit(RegOp::MoveLong, result.place, value.place);
    Land(jump);
    return result;
}

bool RegBuilder::PastVariant(const KV_Var& counter, const KV_Var* step, const KV_Var& limit, int target)
{
    const RegValue count = Variable(counter);
    const RegValue by = step ? Variable(*step) : RegValue{};
    const RegValue last = Variable(limit);
    if (count.type != RegType::Variant || last.type != RegType::Variant) return false;
    if (step && by.type != RegType::Variant) return false;
    const uint16_t at = Emit(RegOp::PastVariant, 0, count.place, last.place, by.place);
    code_->instructions.back().x = step ? kHasStep : 0;
    fixups_.push_back({at, target, 0});
    return true;
}

bool RegBuilder::NextVariant(const KV_Var& counter, const KV_Var* step, const KV_Var& limit, int bodyStatement)
{
    const RegValue count = Variable(counter);
    const RegValue by = step ? Variable(*step) : RegValue{};
    const RegValue last = Variable(limit);
    if (count.type != RegType::Variant || last.type != RegType::Variant) return false;
    if (step && by.type != RegType::Variant) return false;
    Emit(RegOp::NextVariant, count.place, by.place, last.place);
    code_->instructions.back().x = step ? kHasStep : 0;
    JumpBackToPass(bodyStatement);
    return true;
}

} // namespace kvb
