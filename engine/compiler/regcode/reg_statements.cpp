// What statements use to put themselves into register code: their starts, the jumps of conditions and blocks, the
// steps of loops, a statement left to its node, and the procedure's end.
#include "engine/compiler/regcode/reg_builder.h"

#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/variables/var.h"

namespace kvb {
namespace {

/// Whether the instruction goes on to the one after it, unless it raises.
bool StaysInLine(RegOp op)
{
    switch (op) {
    case RegOp::Jump:
    case RegOp::JumpBack:
    case RegOp::JumpUnlessLong:
    case RegOp::JumpUnlessDouble:
    case RegOp::JumpUnlessDoubleConstant:
    case RegOp::JumpIfFalse:
    case RegOp::JumpIfFalseDouble:
    case RegOp::JumpUnlessVariant:
    case RegOp::JumpIfFalseVariant:
    case RegOp::NextLong:
    case RegOp::NextLongByOne:
    case RegOp::NextInteger:
    case RegOp::NextVariant:
    case RegOp::PastLong:
    case RegOp::PastInteger:
    case RegOp::PastVariant:
    case RegOp::ForEachBegin:
    case RegOp::ForEachBeginUntyped:
    case RegOp::ForEachNext:
    case RegOp::ForEachEnd:
    case RegOp::RunNode:
    case RegOp::ExitProcedure:
    case RegOp::Return:
    case RegOp::BeginWith:
    case RegOp::EndWith: return false;
    default: return !IsLongJump(op);
    }
}

} // namespace

void RegBuilder::BeginStatement(int index)
{
    statement_ = index;
    joinAt_ = 0;
    while (!heldSelectors_.empty() && index > heldSelectors_.back().end) {
        selectorTop_ = heldSelectors_.back().below;
        heldSelectors_.pop_back();
    }
    tempTop_ = selectorTop_;
    effectsInStatement_ = 0;
    moduleReads_ = 0;
    localChanges_.clear();
    lateAims_.clear();
    resultsToStore_ = 0;
    held_.clear();
    pushedReferences_ = 0;
    owning_.clear();
    heldTexts_.clear();
    aliasReads_ = 0;
    aim_ = {};
    joins_.clear();
    lentReads_.clear();
    uncopiedLentTexts_ = 0;
    records_.clear();
    heldRecords_.clear();
    instances_.clear();
    code_->statementStart[index] = static_cast<uint16_t>(code_->instructions.size());
}

int RegBuilder::StatementLength() const
{
    return static_cast<int>(code_->instructions.size()) - code_->statementStart[statement_];
}

bool RegBuilder::JumpUnless(KV_Expr* condition, int target, int offset, bool truth)
{
    if (!condition) {
        const bool back = target < statement_;
        const uint16_t at = Emit(back ? RegOp::JumpBack : RegOp::Jump, 0, 0, 0, static_cast<uint16_t>(target));
        fixups_.push_back({at, target, offset});
        return true;
    }
    const RegValue value = Value(*condition);
    if (!value || value.type == RegType::Char || IsTextKind(value.type) || value.type == RegType::Single ||
        value.type == RegType::Currency)
        return false;
    // The condition has read what it reads before the jump, as the nodes read it, whatever is called after: what it
    // copied of an Integer, a Boolean or a String is no longer read, and a call after the jump may change them.
    aliasReads_ = 0;
    moduleReads_ = 0;
    if (shortReadStatement_ == statement_) shortReadStatement_ = -1;
    if (textReadStatement_ == statement_) textReadStatement_ = -1;
    RegCode& code = *code_;
    if (value.type == RegType::Variant) {
        if (!VariantJump(value, truth)) return false;
        fixups_.push_back({static_cast<uint16_t>(code.instructions.size() - 1), target, offset});
        return true;
    }
    RegInstr* last = code.instructions.empty() ? nullptr : &code.instructions.back();
    const bool fuses = last && last->a == value.place && code.statementOf.back() == statement_;
    if (fuses && (last->op == RegOp::CompareLong || last->op == RegOp::CompareLongConstant)) {
        // The comparison jumps by itself, as one that tests the operator, or its opposite, that decides the jump.
        last->op = LongJump(static_cast<DyadicOp>(last->n), truth, last->op == RegOp::CompareLongConstant);
        fixups_.push_back({static_cast<uint16_t>(code.instructions.size() - 1), target, offset});
        return true;
    }
    if (fuses && (last->op == RegOp::CompareDouble || last->op == RegOp::CompareDoubleConstant)) {
        last->op = last->op == RegOp::CompareDouble ? RegOp::JumpUnlessDouble : RegOp::JumpUnlessDoubleConstant;
    } else {
        Emit(value.type == RegType::Double ? RegOp::JumpIfFalseDouble : RegOp::JumpIfFalse, 0, value.place);
    }
    code.instructions.back().x = truth;
    fixups_.push_back({static_cast<uint16_t>(code.instructions.size() - 1), target, offset});
    return true;
}

bool RegBuilder::LoopPlaces(const KV_Var& counter, const KV_Var* step, const KV_Var& limit, LoopRegs& out)
{
    if (const RegValue place = ShortPlace(counter); place.type == RegType::Integer) {
        out = {place, step ? ShortPlace(*step) : LongConstant(1), ShortPlace(limit)};
        return (out.step.type == RegType::Integer || !step) && out.step && out.limit.type == RegType::Integer;
    }
    out = {Variable(counter), step ? Variable(*step) : LongConstant(1), Variable(limit)};
    return out.counter.type == RegType::Long && out.step.type == RegType::Long && out.limit.type == RegType::Long;
}

bool RegBuilder::NextLong(const KV_Var& counter, const KV_Var* step, const KV_Var& limit, int bodyStatement)
{
    LoopRegs loop;
    if (!LoopPlaces(counter, step, limit, loop)) return false;
    const RegValue count = loop.counter, by = loop.step, last = loop.limit;
    // An overflow of the counter is reported at the loop's head, as the nodes do.
    const RegOp next = count.type == RegType::Integer ? RegOp::NextInteger
                       : step                         ? RegOp::NextLong
                                                      : RegOp::NextLongByOne;
    Emit(next, count.place, by.place, last.place, static_cast<uint16_t>(bodyStatement - 1));
    // Back to the body, where the host's turn may come; an empty body is the Next itself, which steps again then.
    JumpBackToPass(bodyStatement);
    return true;
}

void RegBuilder::JumpBackToPass(int bodyStatement)
{
    const uint16_t back = Emit(RegOp::JumpBack, 0, 0, 0, static_cast<uint16_t>(bodyStatement - 1));
    code_->instructions.back().x = kRegEntersHead;
    fixups_.push_back({back, bodyStatement, 0});
}

int RegBuilder::JumpAhead(KV_Expr* condition, bool truth)
{
    if (!JumpUnless(condition, statement_, 0, truth)) return -1;
    return static_cast<int>(fixups_.size()) - 1;
}

void RegBuilder::Land(int jump)
{
    if (jump >= 0) fixups_[jump].offset = StatementLength();
    joinAt_ = code_->instructions.size();
}

void RegBuilder::RunNode(bool asClause)
{
    Emit(RegOp::RunNode, 0, 0, 0, static_cast<uint16_t>(statement_));
    code_->instructions.back().x = asClause;
}

RegBuilder::Mark RegBuilder::Here() const
{
    return {code_->instructions.size(), fixups_.size(), code_->sites.size(), code_->arguments.size()};
}

void RegBuilder::Rewind(const Mark& mark)
{
    code_->instructions.resize(mark.instructions);
    std::erase_if(held_, [&](const HeldValue& held) { return held.instruction >= mark.instructions; });
    joinAt_ = std::min(joinAt_, mark.instructions);
    code_->statementOf.resize(mark.instructions);
    fixups_.resize(mark.fixups);
    code_->sites.resize(mark.sites);
    code_->arguments.resize(mark.arguments);
}

bool RegBuilder::Statement(KV_Stmt& statement)
{
    const Mark mark = Here();
    // An instance that a call wanted after the statement had shown something is found at its start in the next
    // round, where its absence still hands the whole statement to its node. Not in a clause, which is entered
    // past its first instruction.
    constexpr int kFindingRounds = 6;
    std::vector<Aim> early;
    for (int round = 1;; ++round) {
        const bool built = FindAtStart(early) && statement.EmitReg(*this) && !failed_ && PopHeldTexts();
        if (TakeStoredResults() && built) {
            copyLentTexts_ = false;
            return true;
        }
        Rewind(mark);
        // A String of a lent record that a text has joined before a call is made aside in the next round.
        const bool copies = std::exchange(wantsLentCopies_, false) && !copyLentTexts_;
        if (failed_ || (lateAims_.empty() && !copies) || round == kFindingRounds || statement.AsJumpStmt()) {
            copyLentTexts_ = false;
            return false;
        }
        copyLentTexts_ = copyLentTexts_ || copies;
        early.insert(early.end(), lateAims_.begin(), lateAims_.end());
        BeginStatement(statement_);
    }
}

bool RegBuilder::PopHeldTexts()
{
    if (heldTexts_.empty()) return true;
    // Nothing may jump past the pop: the texts are held from the first hold to the store that ends the statement,
    // whether the texts went into the text it stores or to the String parameters of a call that gives its number.
    const RegCode& code = *code_;
    size_t first = code.statementStart[statement_];
    while (code.instructions[first].op != RegOp::HoldText && code.instructions[first].op != RegOp::JoinArray &&
           code.instructions[first].op != RegOp::HoldJoin)
        ++first;
    for (size_t at = first; at < code.instructions.size(); ++at)
        if (!StaysInLine(code.instructions[at].op)) return false;
    // Nor may a way through the statement that leaves before the first hold meet the pop past the holds.
    const int start = code.statementStart[statement_];
    for (const Fixup& fixup : fixups_)
        if (fixup.statement == statement_ && fixup.instruction >= start && fixup.instruction < first &&
            start + fixup.offset > static_cast<int>(first))
            return false;
    const RegOp last = code.instructions.back().op;
    // Debug.Print pops them itself, before the host may be let in.
    if (last == RegOp::PrintText) {
        code_->instructions.back().n = static_cast<uint16_t>(heldTexts_.size());
        heldTexts_.clear();
        return true;
    }
    if (last == RegOp::HoldText) return false;
    Emit(RegOp::PopValues, 0, 0, 0, static_cast<uint16_t>(heldTexts_.size()));
    heldTexts_.clear();
    return true;
}

bool RegBuilder::PastLong(const KV_Var& counter, const KV_Var* step, const KV_Var& limit, int target)
{
    LoopRegs loop;
    if (!LoopPlaces(counter, step, limit, loop)) return false;
    const RegOp past = loop.counter.type == RegType::Integer ? RegOp::PastInteger : RegOp::PastLong;
    const uint16_t at = Emit(past, 0, loop.counter.place, loop.limit.place, loop.step.place);
    fixups_.push_back({at, target, 0});
    return true;
}

bool RegBuilder::SetErrorHandler(const KV_OnerrorInstr& onError, bool none)
{
    // The instruction itself, which need not be its line's first, after a single-line If's Then or another one.
    RegCode& code = *code_;
    if (code.errorHandlers.size() > kMaxInstrNumber) return false;
    ++effectsInStatement_;
    Emit(RegOp::SetErrorHandler, none, 0, 0, static_cast<uint16_t>(code.errorHandlers.size()));
    code.errorHandlers.push_back(&onError);
    return true;
}

void RegBuilder::ExitProcedure()
{
    const uint16_t at = Emit(RegOp::ExitProcedure, 0);
    fixups_.push_back({at, procedure_.LastIndex(), 0});
}

void RegBuilder::Return() { Emit(RegOp::Return, 0); }

} // namespace kvb
