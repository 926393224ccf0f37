// Select Case in register code. The selector is a local or a constant, read where it lies, or an expression that
// calls nothing (a character of a String among them), computed once into a temporary that no other statement of the
// block uses; every value of a Case line is a local or a constant, so that the search of the Case lines can neither
// fail nor call nor hand over: the nodes could not take it over halfway, for they keep the selector on the value stack
// while they search. A head that fails is its node's, which then searches the Case lines too.
#include "engine/compiler/regcode/reg_builder.h"

#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/core/arithmetic/number_conversion.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kvb {
namespace {

/// What a search may run: nothing that fails, waits or hands over.
bool IsSearch(RegOp op)
{
    if (IsLongJump(op)) return true;
    switch (op) {
    case RegOp::CompareLong:
    case RegOp::CompareDouble:
    case RegOp::CompareText:
    case RegOp::CompareChar:
    case RegOp::JumpUnlessLong:
    case RegOp::JumpUnlessDouble:
    case RegOp::JumpIfFalse:
    case RegOp::JumpIfFalseDouble:
    case RegOp::CompareLongConstant:
    case RegOp::CompareDoubleConstant:
    case RegOp::JumpUnlessDoubleConstant:
    case RegOp::MoveLongConstant:
    case RegOp::MoveDoubleConstant:
    case RegOp::Jump:
    case RegOp::LongToDouble:
    case RegOp::LoadShort:
    case RegOp::LoadByte: return true;
    default: return false;
    }
}

bool IsPlainOperand(KV_Expr& expression) { return expression.GetConstValue() || expression.GetVar(true); }

/// What a computed selector may run: anything but a call, which could change what the Case lines read. An
/// instruction that fails there hands the head to its node, which then searches the Case lines itself with the
/// selector on its value stack, and the register code goes on in the body it accepts.
bool RunsInHead(const RegInstr& instruction)
{
    switch (instruction.op) {
    case RegOp::Call:
    case RegOp::CallByReference:
    case RegOp::CallOnInstance:
    case RegOp::CallUntyped:
    case RegOp::RunNode: return false;
    default: return true;
    }
}

} // namespace

bool RegBuilder::FitsInteger(RegValue value) const
{
    if (value.type == RegType::Integer || value.type == RegType::Bool) return true;
    if (value.type != RegType::Long || !IsConstant(value.place)) return false;
    return kvb::FitsInteger<int16_t>(ConstantLong(value.place));
}

bool RegBuilder::BeginSelect(KV_Expr& selector, int firstCase, int end)
{
    if (failed_) return false;
    const size_t begins = code_->instructions.size();
    const size_t sites = code_->sites.size();
    RegValue value = Value(selector);
    // A local or a constant is read in place. The head jumps past the first Case line's leading jump, which is where a
    // Resume Next after an error in the head comes back to, and which leaves the block as the nodes do.
    const bool inPlace = value.type == RegType::Long || value.type == RegType::Double || value.type == RegType::Text ||
                         (value.type == RegType::Bool && (value.place & kConstantPlace));
    // The nodes make each Case value a Byte for a Byte: the register code leaves that to them.
    if (value.constantType == VT_UI1) return false;
    if (inPlace && IsPlainOperand(selector) && StatementLength() == 0) {
        selects_.push_back({statement_, end, value, value.constantType == VT_I2});
        // The head has an instruction of its own, where the nodes may take over from it as a whole.
        JumpTo(firstCase, 1);
        return true;
    }
    // Anything else is computed into a temporary that the Case lines read, which an Integer's register holds as a
    // Long. A Variant is searched as the Double of the plain number it holds; anything else in it hands the head, and
    // so the search, to the nodes. A Single stays with them, for they compare it with a Case as a Single.
    // A character cut from a String is held as its Char, which owns nothing, so that nothing need free it where the
    // block is left by an Exit, a GoTo or an error; its Case lines compare it with texts of one character at most.
    if (value.type == RegType::Variant) value = FromVariant(value, RegType::Double);
    if (value.type == RegType::Pieces) value = CharOfPieces(value);
    const bool integer = value.type == RegType::Integer || value.constantType == VT_I2;
    const RegType type = integer ? RegType::Long : value.type;
    if (type != RegType::Long && type != RegType::Double && type != RegType::Bool && type != RegType::Char)
        return false;
    const RegCode& code = *code_;
    if (failed_ || code.sites.size() != sites ||
        !std::all_of(code.instructions.begin() + begins, code.instructions.end(), RunsInHead))
        return false;
    const RegValue held = Place(type, code.tempBase + selectorTop_);
    if (!held) return false;
    heldSelectors_.push_back({end, selectorTop_});
    selectorTop_ += sizeof(double);
    tempPeak_ = std::max(tempPeak_, selectorTop_);
    Emit(type == RegType::Double ? RegOp::MoveDouble : RegOp::MoveLong, held.place, value.place);
    selects_.push_back({statement_, end, held, integer});
    JumpTo(firstCase, 1);
    return true;
}

