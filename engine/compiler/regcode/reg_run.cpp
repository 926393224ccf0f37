// Runs register code in a frame. What it cannot do plainly goes to the kernels that the nodes use, so that errors are
// the same; a statement that has no register code is run by its node, in the same frame.
#include "engine/compiler/regcode/register_code.h"

#include "engine/compiler/regcode/reg_arrays.h"
#include "engine/compiler/regcode/reg_byref.h"
#include "engine/compiler/regcode/reg_calls.h"
#include "engine/compiler/regcode/reg_compact.h"
#include "engine/compiler/regcode/reg_currency.h"
#include "engine/compiler/regcode/reg_math.h"
#include "engine/compiler/regcode/reg_objects.h"
#include "engine/compiler/regcode/reg_texts.h"
#include "engine/compiler/regcode/reg_varcalls.h"
#include "engine/compiler/regcode/reg_variants.h"

#include "engine/codeunit/code_imp.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/regcode/reg_data.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/core/arithmetic/kernels.h"
#include "engine/core/arrays/elements.h"
#include "engine/core/errors.h"
#include "engine/core/values/array_values.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kvb {
namespace {

/// A shift of a Long takes the low bits of its count alone, as the kernels' shifts do.
constexpr int32_t kLongShiftMask = sizeof(int32_t) * 8 - 1;

// The count is masked because a C++ shift by 32 or more, or by a negative count, is undefined: a
// count of 33 becomes 33 & 31 = 1, and -1 becomes 31. The shift itself is done unsigned, so that
// bits pushed past the sign bit are simply dropped.
[[gnu::always_inline]] inline int32_t ShiftLeft(int32_t value, int32_t count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) << (count & kLongShiftMask));
}

// A signed right shift copies the sign bit in from the left, so -8 shifted by 1 gives -4 and -1
// stays -1 for whatever count.
[[gnu::always_inline]] inline int32_t ShiftRight(int32_t value, int32_t count)
{
    return value >> (count & kLongShiftMask);
}

/// Where a Next goes on that has stepped its counter: past the limit, beyond the jump back that follows it; else
/// where that jump goes, unless the host's turn has come, which the jump itself then gives.
[[gnu::always_inline]] inline const RegInstr* AfterNext(KV_CodeImp& code, const RegInstr* begin, const RegInstr* next,
                                                        bool past)
{
    // `next` is the Next itself and next + 1 its jump back, so next + 2 is the first instruction
    // after the loop. The compiler of the register code must therefore put the jump back directly
    // behind each Next.
    if (past) return next + 2;
    // The counter has been stepped by now, so the Next must not run again. Going to the jump back
    // lets that instruction leave the frame at the loop's body, from where the run can be taken up
    // later.
    if (code.PollDue()) [[unlikely]]
        return next + 1;
    // Takes the target out of the jump back and goes there directly, which saves a turn of the run
    // loop on each pass.
    return begin + next[1].a;
}

/// The operator of a Long or Double sum, difference or product, in either form.
DyadicOp ArithmeticOperator(RegOp op)
{
    // Called from longOverflow and doubleByKernel alone, which are reached from the twelve sum,
    // difference and product instructions. What is left for the default is thus a product, of
    // Longs or Doubles, with a constant or without.
    switch (op) {
    case RegOp::AddLong:
    case RegOp::AddLongConstant:
    case RegOp::AddDouble:
    case RegOp::AddDoubleConstant: return KV_OPNUM_ADD;
    case RegOp::SubLong:
    case RegOp::SubLongConstant:
    case RegOp::SubDouble:
    case RegOp::SubDoubleConstant: return KV_OPNUM_SUB;
    default: return KV_OPNUM_MUL;
    }
}

/// A Long or Double operation that the plain code has declined, done by the kernel that the nodes would use.
template <VARTYPE Type>
[[gnu::noinline]] bool ByKernel(KV_CodeImp& code, DyadicOp op, NumberOf<Type> left, NumberOf<Type> right,
                                NumberOf<Type>& result)
{
    // The result is written even when the kernel has raised, so a caller may store it only after a
    // true answer. The error itself shows in the code's stop request, not in the value.
    result = OpKernel<Type>(op, left, right);
    return !code.StopRequested();
}

/// As ByKernel, for an instruction that may leave its statement to its node instead: then an error is only noted,
/// and `retry` says that the node must do the statement.
template <VARTYPE Type>
[[gnu::noinline]] bool ByKernelOrNode(KV_CodeImp& code, const RegInstr& in, DyadicOp op, NumberOf<Type> left,
                                      NumberOf<Type> right, NumberOf<Type>& result, bool& retry)
{
    // Without the flag the statement has already done something that its node must not do twice,
    // so the error is raised for good and `retry` stays as the caller set it, false.
    if (!(in.x & kRetryByNode)) return ByKernel<Type>(code, op, left, right, result);
    // Must be in place before the kernel runs and be asked before it goes out of scope, since it
    // is what keeps the kernel's error from being raised for real.
    const TrialParse quiet(code.Parser());
    result = OpKernel<Type>(op, left, right);
    retry = quiet.Failed();
    // False has two meanings that the caller must tell apart by `retry`: true sends the statement
    // to its node, which raises the error again properly; false means that the run has to stop
    // here.
    return !retry && !code.StopRequested();
}

[[gnu::noinline]] void RaiseOverflow() { RaiseError(Error::Overflow); }

/// A Currency sum, difference or product that the counts could not hold, done by the nodes' kernel, which computes
/// it in more bits or raises; a whole number is made Currency first, as the nodes make it. False after raising.
[[gnu::noinline]] bool CurrencyByKernel(KV_CodeImp& code, const RegInstr& in, const Registers& r)
{
    // Reads the operands afresh from their places, so the instruction that declined must not have
    // written its target yet: the target a may be the same place as b or c.
    const CY left = CurrencyFromUnits(regcurrency::Read(r.At(in.b)));
    // The Long is widened to 64 bits before it is scaled. A Currency counts ten-thousandths, so
    // the largest Long, 2147483647, becomes 21474836470000 units, which 32 bits could not hold.
    const CY right = CurrencyFromUnits(in.op == RegOp::MulCurrencyLong ? int64_t{r.Long(in.c)} * kCurrencyScale
                                                                       : regcurrency::Read(r.At(in.c)));
    // MulCurrencyLong falls under the product too, its right side having been made Currency above.
    const DyadicOp op = in.op == RegOp::AddCurrency   ? KV_OPNUM_ADD
                        : in.op == RegOp::SubCurrency ? KV_OPNUM_SUB
                                                      : KV_OPNUM_MUL;
    CY result;
    if (!ByKernel<VT_CY>(code, op, left, right, result)) return false;
    // Reached after success alone, so a product or sum that raised leaves the target with its old
    // value.
    regcurrency::Write(r.At(in.a), result.int64);
    return true;
}

/// Stores the whole number into the Integer at `place`, or raises an overflow when it is out of an Integer's range.
[[gnu::always_inline]] inline bool StoreInteger(void* place, int32_t number)
{
    // The test comes before the store, so the variable keeps its old value on an overflow: 40000
    // raises, while -32768 and 32767 are still stored.
    if (!std::in_range<int16_t>(number)) [[unlikely]] {
        RaiseOverflow();
        return false;
    }
    *static_cast<int16_t*>(place) = static_cast<int16_t>(number);
    // True here means stored; after false the caller must stop the statement, because the error
    // has already been raised.
    return true;
}

/// a = b op c on Variants: two Longs the short way, other plain numbers by the nodes' rules. False when the statement
/// must go to its node.
template <DyadicOp Op>
[[gnu::always_inline]] inline bool VariantArithmetic(const Registers& r, const RegInstr& in)
{
    // The target is a temporary or a local, never a constant.
    return regvariants::ApplyToLongs<Op>(r.LocalAt(in.a), r.At(in.b), r.At(in.c), in.x) ||
           regvariants::Apply<Op>(r.LocalAt(in.a), r.At(in.b), r.At(in.c), in.x);
}

/// The element of the Long array whose value lies at `place` in the frame; null when it has none.
[[gnu::always_inline]] inline int32_t* FindLongElement(std::byte* storage, uint16_t place, int32_t index)
{
    // The array is looked up through the frame's variable on each access and its address is not
    // kept between instructions, so an array that has been redimensioned or erased in between is
    // seen as it now is.
    const SAFEARRAY* array = reinterpret_cast<KV_ArrayValue*>(storage + place)->Array().Get();
    return array ? static_cast<int32_t*>(FindElement(*array, {&index, 1})) : nullptr;
}

/// The statement at which the nodes go on from the instruction that starts a statement: a statement before it that has
/// no instructions of its own, such as an End If, shares its start, and is where the nodes would be.
[[gnu::noinline]] int FirstStatementAt(const RegCode& regCode, size_t at)
{
    // The statement to which the instruction itself belongs is the latest one that can be meant;
    // the loop below walks back from it.
    int statement = regCode.statementOf[at];
    // Searches the whole table, so its cost grows with the body. That is bearable because it is
    // asked just once, where a stepwise run stops, and not in the plain run.
    const auto hasNone = [&](int s) {
        return std::find(regCode.statementOf.begin(), regCode.statementOf.end(), s) == regCode.statementOf.end();
    };
    while (statement > 0 && regCode.statementStart[statement - 1] == at && hasNone(statement - 1)) --statement;
    // For example, if statement 4 is an End If without instructions and statement 5 starts at
    // instruction 12, both have the start 12 and statementOf[12] is 5. The walk goes back to 4,
    // and stops there if statement 3 starts elsewhere or has instructions.
    return statement;
}

// Both marks are negative so that they cannot be mistaken for a statement's index; callers test
// for next < 0 first and then tell the two apart.
constexpr int kNodesFinished = -1;
constexpr int kNodesWaiting = -2;

/// Whether the statement is run by its node as a whole, from its first instruction.
[[gnu::always_inline]] inline bool RunsByNode(const RegCode& regCode, int statement)
{
    // A RunNode with x set runs just a clause of its statement, after other instructions have done
    // their part, so it does not count as a statement run whole.
    const RegInstr& first = regCode.instructions[regCode.statementStart[statement]];
    return first.op == RegOp::RunNode && !first.x;
}

/// Runs the statement by its node, as a declined clause with `asClause`, and then, unless `onlyOne`, the statements
/// after it that are run by their nodes as a whole, one after another as the nodes alone would run them. Answers the
/// statement at which the register code goes on, or that the body has finished or the frame must wait.
template <class Frame>
[[gnu::noinline]] int RunNodes(const RegCode& regCode, Frame& frame, int statement, bool asClause, bool onlyOne)
{
    // The loop stays in here for as long as whole-node statements follow each other, which spares
    // the way back through the run loop for each of them.
    KV_CodeImp& code = frame.Unit();
    const int last = frame.LastIndex();
    for (;;) {
        // Has to come before the node runs: the frame works out its next index from the statement
        // it is in, and an error or a wait belongs to that statement.
        frame.EnterStatement(statement);
        KV_Stmt& node = frame.StatementAt(statement);
        // False covers both an error and a call that has yet to finish. Either way the frame keeps
        // the position and the register code must leave.
        if (!(asClause ? node.ExecuteFrom(code, stage::kFromClause) : node.Execute(code))) return kNodesWaiting;
        const int next = frame.NextIndex();
        // As unsigned numbers, a negative index becomes a very large one, so this single test
        // catches an index before the body as well as one past its last statement: -1 turns into
        // 4294967295.
        if (static_cast<unsigned>(next) > static_cast<unsigned>(last)) return kNodesFinished;
        // Asked after the statement is complete and its successor is known, so the host gets its
        // turn between two statements and none is run twice.
        if (code.PollDue()) [[unlikely]]
            return kNodesWaiting;
        // A statement that starts with a register instruction goes back to the run loop. With
        // `onlyOne` every next statement does, so that a stepwise run can stop in front of it.
        if (onlyOne || !RunsByNode(regCode, next)) return next;
        statement = next;
        // The clause belonged to the first statement only; those that follow start from their
        // beginning.
        asClause = false;
    }
}

/// Leaves at the place a the instance that the object variable of a FindInstance holds; false when the statement
/// must go to its node.
template <class Frame>
[[gnu::always_inline]] inline bool FindInstance(KV_CodeImp& code, const Frame& frame, const RegCode& regCode,
                                                const RegInstr& in, const Registers& r)
{
    // The site n names the module whose instance is expected. Null means that the short way is not
    // open, and the node then decides what is to happen, including any error.
    KV_Macroobject* instance = InstanceForCall(code, ObjectSlot(frame, in), *regCode.sites[in.n].module);
    if (!instance) return false;
    // The place receives the bare pointer, copied as bytes, and no reference is added here. Later
    // instructions of the statement read it from there through FoundInstanceStorage.
    std::memcpy(r.At(in.a), &instance, sizeof instance);
    return true;
}

/// The object in the element b of the local array of objects at the offset c; false for an index beyond its bounds.
template <class Frame>
[[gnu::always_inline]] inline bool ObjectElement(const Frame& frame, const RegInstr& in, const Registers& r,
                                                 IDispatch*& object)
{
    // Here c is an offset into the frame's storage, where the array variable itself lies, while b
    // is an ordinary place that may also be a constant.
    const SAFEARRAY* array = reinterpret_cast<KV_ArrayValue*>(frame.Storage() + in.c)->Array().Get();
    int32_t index;
    std::memcpy(&index, r.At(in.b), sizeof index);
    // An array without storage, or one whose elements are not the size of an object pointer, such
    // as Variants, is treated like an index out of bounds: the node must deal with it.
    const void* element = array && array->cbElements == sizeof(IDispatch*) ? FindElement(*array, {&index, 1}) : nullptr;
    if (!element) return false;
    // An element that holds Nothing gives a null object and still a true answer, so callers must
    // be ready for null.
    std::memcpy(&object, element, sizeof object);
    return true;
}

/// Whether the variable holds the last reference to its object, whose release would run the object's end.
[[gnu::always_inline]] inline bool HoldsLastReference(IUnknown& object)
{
    // Release answers the count that is left. With a single reference the count goes 1, 2, 1 and
    // the answer is true; with two it goes 2, 3, 2 and the answer is false. The count ends as it
    // began.
    object.AddRef();
    return object.Release() == 1;
}

/// The SetObjectFromElement instruction; false when the statement must go to its node, before anything changes.
template <class Frame>
[[gnu::noinline]] bool SetObjectFromElement(KV_CodeImp& code, const Frame& frame, const RegCode& regCode,
                                            const RegInstr& in, const Registers& r)
{
    // All that can decline is asked before the variable is touched. Once SetDispatch has run, the
    // node could no longer do the statement from its start without doing it twice.
    IDispatch* object;
    if (!ObjectElement(frame, in, r, object)) return false;
    // Nothing is let through, as it can be assigned to a variable of any class. Another object
    // must be an instance of the module that the site names.
    if (object && !InstanceOfObject(code, object, *regCode.sites[in.n].module)) return false;
    KV_Value& target = *reinterpret_cast<KV_Value*>(frame.Storage() + in.a);
    IDispatch* old = target.GetDispatch();
    // Replacing the last reference would run the old object's end in the middle of this
    // instruction, so the node takes that case. Setting the same object again lets nothing go and
    // needs no such care.
    if (old && old != object && HoldsLastReference(*old)) return false;
    target.SetDispatch(object);
    return true;
}

/// FindInstance of an element of a local array of objects.
template <class Frame>
[[gnu::noinline]] bool FindElementInstance(KV_CodeImp& code, const Frame& frame, const RegCode& regCode,
                                           const RegInstr& in, const Registers& r)
{
    IDispatch* object;
    if (!ObjectElement(frame, in, r, object)) return false;
    // As in FindInstance, the instance must belong to the site's module. Because nothing has been
    // written before this point, a refusal leaves the whole statement to the node.
    KV_Macroobject* instance = InstanceOfObject(code, object, *regCode.sites[in.n].module);
    if (!instance) return false;
    std::memcpy(r.At(in.a), &instance, sizeof instance);
    return true;
}

// What the run loop does next: Failed stops the statement, GoesOn takes the next instruction, and
// Jumps goes to the instruction's target a.
enum class KernelStep { Failed, GoesOn, Jumps };

/// An instruction with regvariants::kByKernel done by the nodes' kernel, kept out of the run loop.
[[gnu::noinline]] KernelStep VariantByKernel(KV_CodeImp& code, const RegInstr& in, const Registers& r,
                                             uint32_t tempBase)
{
    // Places from tempBase upwards are temporaries, those below it the frame's variables. The
    // constant flag must be tested too, since it is part of the number and a constant's place
    // could otherwise compare as one above tempBase.
    const auto isTemp = [&](RegPlace place) { return !(place & kConstantPlace) && place >= tempBase; };
    // An empty answer means that the kernel has raised. A value matters to a comparing jump alone;
    // for other operations it is ignored.
    const std::optional<bool> done =
        regvarcalls::ByKernel(code, in, r.At(in.a), r.At(in.b), isTemp(in.b), r.At(in.c), isTemp(in.c));
    if (!done) return KernelStep::Failed;
    // x also carries other flags, so the wanted truth is masked out. With kTruth set, a comparison
    // that comes out false differs from it and jumps; without it, a true one jumps.
    const bool jumps = in.op == RegOp::JumpUnlessVariant && *done != static_cast<bool>(in.x & regvariants::kTruth);
    return jumps ? KernelStep::Jumps : KernelStep::GoesOn;
}

/// A Load or Store of a number in the instance that FindInstance has found.
[[gnu::noinline]] void MoveInstanceNumber(const RegInstr& in, const Registers& r)
{
    // Place b must have been filled by a FindInstance or FindElementInstance earlier in the
    // statement; n is the variable's offset in that instance's storage.
    std::byte* number = FoundInstanceStorage(r.At(in.b)) + in.n;
    switch (in.op) {
    case RegOp::LoadInstanceLong: std::memcpy(r.At(in.a), number, sizeof(int32_t)); break;
    case RegOp::LoadInstanceDouble: std::memcpy(r.At(in.a), number, sizeof(double)); break;
    case RegOp::StoreInstanceLong: std::memcpy(number, r.At(in.a), sizeof(int32_t)); break;
    // What remains is StoreInstanceDouble, since the run loop sends just four instructions here.
    // In loads and stores alike a is the frame's side and b with n the instance's.
    default: std::memcpy(number, r.At(in.a), sizeof(double)); break;
    }
}