bool RegBuilder::CaseLine(int nextClause, int end, std::span<const CaseTest> tests, KV_Stmt* inlineInstruction)
{
    const auto select =
        std::find_if(selects_.begin(), selects_.end(), [&](const SelectCode& code) { return code.end == end; });
    if (select == selects_.end()) return false;
    const auto decline = [&] {
        declinedSelects_.push_back(select->head);
        failed_ = true;
        return false;
    };

    // A body that falls into the line leaves the block, and so does a Resume Next into the first one; the search goes
    // on at the test after that jump.
    JumpTo(end + 1);
    RegCode& code = *code_;
    const size_t searchBegins = code.instructions.size();
    struct Test {
        int begins;  ///< where its instructions begin, from the statement's start
        size_t jump; ///< its fixup
    };
    std::vector<Test> made;
    for (const CaseTest& test : tests) {
        if (!IsPlainOperand(*test.value)) return decline();
        const int begins = StatementLength();
        const RegValue tested = Value(*test.value);
        if (select->integer && !FitsInteger(tested)) return decline();
        // The nodes make each Case value the selector's Long first, rounding it or raising an overflow, where a
        // comparison of the two would compare Doubles.
        if (select->selector.type == RegType::Long && !tested.IsWhole()) return decline();
        const RegValue truth = Dyadic(test.comparison, select->selector, tested);
        if (!truth || truth.type != RegType::Bool || failed_) return decline();
        RegInstr& last = code.instructions.back();
        const bool fuses = code.statementOf.back() == statement_ && last.a == truth.place &&
                           (last.op == RegOp::CompareLong || last.op == RegOp::CompareLongConstant ||
                            last.op == RegOp::CompareDouble || last.op == RegOp::CompareDoubleConstant);
        // The start of a range jumps past its end when it fails; any other test jumps to the body when it holds.
        if (!fuses)
            Emit(RegOp::JumpIfFalse, 0, truth.place);
        else if (last.op == RegOp::CompareLong || last.op == RegOp::CompareLongConstant)
            last.op = LongJump(static_cast<DyadicOp>(last.n), test.rangeStart, last.op == RegOp::CompareLongConstant);
        else
            last.op = last.op == RegOp::CompareDouble ? RegOp::JumpUnlessDouble : RegOp::JumpUnlessDoubleConstant;
        code.instructions.back().x = test.rangeStart;
        fixups_.push_back({static_cast<uint16_t>(code.instructions.size() - 1), statement_, 0});
        made.push_back({begins, fixups_.size() - 1});
    }
    const int toNext = StatementLength();
    if (!tests.empty()) {
        const uint16_t at = Emit(RegOp::Jump, 0);
        fixups_.push_back({at, nextClause, nextClause == end ? 0 : 1});
    }
    const int body = StatementLength();
    for (size_t n = 0; n < made.size(); ++n)
        fixups_[made[n].jump].offset = !tests[n].rangeStart ? body : n + 2 < made.size() ? made[n + 2].begins : toNext;
    joinAt_ = code.instructions.size();
    if (!std::all_of(code.instructions.begin() + searchBegins, code.instructions.end(),
                     [](const RegInstr& instruction) { return IsSearch(instruction.op); }))
        return decline();
    if (!inlineInstruction) return true;

    // What follows the colon runs once the Case is accepted, when the nodes could no longer take the line over: it
    // may not hand over, and raises its errors itself.
    const size_t sites = code.sites.size();
    ++effectsInStatement_;
    if (!inlineInstruction->EmitReg(*this) || failed_ || code.sites.size() != sites) return decline();
    const bool handsOver = std::any_of(
        code.instructions.begin() + body + code.statementStart[statement_], code.instructions.end(),
        [](const RegInstr& instruction) { return instruction.op == RegOp::RunNode || (instruction.x & kRetryByNode); });
    return handsOver ? decline() : true;
}

} // namespace kvb