// A jump of the run loop to the instruction `a` when the condition holds; written out in place, for a lambda would make
// the compiler keep the instruction pointer in memory.
#define KVB_JUMP_WHEN(condition)                                                                                       \
    if (condition) {                                                                                                   \
        ip = begin + in.a;                                                                                             \
        continue;                                                                                                      \
    }                                                                                                                  \
    break

/// `Stepwise` finishes the current statement only, for a run that must be watched from its next statement on. The
/// frame is a KV_UserBlockHelp, or a LightFrame that makes one when something needs it.
template <bool Stepwise, class Frame>
RegOutcome Run(const RegCode& regCode, Frame& frame, size_t pc, bool resumed)
{
    KV_CodeImp& code = frame.Unit();
    // The second base lies kConstantPlace bytes before the constants, so a place that includes the
    // flag lands on its constant without the flag being taken off first. Frame and constants can
    // thus be read by the same kind of address.
    const Registers r{{frame.Storage(),
                       reinterpret_cast<std::byte*>(const_cast<double*>(regCode.constants.data())) - kConstantPlace}};
    const RegInstr* const begin = regCode.instructions.data();
    const RegInstr* ip = begin + pc;

    // Stops the statement, whose error the run loop then takes.
    const auto fail = [&](const RegInstr* at) [[gnu::always_inline]] {
        // Plain instructions do not tell the frame which statement they are in. It has to be set
        // here, before leaving, or the error would be put down to an earlier statement.
        frame.EnterStatement(regCode.statementOf[at - begin]);
        return RegOutcome::Waiting;
    };

    // On resuming, `pc` is the call instruction itself, not the one after it. The result is
    // fetched to its place first, if it waits on the value stack, and then the call is stepped
    // over so that it is not made a second time.
    if (resumed) {
        const RegInstr& call = *ip;
        if (frame.WaitsForStack()) TakeResult(code, regCode.sites[call.n], call, r);
        ++ip;
    }

    // A case ends in one of three ways: `break` goes on to the next instruction, `continue` means
    // that ip has been set already, and a goto leads to the shared endings below the switch.
    for (;;) {
        const RegInstr& in = *ip;
        // Decided at compile time, so the plain run pays nothing for it. A stepwise run begins
        // behind a returned call, in the middle of a statement, and leaves at the first
        // instruction that starts another one.
        if constexpr (Stepwise) {
            if (regCode.isStart[ip - begin]) {
                // The frame is put at the statement where the nodes would stand, which may be one
                // without instructions that shares this start.
                frame.GotoStatement(FirstStatementAt(regCode, ip - begin));
                return RegOutcome::HandedOver;
            }
        }
        switch (in.op) {
        case RegOp::MoveLong: r.LocalLong(in.a) = r.LocalLong(in.b); break;
        case RegOp::MoveDouble: r.LocalDouble(in.a) = r.LocalDouble(in.b); break;
        case RegOp::MoveLongConstant: r.LocalLong(in.a) = r.ConstantLong(in.b); break;
        case RegOp::MoveDoubleConstant: r.LocalDouble(in.a) = r.ConstantDouble(in.b); break;
        case RegOp::LongToDouble: r.Double(in.a) = r.Long(in.b); break;
        case RegOp::DoubleToLong: {
            int32_t whole;
            // Fails for a number that a Long cannot hold, such as 3000000000. The target is
            // written after the test alone, so the old value is kept when the node has to start
            // over.
            if (!RoundToInteger(r.Double(in.b), whole)) [[unlikely]] {
                if (in.x & kRetryByNode) goto handOver;
                RaiseOverflow();
                return fail(ip);
            }
            r.Long(in.a) = whole;
            break;
        }
        // longOverflow reads b and c once more, and a may be the same place as b, as in i = i + 1.
        // So the checked operation must not have changed its target when it declines. The same
        // holds for the five Long forms that follow.
        case RegOp::AddLong:
            if (!CheckedLong<KV_OPNUM_ADD>(r.LocalLong(in.b), r.LocalLong(in.c), r.LocalLong(in.a))) [[unlikely]]
                goto longOverflow;
            break;
        case RegOp::SubLong:
            if (!CheckedLong<KV_OPNUM_SUB>(r.LocalLong(in.b), r.LocalLong(in.c), r.LocalLong(in.a))) [[unlikely]]
                goto longOverflow;
            break;
        case RegOp::MulLong:
            if (!CheckedLong<KV_OPNUM_MUL>(r.LocalLong(in.b), r.LocalLong(in.c), r.LocalLong(in.a))) [[unlikely]]
                goto longOverflow;
            break;
        case RegOp::AddLongConstant:
            if (!CheckedLong<KV_OPNUM_ADD>(r.LocalLong(in.b), r.ConstantLong(in.c), r.LocalLong(in.a))) [[unlikely]]
                goto longOverflow;
            break;
        case RegOp::SubLongConstant:
            if (!CheckedLong<KV_OPNUM_SUB>(r.LocalLong(in.b), r.ConstantLong(in.c), r.LocalLong(in.a))) [[unlikely]]
                goto longOverflow;
            break;
        case RegOp::MulLongConstant:
            if (!CheckedLong<KV_OPNUM_MUL>(r.LocalLong(in.b), r.ConstantLong(in.c), r.LocalLong(in.a))) [[unlikely]]
                goto longOverflow;
            break;
        case RegOp::LongOp: {
            const int32_t left = r.Long(in.b);
            const int32_t right = r.Long(in.c);
            const auto op = static_cast<DyadicOp>(in.n);
            int32_t result;
            if (right > 0 && left >= 0) {
                result = op == KV_OPNUM_IDV ? left / right : left % right;
            } else if (bool retry = false; !ByKernelOrNode<VT_I4>(code, in, op, left, right, result, retry)) {
                if (retry) goto handOver;
                return fail(ip);
            }
            r.Long(in.a) = result;
            break;
        }
        // A declined sum goes to doubleByKernel, which takes its operands from b and c again, so
        // as with the Longs the target must still be untouched then.
        case RegOp::AddDouble:
            if (!PlainDouble<KV_OPNUM_ADD>(r.LocalDouble(in.b), r.LocalDouble(in.c), r.LocalDouble(in.a))) [[unlikely]]
                goto doubleByKernel;
            break;
        case RegOp::SubDouble:
            if (!PlainDouble<KV_OPNUM_SUB>(r.LocalDouble(in.b), r.LocalDouble(in.c), r.LocalDouble(in.a))) [[unlikely]]
                goto doubleByKernel;
            break;
        case RegOp::MulDouble:
            if (!PlainDouble<KV_OPNUM_MUL>(r.LocalDouble(in.b), r.LocalDouble(in.c), r.LocalDouble(in.a))) [[unlikely]]
                goto doubleByKernel;
            break;
        case RegOp::AddDoubleConstant:
            if (!PlainDouble<KV_OPNUM_ADD>(r.LocalDouble(in.b), r.ConstantDouble(in.c), r.LocalDouble(in.a)))
                [[unlikely]]
                goto doubleByKernel;
            break;
        case RegOp::SubDoubleConstant:
            if (!PlainDouble<KV_OPNUM_SUB>(r.LocalDouble(in.b), r.ConstantDouble(in.c), r.LocalDouble(in.a)))
                [[unlikely]]
                goto doubleByKernel;
            break;
        case RegOp::MulDoubleConstant:
            if (!PlainDouble<KV_OPNUM_MUL>(r.LocalDouble(in.b), r.ConstantDouble(in.c), r.LocalDouble(in.a)))
                [[unlikely]]
                goto doubleByKernel;
            break;
        // Tries the short way first and then the kernel; both leave their answer in the same
        // `result`, which is stored once at the end. Nothing is written to a if both fail.
        case RegOp::DoubleOp: {
            const double left = r.Double(in.b);
            const double right = r.Double(in.c);
            const auto op = static_cast<DyadicOp>(in.n);
            double result;
            if (bool retry = false; !TryDoubleOp(op, left, right, result) &&
                                    !ByKernelOrNode<VT_R8>(code, in, op, left, right, result, retry)) [[unlikely]] {
                if (retry) goto handOver;
                return fail(ip);
            }
            r.Double(in.a) = result;
            break;
        }
        case RegOp::AndLong: r.LocalLong(in.a) = r.LocalLong(in.b) & r.LocalLong(in.c); break;
        case RegOp::OrLong: r.LocalLong(in.a) = r.LocalLong(in.b) | r.LocalLong(in.c); break;
        case RegOp::XorLong: r.LocalLong(in.a) = r.LocalLong(in.b) ^ r.LocalLong(in.c); break;
        case RegOp::AndLongConstant: r.LocalLong(in.a) = r.LocalLong(in.b) & r.ConstantLong(in.c); break;
        case RegOp::OrLongConstant: r.LocalLong(in.a) = r.LocalLong(in.b) | r.ConstantLong(in.c); break;
        case RegOp::XorLongConstant: r.LocalLong(in.a) = r.LocalLong(in.b) ^ r.ConstantLong(in.c); break;
        case RegOp::ShiftLeftLong: r.LocalLong(in.a) = ShiftLeft(r.LocalLong(in.b), r.LocalLong(in.c)); break;
        case RegOp::ShiftRightLong: r.LocalLong(in.a) = ShiftRight(r.LocalLong(in.b), r.LocalLong(in.c)); break;
        case RegOp::ShiftLeftLongConstant:
            r.LocalLong(in.a) = ShiftLeft(r.LocalLong(in.b), r.ConstantLong(in.c));
            break;
        case RegOp::ShiftRightLongConstant:
            r.LocalLong(in.a) = ShiftRight(r.LocalLong(in.b), r.ConstantLong(in.c));
            break;
        case RegOp::NegLong: {
            const int32_t operand = r.Long(in.b);
            // The one Long without a positive counterpart: -(-2147483648) would be 2147483648, one
            // more than a Long holds.
            if (operand == INT32_MIN) [[unlikely]] {
                if (in.x & kRetryByNode) goto handOver;
                int32_t result;
                // Done for its error alone: 0 - (-2147483648) makes the kernel raise what the
                // nodes would. The result is not used.
                ByKernel<VT_I4>(code, KV_OPNUM_SUB, 0, operand, result);
                return fail(ip);
            }
            r.Long(in.a) = -operand;
            break;
        }
        case RegOp::NegDouble: r.Double(in.a) = -r.Double(in.b); break;
        // Not works on bits, and serves True and False as well because they are -1 and 0: ~(-1) is
        // 0 and ~0 is -1. Of a number such as 5 it makes -6.
        case RegOp::NotLong: r.Long(in.a) = ~r.Long(in.b); break;
        // A comparison leaves -1 for true, all bits set, so that its result can go straight into
        // AndLong, OrLong and NotLong.
        case RegOp::CompareLong:
            r.LocalLong(in.a) = Compare(static_cast<DyadicOp>(in.n), r.LocalLong(in.b), r.LocalLong(in.c)) ? -1 : 0;
            break;
        case RegOp::CompareDouble:
            r.LocalLong(in.a) =
                CompareFloats(static_cast<DyadicOp>(in.n), r.LocalDouble(in.b), r.LocalDouble(in.c)) ? -1 : 0;
            break;
        case RegOp::CompareLongConstant:
            r.LocalLong(in.a) = Compare(static_cast<DyadicOp>(in.n), r.LocalLong(in.b), r.ConstantLong(in.c)) ? -1 : 0;
            break;
        case RegOp::CompareDoubleConstant:
            r.LocalLong(in.a) =
                CompareFloats(static_cast<DyadicOp>(in.n), r.LocalDouble(in.b), r.ConstantDouble(in.c)) ? -1 : 0;
            break;
        case RegOp::JumpUnlessLong:
            // x is the truth with which the run falls through. With x = 1 the jump is taken when
            // the comparison is false, so 5 < 3 jumps; with x = 0 it is taken when the comparison
            // is true.
            if (Compare(static_cast<DyadicOp>(in.n), r.LocalLong(in.b), r.LocalLong(in.c)) != static_cast<bool>(in.x)) {
                ip = begin + in.a;
                continue;
            }
            break;
            // The cases written out here get their jump from KVB_JUMP_WHEN, whose `continue` and
            // `break` must bind to this loop and this switch. The macro therefore cannot be moved
            // into a function or an inner loop.
            KVB_LONG_JUMP_CASES(KVB_JUMP_WHEN)
        case RegOp::JumpUnlessDouble:
            if (CompareFloats(static_cast<DyadicOp>(in.n), r.LocalDouble(in.b), r.LocalDouble(in.c)) !=
                static_cast<bool>(in.x)) {
                ip = begin + in.a;
                continue;
            }
            break;
        case RegOp::JumpUnlessDoubleConstant:
            if (CompareFloats(static_cast<DyadicOp>(in.n), r.LocalDouble(in.b), r.ConstantDouble(in.c)) !=
                static_cast<bool>(in.x)) {
                ip = begin + in.a;
                continue;
            }
            break;
        case RegOp::JumpIfFalse:
            // In spite of the name, x decides the direction: x = 1 jumps when the value is zero, x
            // = 0 when it is not. Any number other than zero counts as true.
            if ((r.Long(in.b) != 0) != static_cast<bool>(in.x)) {
                ip = begin + in.a;
                continue;
            }
            break;
        case RegOp::JumpIfFalseDouble:
            // The Double itself is compared with zero and is not rounded first, so 0.4 counts as
            // true.
            if ((r.Double(in.b) != 0) != static_cast<bool>(in.x)) {
                ip = begin + in.a;
                continue;
            }
            break;
        case RegOp::Jump: ip = begin + in.a; continue;
        case RegOp::JumpBack:
            // Forward jumps and plain instructions do not ask for the host's turn. A loop made of
            // them passes a poll at its jump back alone, here or in AfterNext, so the poll must
            // not be dropped.
            if (code.PollDue()) [[unlikely]] {
                // The host's turn comes between two statements, as it does for the nodes.
                frame.GotoStatement(regCode.statementOf[in.a]);
                return RegOutcome::Waiting;
            }
            ip = begin + in.a;
            continue;
        case RegOp::NextLong: {
            int32_t& counter = r.LocalLong(in.a);
            const int32_t step = r.LocalLong(in.b);
            // The counter is operand and target at once. On overflow it has to keep its last
            // value, which the program can still read afterwards.
            if (!CheckedLong<KV_OPNUM_ADD>(counter, step, counter)) [[unlikely]]
                goto counterOverflow;
            const int32_t limit = r.LocalLong(in.c);
            // The direction comes from the sign of the step. With step 1 and limit 3, a counter of
            // 3 becomes 4 and is past; with step -1 and limit 1 it becomes 0 and is past. A step
            // of 0 is treated as an upward one.
            ip = AfterNext(code, begin, ip, step < 0 ? counter < limit : counter > limit);
            continue;
        }
        // The form for a step of 1: it needs no place b, and no test of the direction.
        case RegOp::NextLongByOne: {
            int32_t& counter = r.LocalLong(in.a);
            if (!CheckedLong<KV_OPNUM_ADD>(counter, 1, counter)) [[unlikely]]
                goto counterOverflow;
            ip = AfterNext(code, begin, ip, counter > r.LocalLong(in.c));
            continue;
        }
        case RegOp::LoadElementLong: {
            const int32_t* element = FindLongElement(r.bases[0], in.n, r.LocalLong(in.b));
            // An index out of bounds and an array without elements look the same here. The node
            // then does the statement again and raises the right error for either.
            if (!element) [[unlikely]]
                goto handOver;
            r.LocalLong(in.a) = *element;
            break;
        }
        case RegOp::StoreElementLong: {
            int32_t* element = FindLongElement(r.bases[0], in.n, r.LocalLong(in.b));
            if (!element) [[unlikely]]
                goto handOver;
            *element = r.LocalLong(in.a);
            break;
        }
        case RegOp::StoreElementLongConstant: {
            int32_t* element = FindLongElement(r.bases[0], in.n, r.LocalLong(in.b));
            if (!element) [[unlikely]]
                goto handOver;
            *element = r.ConstantLong(in.a);
            break;
        }
        case RegOp::LoadFieldLong: {
            // n is not an offset here as it is for plain elements, so the whole instruction is
            // handed on. Null again stands for an element that cannot be reached and sends the
            // statement to the node.
            const std::byte* field = FindRecordField(regCode, r.bases[0], in, r.LocalLong(in.b));
            if (!field) [[unlikely]]
                goto handOver;
            r.LocalLong(in.a) = *reinterpret_cast<const int32_t*>(field);
            break;
        }
        case RegOp::LoadFieldDouble: {
            const std::byte* field = FindRecordField(regCode, r.bases[0], in, r.LocalLong(in.b));
            if (!field) [[unlikely]]
                goto handOver;
            r.LocalDouble(in.a) = *reinterpret_cast<const double*>(field);
            break;
        }
        case RegOp::StoreFieldLong: {
            std::byte* field = FindRecordField(regCode, r.bases[0], in, r.LocalLong(in.b));
            if (!field) [[unlikely]]
                goto handOver;
            *reinterpret_cast<int32_t*>(field) = r.Long(in.a);
            break;
        }
        case RegOp::StoreFieldDouble: {
            std::byte* field = FindRecordField(regCode, r.bases[0], in, r.LocalLong(in.b));
            if (!field) [[unlikely]]
                goto handOver;
            *reinterpret_cast<double*>(field) = r.Double(in.a);
            break;
        }
        case RegOp::CharOfText:
            // A start below 1 is an error, which the node raises.
            if (r.Long(in.b) < 1) [[unlikely]]
                goto handOver;
            r.Long(in.a) = CharOfText(frame.Storage(), in.n, r.Long(in.b));
            break;
        case RegOp::CompareChar:
            r.Long(in.a) = CompareChars(code, static_cast<DyadicOp>(in.n), r.Long(in.b), r.Long(in.c)) ? -1 : 0;
            break;
        case RegOp::NextInteger: {
            int16_t& counter = *reinterpret_cast<int16_t*>(r.At(in.a));
            const int16_t step = *reinterpret_cast<const int16_t*>(r.At(in.b));
            // Added as 32-bit numbers, so 32767 + 1 gives 32768 and is found out of range instead
            // of wrapping to -32768. The counter has not been written by then.
            const int32_t next = counter + step;
            if (!std::in_range<int16_t>(next)) [[unlikely]]
                goto counterOverflow;
            counter = static_cast<int16_t>(next);
            const int16_t limit = *reinterpret_cast<const int16_t*>(r.At(in.c));
            // Tested with the sum just made, in the same way as for a Long counter.
            ip = AfterNext(code, begin, ip, step < 0 ? next < limit : next > limit);
            continue;
        }
        // The test before a loop's first pass: For i = 5 To 3 without a step jumps to a at once.
        // Here n is the place of the step, neither an operator nor a statement, and its sign
        // chooses the comparison.
        case RegOp::PastInteger: {
            const int16_t counter = *reinterpret_cast<const int16_t*>(r.At(in.b));
            const int16_t limit = *reinterpret_cast<const int16_t*>(r.At(in.c));
            if (*reinterpret_cast<const int16_t*>(r.At(in.n)) < 0 ? counter < limit : counter > limit) {
                ip = begin + in.a;
                continue;
            }
            break;
        }
        // As PastInteger, for a Long counter, limit and step.
        case RegOp::PastLong: {
            const int32_t counter = r.Long(in.b);
            const int32_t limit = r.Long(in.c);
            if (r.Long(in.n) < 0 ? counter < limit : counter > limit) {
                ip = begin + in.a;
                continue;
            }
            break;
        }
        case RegOp::FindInstance:
            if (!FindInstance(code, frame, regCode, in, r)) [[unlikely]]
                goto handOver;
            break;
        case RegOp::FindElementInstance:
            if (!FindElementInstance(code, frame, regCode, in, r)) [[unlikely]]
                goto handOver;
            break;
        case RegOp::SetObjectFromElement:
            if (!SetObjectFromElement(code, frame, regCode, in, r)) [[unlikely]]
                goto handOver;
            // A true answer says that the variable was set, not that nothing went wrong meanwhile.
            // By now the node must not repeat the statement, so an error stops it here.
            if (code.StopRequested()) [[unlikely]]
                return fail(ip);
            break;
        // The variables of the module are reached by their offset n from the module's storage,
        // which is asked for on each access; a is the place in the frame in loads and in stores.
        case RegOp::LoadModuleLong: r.Long(in.a) = *reinterpret_cast<int32_t*>(ModuleStorage(frame) + in.n); break;
        case RegOp::LoadModuleDouble: r.Double(in.a) = *reinterpret_cast<double*>(ModuleStorage(frame) + in.n); break;
        case RegOp::StoreModuleLong: *reinterpret_cast<int32_t*>(ModuleStorage(frame) + in.n) = r.Long(in.a); break;
        case RegOp::StoreModuleDouble: *reinterpret_cast<double*>(ModuleStorage(frame) + in.n) = r.Double(in.a); break;
        case RegOp::LoadInstanceLong:
        case RegOp::LoadInstanceDouble:
        case RegOp::StoreInstanceLong:
        case RegOp::StoreInstanceDouble: MoveInstanceNumber(in, r); break;
        // Leaves the address of the instance's variable instead of its value. The pointer is
        // copied as bytes into place a, which must have room for one.
        case RegOp::LoadInstanceAddress: {
            std::byte* variable = FoundInstanceStorage(r.At(in.b)) + in.n;
            std::memcpy(r.At(in.a), &variable, sizeof variable);
            break;
        }
        // A false answer leaves at once, without `fail`: the call looks after the frame's state
        // itself. If the call is taken up later, Run starts again at this same instruction with
        // `resumed` set.
        case RegOp::Call:
            if (!CallProcedure(code, frame, regCode, in, r)) return RegOutcome::Waiting;
            break;
        case RegOp::CallByReference:
            if (!CallWithReferences(code, frame, regCode, in, r)) return RegOutcome::Waiting;
            break;
        case RegOp::CallOnInstance:
            // Unlike the other calls this one is also told its own index among the instructions.
            if (!CallOnInstance(code, frame, regCode, in, r, ip - begin)) return RegOutcome::Waiting;
            break;
        case RegOp::RunNode: {
            // The statement is `n`; its node runs here, and a run of node statements after it in one go.
            frame.EnterStatement(in.n);
            KV_Stmt& node = frame.StatementAt(in.n);
            // With x set, earlier instructions have done the statement's first part and the node
            // goes on from its clause; otherwise it does the statement whole.
            if (!(in.x ? node.ExecuteFrom(code, stage::kFromClause) : node.Execute(code))) return RegOutcome::Waiting;
            int next = frame.NextIndex();
            // The unsigned comparison catches a negative index too, as in RunNodes.
            if (static_cast<unsigned>(next) > static_cast<unsigned>(frame.LastIndex())) return RegOutcome::Finished;
            if (code.PollDue()) [[unlikely]]
                return RegOutcome::Waiting;
            ip = begin + regCode.statementStart[next];
            // When the next statement is also run whole by its node, RunNodes takes the series in
            // one go. A stepwise run must not, because it has to come back to the loop's head and
            // stop at the next start.
            if (!Stepwise && ip->op == RegOp::RunNode && !ip->x) {
                next = RunNodes(regCode, frame, next, false, false);
                // The two negative answers have to be sorted out before `next` is used as an
                // index.
                if (next < 0) return next == kNodesFinished ? RegOutcome::Finished : RegOutcome::Waiting;
                ip = begin + regCode.statementStart[next];
            }
            continue;
        }
        case RegOp::ExitProcedure:
            // The error state is cleared before the jump, so the instructions at a begin without
            // it.
            frame.ClearError();
            ip = begin + in.a;
            continue;
        // Puts the frame at its last statement, so that it stands where it would after running to
        // the end.
        case RegOp::Return: frame.EnterStatement(frame.LastIndex()); return RegOutcome::Finished;
        case RegOp::MakeVariant:
            // n is the type of the number in b, from which its Variant is made. If the target
            // cannot be written simply, nothing has changed yet and the node can do the statement.
            if (!regvariants::Write(r.At(in.a), regvariants::OfTyped(r.At(in.b), in.n), in.x)) [[unlikely]]
                goto handOver;
            break;
        case RegOp::MoveVariant:
            // Tries the cheapest way first: a Long is copied directly, another plain number is
            // read and written, and whatever is neither goes to variantByKernel.
            if (!regvariants::CopyLong(r.LocalAt(in.a), *reinterpret_cast<const VARIANT*>(r.At(in.b)), in.x) &&
                !regvariants::Write(r.At(in.a), regvariants::Read(r.At(in.b)), in.x)) [[unlikely]]
                goto variantByKernel;
            break;
        case RegOp::AddVariant:
            if (!VariantArithmetic<KV_OPNUM_ADD>(r, in)) [[unlikely]]
                goto variantByKernel;
            break;
        case RegOp::SubVariant:
            if (!VariantArithmetic<KV_OPNUM_SUB>(r, in)) [[unlikely]]
                goto variantByKernel;
            break;
        case RegOp::MulVariant:
            if (!VariantArithmetic<KV_OPNUM_MUL>(r, in)) [[unlikely]]
                goto variantByKernel;
            break;
        case RegOp::IntDivVariant:
            if (!VariantArithmetic<KV_OPNUM_IDV>(r, in)) [[unlikely]]
                goto variantByKernel;
            break;
        case RegOp::ModVariant:
            if (!VariantArithmetic<KV_OPNUM_MOD>(r, in)) [[unlikely]]
                goto variantByKernel;
            break;
        case RegOp::VariantOp:
            // The general form, with the operator in n chosen at run time; the five instructions
            // above have theirs fixed at compile time and try two Longs first.
            if (!regvariants::Apply(static_cast<DyadicOp>(in.n), r.At(in.a), r.At(in.b), r.At(in.c), in.x)) [[unlikely]]
                goto variantByKernel;
            break;
        case RegOp::JumpUnlessVariant:
            // An empty answer means that the operands are not both Longs. Then nothing is decided
            // and the case falls into the general one below, which reads the operands again.
            if (const std::optional<bool> truth =
                    regvariants::CompareLongs(static_cast<DyadicOp>(in.n), r.At(in.b), r.At(in.c))) {
                if (*truth != static_cast<bool>(in.x & regvariants::kTruth)) {
                    ip = begin + in.a;
                    continue;
                }
                break;
            }
            [[fallthrough]];
        case RegOp::JumpIfFalseVariant: {
            // Two instructions meet here. JumpIfFalseVariant takes the value of b itself as the
            // truth, while JumpUnlessVariant first combines b and c by the operator in n.
            const PlainNumber truth =
                in.op == RegOp::JumpIfFalseVariant
                    ? regvariants::Read(r.At(in.b))
                    : regvariants::Combine(static_cast<DyadicOp>(in.n), regvariants::Read(r.At(in.b)),
                                           regvariants::Read(r.At(in.c)));
            if (!truth) [[unlikely]]
                goto variantByKernel;
            // The mask is needed because x carries further flags beside the truth, such as
            // kByKernel, which would otherwise make the wanted truth look set.
            if (truth.IsTrue() != static_cast<bool>(in.x & regvariants::kTruth)) {
                ip = begin + in.a;
                continue;
            }
            break;
        }
        // Widening keeps the sign, so an Integer of -5 stays -5 and a Boolean True arrives as -1.
        case RegOp::LoadShort: r.Long(in.a) = *reinterpret_cast<const int16_t*>(r.At(in.b)); break;
        case RegOp::StoreInteger:
            if (!StoreInteger(r.At(in.a), r.Long(in.b))) [[unlikely]]
                return fail(ip);
            break;
        // Every number other than zero is stored as VARIANT_TRUE, which is -1, so a 5 does not end
        // up in a Boolean as 5.
        case RegOp::StoreBool: *reinterpret_cast<int16_t*>(r.At(in.a)) = r.Long(in.b) != 0 ? VARIANT_TRUE : 0; break;
        case RegOp::IntegerOp: {
            // Both operands are Integers held in Long places. In 32 bits their sum, difference and
            // product cannot overflow: the largest product, -32768 times -32768, is 1073741824.
            const int32_t left = r.Long(in.b);
            const int32_t right = r.Long(in.c);
            const auto op = static_cast<DyadicOp>(in.n);
            int32_t result = 0;
            bool plain = true;
            switch (op) {
            case KV_OPNUM_ADD: result = left + right; break;
            case KV_OPNUM_SUB: result = left - right; break;
            case KV_OPNUM_MUL: result = left * right; break;
            case KV_OPNUM_IDV:
                // The same limits as for LongOp: zero as divisor and negative operands are left to
                // the kernel.
                plain = right > 0 && left >= 0;
                result = plain ? left / right : 0;
                break;
            case KV_OPNUM_MOD:
                plain = right > 0 && left >= 0;
                result = plain ? left % right : 0;
                break;
            case KV_OPNUM_AND: result = left & right; break;
            case KV_OPNUM_OR: result = left | right; break;
            default: result = left ^ right; break;
            }
            // The range is tested once for all operators: 200 * 200 gives 40000, which fits the
            // Long but not the Integer, and goes to the kernel for its error. A negative quotient
            // comes this way too, but can still succeed.
            if (!plain || !std::in_range<int16_t>(result)) [[unlikely]] {
                int16_t number;
                bool retry = false;
                if (!ByKernelOrNode<VT_I2>(code, in, op, static_cast<int16_t>(left), static_cast<int16_t>(right),
                                           number, retry)) {
                    if (retry) goto handOver;
                    return fail(ip);
                }
                // Reached when the kernel has answered after all; the number then takes the same
                // way to the target as a plain result.
                result = number;
            }
            r.Long(in.a) = result;
            break;
        }
        case RegOp::NegInteger: {
            const int32_t operand = r.Long(in.b);
            // -(-32768) would be 32768, one more than an Integer holds. As in NegLong, the kernel
            // is called for its error and its result is dropped.
            if (operand == INT16_MIN) [[unlikely]] {
                if (in.x & kRetryByNode) goto handOver;
                int16_t result;
                ByKernel<VT_I2>(code, KV_OPNUM_SUB, 0, static_cast<int16_t>(operand), result);
                return fail(ip);
            }
            r.Long(in.a) = -operand;
            break;
        }
        // Place b holds a reference and the number lies where it points. In this group a is the
        // value's place for stores as well as for loads, and b the reference.
        case RegOp::LoadRefLong: r.Long(in.a) = *static_cast<int32_t*>(ReferencedNumber(r.At(in.b))); break;
        case RegOp::LoadRefDouble: r.Double(in.a) = *static_cast<double*>(ReferencedNumber(r.At(in.b))); break;
        case RegOp::StoreRefLong: *static_cast<int32_t*>(ReferencedNumber(r.At(in.b))) = r.Long(in.a); break;
        case RegOp::StoreRefDouble: *static_cast<double*>(ReferencedNumber(r.At(in.b))) = r.Double(in.a); break;
        case RegOp::LoadRefShort: r.Long(in.a) = *static_cast<const int16_t*>(ReferencedNumber(r.At(in.b))); break;
        case RegOp::StoreRefInteger:
            // The bounds are checked as for a local Integer, so the variable behind the reference
            // keeps its value on an overflow.
            if (!StoreInteger(ReferencedNumber(r.At(in.b)), r.Long(in.a))) [[unlikely]]
                return fail(ip);
            break;
        case RegOp::StoreRefBool:
            *static_cast<int16_t*>(ReferencedNumber(r.At(in.b))) = r.Long(in.a) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case RegOp::LoadRefVariant: {
            const VARIANT* aliased = regvarcalls::AliasedVariant(r.LocalAt(in.b));
            if (!aliased) [[unlikely]]
                goto handOver;
            // The same two steps as MoveVariant, but with the aliased variable as source. What
            // neither can copy goes to the node directly, not to the kernel.
            if (!regvariants::CopyLong(r.LocalAt(in.a), *aliased, in.x) &&
                !regvariants::Write(r.At(in.a), regvariants::Read(reinterpret_cast<const std::byte*>(aliased)), in.x))
                [[unlikely]]
                goto handOver;
            break;
        }
        case RegOp::StoreRefVariant: {
            auto* aliased = reinterpret_cast<std::byte*>(regvarcalls::AliasedVariant(r.LocalAt(in.b)));
            if (!aliased) [[unlikely]]
                goto handOver;
            // The target is the variable behind the reference, not the instruction's own place, so
            // kIntoLocal is given outright instead of the flags in x.
            if (!regvariants::CopyLong(aliased, *reinterpret_cast<const VARIANT*>(r.At(in.a)),
                                       regvariants::kIntoLocal) &&
                !regvariants::Write(aliased, regvariants::Read(r.At(in.a)), regvariants::kIntoLocal)) [[unlikely]]
                goto handOver;
            break;
        }
        case RegOp::CallUntyped:
            if (!CallUntyped(code, frame, regCode, in, r)) return RegOutcome::Waiting;
            break;
        case RegOp::StoreCallResult:
            // The call has been made and cannot be made again, so there is no way back to the node
            // here: a failure ends the statement.
            if (!regvarcalls::StoreResult(code, r.LocalAt(in.a), r.LocalAt(in.b))) [[unlikely]]
                return fail(ip);
            break;
        case RegOp::NextVariant: {
            // Without kHasStep there is no step in place b, and a null pointer says so. An empty
            // answer means that the counter could not be advanced by the plain rules and the node
            // must do it.
            const std::optional<bool> past =
                regvariants::Advance(r.At(in.a), in.x & regvariants::kHasStep ? r.At(in.b) : nullptr, r.At(in.c));
            if (!past) [[unlikely]]
                goto handOver;
            // Past the limit, the jump back that follows is passed by.
            ip += *past ? 2 : 1;
            continue;
        }
        // The element instructions differ in the element's type alone. A false answer means that
        // the element was not reached or the value did not fit it simply, and that the node has to
        // do the statement.
        case RegOp::LoadShortElement:
            if (!regarrays::Load<int16_t>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::LoadByteElement:
            if (!regarrays::Load<uint8_t>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::LoadLongElement:
            if (!regarrays::Load<int32_t>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::LoadDoubleElement:
            if (!regarrays::Load<double>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::StoreBoolElement:
            if (!regarrays::StoreBool(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::StoreIntegerElement:
            if (!regarrays::Store<int16_t>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::StoreByteElement:
            if (!regarrays::Store<uint8_t>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::StoreLongElement:
            if (!regarrays::Store<int32_t>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::StoreDoubleElement:
            if (!regarrays::Store<double>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::LoadSingleElement:
            if (!regarrays::Load<float>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        // Currency is moved as its 64-bit count of units, so loads and stores need no conversion.
        case RegOp::LoadCurrencyElement:
            if (!regarrays::Load<int64_t>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::StoreSingleElement:
            if (!regarrays::Store<float>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::StoreCurrencyElement:
            if (!regarrays::Store<int64_t>(regCode, frame, in, r.At(in.a), r.Long(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::LoadVariantElement: {
            const std::byte* element = regarrays::Find(regCode, frame, in, r.Long(in.b));
            // The order matters: the element may be null and must be tested before it is read.
            if (!element || !regvariants::Write(r.At(in.a), regvariants::Read(element), in.x)) [[unlikely]]
                goto handOver;
            break;
        }
        case RegOp::StoreVariantElement: {
            std::byte* element = regarrays::Find(regCode, frame, in, r.Long(in.b));
            // An array element is written under the rules for a local variable, so kIntoLocal is
            // passed and x is not asked.
            if (!element || !regvariants::Write(element, regvariants::Read(r.At(in.a)), regvariants::kIntoLocal))
                [[unlikely]]
                goto handOver;
            break;
        }
        case RegOp::LetVariantNumber: {
            // n chooses the target's type: zero stands for a Long, anything else for a Double.
            const PlainNumber number = ConvertPlain(regvariants::Read(r.At(in.b)), in.n ? VT_R8 : VT_I4);
            if (!number) [[unlikely]] {
                // LetNumber handles what is not a plain number and stores into a itself, so
                // nothing more is written on this way. Its failure is final and the node is not
                // asked.
                if (!regvarcalls::LetNumber(code, r.At(in.a), in.n, r.At(in.b))) return fail(ip);
            } else if (in.n) {
                r.Double(in.a) = number.real;
            } else {
                r.Long(in.a) = number.whole;
            }
            break;
        }
        case RegOp::ArrayBound: {
            // The nodes' own question, which raises what they raise for an array without elements.
            KV_Value& array = regarrays::BoundedArray(regCode, frame, in);
            // b is a plain flag here and not a place: zero asks for the lower bound, anything else
            // for the upper one. The dimension is the first.
            const int32_t bound = in.b ? array.GetUBound(0) : array.GetLBound(0);
            // Tested before the store, because the bound is of no use after an error and the
            // target must keep its value.
            if (code.StopRequested()) [[unlikely]]
                return fail(ip);
            r.Long(in.a) = bound;
            break;
        }
        case RegOp::LoadElement2:
        case RegOp::StoreElement2:
            // b and c are the two indices. Whether to load or to store is told by the operation in
            // `in`, which both instructions pass along.
            if (!regarrays::AccessElement2(regCode, frame, in, r.At(in.a), r.Long(in.b), r.Long(in.c))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::BuildText:
            // There are three outcomes: Done goes on, HandOver lets the node start the statement
            // afresh, and any other means that an error has been raised and the statement stops.
            // The text cases below follow the same pattern.
            if (const regtexts::Built built = regtexts::BuildText(regCode, frame.Storage(), r, in);
                built != regtexts::Built::Done) [[unlikely]] {
                if (built == regtexts::Built::HandOver) goto handOver;
                return fail(ip);
            }
            break;
        case RegOp::CodeOfChar:
            r.Long(in.a) = regtexts::CodeOf(r.Long(in.b), static_cast<MonadicOp>(in.n) == KV_OPNUM_ASC);
            break;
        case RegOp::CompareJoined:
        case RegOp::CodeOfJoined:
        case RegOp::JoinedLength:
        case RegOp::JoinedLengthLong:
        case RegOp::CompareStrings:
        case RegOp::CompareStringsLong:
        case RegOp::OverwriteText:
            if (const regtexts::Built built = regtexts::ReadTexts(regCode, frame.Storage(), r, in, code);
                built != regtexts::Built::Done) [[unlikely]] {
                if (built == regtexts::Built::HandOver) goto handOver;
                return fail(ip);
            }
            break;
        case RegOp::FindJoined:
        case RegOp::FindJoinedLong:
            if (const regtexts::Built built = regtexts::FindJoined(regCode, frame.Storage(), r, in);
                built != regtexts::Built::Done) [[unlikely]] {
                if (built == regtexts::Built::HandOver) goto handOver;
                return fail(ip);
            }
            break;
        case RegOp::CompareText: {
            // The views point into the texts themselves and own nothing, so they hold only as long
            // as those texts are left alone, which is the length of this case.
            const std::wstring_view left = BytesAsText(regtexts::TextAt(regCode, frame.Storage(), in.b));
            const std::wstring_view right = BytesAsText(regtexts::TextAt(regCode, frame.Storage(), in.c));
            // Like is kept apart because, unlike the other comparisons, it can fail on its
            // operands. An empty answer from TryLike then becomes an InvalidArgument error, or is
            // left to the node when it may still do the statement.
            if (static_cast<DyadicOp>(in.n) != KV_OPNUM_LIKE) {
                r.Long(in.a) = StringOpKernel(static_cast<DyadicOp>(in.n), left, right, code, false) ? -1 : 0;
                break;
            }
            const std::optional<bool> matches = TryLike(left, right, code);
            if (!matches) [[unlikely]] {
                if (in.x & kRetryByNode) goto handOver;
                RaiseError(Error::InvalidArgument);
                return fail(ip);
            }
            r.Long(in.a) = *matches ? -1 : 0;
            break;
        }
        case RegOp::TextLength:
        case RegOp::TextLengthLong: {
            // TextAt answers bytes, so the size is divided by that of a character: with two bytes
            // each, 10 bytes are a length of 5.
            const auto length =
                static_cast<int32_t>(regtexts::TextAt(regCode, frame.Storage(), in.b).size() / sizeof(wchar_t));
            if (in.op == RegOp::TextLength)
                regtexts::SetVariantLong(r.At(in.a), length);
            else
                r.Long(in.a) = length;
            break;
        }
        case RegOp::VariantLen:
        case RegOp::VariantLenLong: {
            const auto& held = *reinterpret_cast<const VARIANT*>(r.At(in.b));
            // The length is taken directly from a string alone. A Variant that holds anything else
            // goes to the node, which knows how to treat it.
            if (held.vt != VT_BSTR) [[unlikely]]
                goto handOver;
            // SysStringLen counts characters, not bytes, and answers 0 for a null string, so an
            // empty text needs no test of its own.
            const auto length = static_cast<int32_t>(SysStringLen(held.bstrVal));
            if (in.op == RegOp::VariantLen)
                regtexts::SetVariantLong(r.At(in.a), length);
            else
                r.Long(in.a) = length;
            break;
        }
        case RegOp::VariantCode: {
            const auto& held = *reinterpret_cast<const VARIANT*>(r.At(in.b));
            if (held.vt != VT_BSTR) [[unlikely]]
                goto handOver;
            // The code of the first character; of "" the nodes read the terminator, 0.
            const int32_t first = SysStringLen(held.bstrVal) ? held.bstrVal[0] : 0;
            r.Long(in.a) = regtexts::CodeOf(first, static_cast<MonadicOp>(in.n) == KV_OPNUM_ASC);
            break;
        }
        case RegOp::FindText:
        case RegOp::FindTextLong: {
            // Here n is the place of the position to start from, not an operator. An empty answer
            // means that this start is not allowed, while a text that is not found is an ordinary
            // number.
            const std::optional<int32_t> found =
                regtexts::Find(regtexts::TextAt(regCode, frame.Storage(), in.b),
                               regtexts::TextAt(regCode, frame.Storage(), in.c), r.Long(in.n));
            if (!found) [[unlikely]] {
                if (in.x & kRetryByNode) goto handOver;
                RaiseError(Error::BadStringIndex);
                return fail(ip);
            }
            // The two forms differ in their target alone: one makes a the Variant that holds the
            // Long, the other writes the bare Long.
            if (in.op == RegOp::FindText)
                regtexts::SetVariantLong(r.At(in.a), *found);
            else
                r.Long(in.a) = *found;
            break;
        }
        case RegOp::NegVariant:
        case RegOp::NotVariant: {
            // An operand that is no plain number is not tested by itself; Write is the single
            // check and declines for it, as it does for a result it cannot store.
            const PlainNumber operand = regvariants::Read(r.At(in.b));
            const PlainNumber result =
                in.op == RegOp::NegVariant ? regvariants::Negate(operand) : regvariants::Invert(operand);
            if (!regvariants::Write(r.At(in.a), result, in.x)) [[unlikely]]
                goto variantByKernel;
            break;
        }
        // Looks the record up once and keeps its address in place a. The FieldAt instructions can
        // then reach several of its fields without checking the index again, as long as the array
        // does not move.
        case RegOp::FindRecord: {
            std::byte* record = FindRecordField(regCode, frame.Storage(), in, r.Long(in.b));
            if (!record) [[unlikely]]
                goto handOver;
            std::memcpy(r.At(in.a), &record, sizeof record);
            break;
        }
        case RegOp::LoadFieldAtLong:
        case RegOp::LoadFieldAtDouble:
        case RegOp::StoreFieldAtLong:
        case RegOp::StoreFieldAtDouble: {
            std::byte* field;
            std::memcpy(&field, r.At(in.b), sizeof field);
            // c is the field's offset in bytes from the record's start, not a place. The address
            // in b must come from a FindRecord earlier on; it is used without a test.
            field += in.c;
            if (in.op == RegOp::LoadFieldAtLong)
                r.Long(in.a) = *reinterpret_cast<int32_t*>(field);
            else if (in.op == RegOp::LoadFieldAtDouble)
                r.Double(in.a) = *reinterpret_cast<double*>(field);
            else if (in.op == RegOp::StoreFieldAtLong)
                *reinterpret_cast<int32_t*>(field) = r.Long(in.a);
            else
                *reinterpret_cast<double*>(field) = r.Double(in.a);
            break;
        }
        case RegOp::SingleToDouble: r.Double(in.a) = *reinterpret_cast<const float*>(r.At(in.b)); break;
        case RegOp::StoreSingle: {
            const double number = r.Double(in.b);
            // Written as a negation so that NaN is caught too, since every comparison with NaN is
            // false. Infinity and numbers such as 1E+39 fail it as well, and the node takes them.
            if (!(std::fabs(number) <= std::numeric_limits<float>::max())) [[unlikely]]
                goto handOver;
            *reinterpret_cast<float*>(r.At(in.a)) = static_cast<float>(number);
            break;
        }
        case RegOp::MoveCurrency: regcurrency::Write(r.At(in.a), regcurrency::Read(r.At(in.b))); break;
        // Widened before the product, which therefore fits 64 bits for every Long: 3 becomes 30000
        // units.
        case RegOp::LongToCurrency: regcurrency::Write(r.At(in.a), int64_t{r.Long(in.b)} * kCurrencyScale); break;
        case RegOp::CurrencyToDouble:
            r.Double(in.a) = NumberToDouble<VT_CY>(CurrencyFromUnits(regcurrency::Read(r.At(in.b))));
            break;
        case RegOp::CurrencyToLong:
            // Declines when the amount does not fit a Long, so the node can raise the error.
            if (!regcurrency::ToLong(r.At(in.b), r.Long(in.a))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::DoubleToCurrency:
            if (!regcurrency::FromDouble(r.Double(in.b), r.At(in.a))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::AddCurrency:
            // Works on the counts of units directly. A result that they cannot hold goes to
            // currencyByKernel, which needs b and c as they were.
            if (!regcurrency::Apply<KV_OPNUM_ADD>(r.At(in.a), r.At(in.b), r.At(in.c))) [[unlikely]]
                goto currencyByKernel;
            break;
        case RegOp::SubCurrency:
            if (!regcurrency::Apply<KV_OPNUM_SUB>(r.At(in.a), r.At(in.b), r.At(in.c))) [[unlikely]]
                goto currencyByKernel;
            break;
        case RegOp::MulCurrency:
            if (!regcurrency::Apply<KV_OPNUM_MUL>(r.At(in.a), r.At(in.b), r.At(in.c))) [[unlikely]]
                goto currencyByKernel;
            break;
        case RegOp::MulCurrencyLong:
            // c is a whole number and is not scaled: 2.5 times 3 is 25000 units times 3, which
            // gives 75000 units or 7.5.
            if (!regcurrency::MultiplyByWhole(r.At(in.a), r.At(in.b), r.Long(in.c))) [[unlikely]]
                goto currencyByKernel;
            break;
        case RegOp::NegCurrency: {
            const int64_t units = regcurrency::Read(r.At(in.b));
            // The lowest count has no positive counterpart in 64 bits, and negating it would be
            // undefined in C++.
            if (units == std::numeric_limits<int64_t>::min()) [[unlikely]]
                goto handOver;
            regcurrency::Write(r.At(in.a), -units);
            break;
        }
        case RegOp::CompareCurrency:
            // Both sides count the same unit, so comparing the counts compares the amounts, with
            // no rounding through Double.
            r.Long(in.a) =
                Compare(static_cast<DyadicOp>(in.n), regcurrency::Read(r.At(in.b)), regcurrency::Read(r.At(in.c))) ? -1
                                                                                                                   : 0;
            break;
        case RegOp::MathDouble:
            if (!regmath::Function(static_cast<MonadicOp>(in.n), r.Double(in.b), r.Double(in.a))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::RoundDouble:
            r.Double(in.a) = regmath::DropFraction(static_cast<MonadicOp>(in.n), r.Double(in.b));
            break;
        case RegOp::AbsDouble: r.Double(in.a) = regmath::Abs(r.Double(in.b)); break;
        case RegOp::AbsLong:
            if (!regmath::Abs(r.Long(in.b), in.n, r.Long(in.a))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::SignDouble: r.Long(in.a) = regmath::Sign(r.Double(in.b)); break;
        case RegOp::SignLong: r.Long(in.a) = regmath::Sign(r.Long(in.b)); break;
        case RegOp::ToInteger:
            // The value stays in a Long's place; this step merely makes sure that it would fit an
            // Integer. 40000 goes to the node, which raises the error.
            if (!std::in_range<int16_t>(r.Long(in.b))) [[unlikely]]
                goto handOver;
            r.Long(in.a) = r.Long(in.b);
            break;
        case RegOp::VariantToLong:
        case RegOp::VariantToDouble: {
            // Asks for the type that the target needs, and the answer is then read from the member
            // that goes with it, `whole` for a Long or `real` for a Double.
            const PlainNumber number =
                ConvertPlain(regvariants::Read(r.At(in.b)), in.op == RegOp::VariantToLong ? VT_I4 : VT_R8);
            if (!number) [[unlikely]]
                goto handOver;
            if (in.op == RegOp::VariantToLong)
                r.Long(in.a) = number.whole;
            else
                r.Double(in.a) = number.real;
            break;
        }
        }
        // Where a case that has ended in `break` arrives. The labels below are reached by goto
        // alone.
        ++ip;
        continue;

    // Shared by NextLong, NextLongByOne and NextInteger, in which n is the statement at the loop's
    // head. NextVariant does not come here but leaves its overflow to the node.
    counterOverflow : {
        // Reported at the loop's head, as the nodes do.
        const int end = regCode.statementOf[ip - begin];
        RaiseOverflow();
        // The error is placed at the head n, yet the run must go on behind the Next when the error
        // is passed over. So the frame is told both, and `end` is the statement of the Next
        // itself.
        frame.EnterStatement(in.n);
        frame.ContinueAfter(end);
        return RegOutcome::Waiting;
    }

    longOverflow:
        // What the kernel raises for the operands, unless the statement's node is to do it all.
        if (in.x & kRetryByNode) goto handOver;
        {
            int32_t result;
            // Long reads a place of either kind, so the same line serves the forms with a constant
            // and those without. The kernel is called for the error it raises, and its result is
            // dropped.
            ByKernel<VT_I4>(code, ArithmeticOperator(in.op), r.Long(in.b), r.Long(in.c), result);
        }
        return fail(ip);

    // Unlike a Long overflow, a declined Double operation can still succeed in the kernel. In that
    // case the result is stored and the run goes on with the next instruction.
    doubleByKernel : {
        double result;
        if (bool retry = false; !ByKernelOrNode<VT_R8>(code, in, ArithmeticOperator(in.op), r.Double(in.b),
                                                       r.Double(in.c), result, retry)) {
            if (retry) goto handOver;
            return fail(ip);
        }
        r.Double(in.a) = result;
        ++ip;
        continue;
    }

    currencyByKernel:
        // After a call, which the node cannot make again, the kernel computes what the counts could not.
        if (in.x & kRetryByNode) goto handOver;
        // On success the kernel's result is in place a already, so there is just the step to the
        // next instruction left.
        if (!CurrencyByKernel(code, in, r)) return fail(ip);
        ++ip;
        continue;

    variantByKernel:
        // After a call, whose untyped result may hold anything, the nodes' kernel does what plain numbers cannot.
        if (in.x & regvariants::kByKernel) {
            // tempBase goes along so that the kernel can be told which operands are temporaries.
            const KernelStep step = VariantByKernel(code, in, r, regCode.tempBase);
            if (step == KernelStep::Failed) return fail(ip);
            // A comparing jump that was decided by the kernel must still be able to jump, so its
            // target is taken from a here; the other operations go on in order.
            ip = step == KernelStep::Jumps ? begin + in.a : ip + 1;
            continue;
        }
        goto handOver;

    // A case may come here only while its statement has changed no variable; temporaries already
    // computed do not matter, since the node computes its own. With kAsClause in x the node goes
    // on from the clause instead of the beginning. Afterwards ip is at the next statement's start
    // and the loop goes round.
    handOver:
        // Nothing of the statement has been done that shows: its node does it all, and raises what it must.
        if (const int next =
                RunNodes(regCode, frame, regCode.statementOf[ip - begin], ip->x & regvariants::kAsClause, Stepwise);
            next >= 0)
            ip = begin + regCode.statementStart[next];
        else
            return next == kNodesFinished ? RegOutcome::Finished : RegOutcome::Waiting;
    }
}

#undef KVB_JUMP_WHEN

} // namespace

// Both the first entry into a frame and each return to it come through here. It finds out whether
// a call was left waiting and whether it has returned, and from that at which instruction Run
// begins.
RegOutcome RunRegCode(const RegCode& regCode, KV_UserBlockHelp& frame, bool stepwise)
{
    KV_CodeImp& code = frame.Unit();
    // Anything may have run since the register code last ran in this frame.
    frame.ForgetLightCallsChecked();
    // Answers the index of the call instruction that the frame was waiting for, or a negative
    // number if there was none. It is taken, not just read, so a second entry will not resume the
    // same call again.
    const int waiting = frame.TakeWaitingCall();
    bool resumed = waiting >= 0;
    if (resumed) {
        // Unless the call has returned, its statement has been abandoned, as an unwinding abandons the nodes'.
        const bool onStack =
            frame.WaitsForStack() && regCode.sites[regCode.instructions[waiting].n].result != RegType::None;
        // Where the result comes by the value stack, the count tells: with a depth of 3 at the
        // call, a function that has returned leaves 4 values and a call without a result leaves 3.
        // Otherwise the frame itself knows.
        const bool returned =
            frame.WaitsForStack() ? code.Values().Count() == frame.WaitDepth() + onStack : frame.CallReturned();
        if (!returned) {
            // Clears what the abandoned call left above the depth at which it began. The smaller
            // of the two counts is taken because the stack may already be lower: at depth 3, 5
            // values are cut to 3, while 2 stay 2.
            code.PopValuesTo(std::min(code.Values().Count(), frame.WaitDepth()));
            // From here on the entry is like a fresh one, at the statement that the frame names as
            // its next.
            resumed = false;
        }
    }
    size_t pc;
    if (resumed) {
        // The call itself, which Run steps over after taking its result.
        pc = static_cast<size_t>(waiting);
    } else {
        const int next = frame.NextIndex();
        // Past the end there is nothing for the register code to do, and the caller is told so by
        // HandedOver, not by Finished. The unsigned comparison covers a negative index as well.
        if (static_cast<unsigned>(next) > static_cast<unsigned>(frame.LastIndex())) return RegOutcome::HandedOver;
        // Asked for a new statement alone. A resumed one is in its middle, and the host's turn
        // comes between statements.
        if (code.PollDue()) return RegOutcome::Waiting;
        pc = regCode.statementStart[next];
    }
    // A watched run uses register code just to finish a statement whose call has returned. Any
    // statement not yet begun is handed over at once, so that it can be watched from its start.
    if (stepwise) return resumed ? Run<true>(regCode, frame, pc, true) : RegOutcome::HandedOver;
    return Run<false>(regCode, frame, pc, resumed);
}

// The entry for a light frame, which starts at the first statement and has no waiting call to look
// for: a run that was interrupted does not come back through here.
RegOutcome RunRegCode(const RegCode& regCode, LightFrame& frame)
{
    // The host's poll may be due at a procedure's entry, as it is for a frame's first step.
    if (frame.Unit().PollDue()) return RegOutcome::Waiting;
    // A body that has a compact form is run in that form from its beginning, with the same frame,
    // and the run loop above is not entered for it from here.
    if (regCode.compactEntry) return RunCompactlyInFrame(regCode, frame, 0);
    return Run<false>(regCode, frame, regCode.statementStart[0], false);
}

} // namespace kvb
