// What the run loop of register code shares with the call paths beside it: the registers of a frame, and the loop
// itself. For reg_run.cpp and the headers that it alone includes (reg_calls.h, reg_compact.h, reg_steps.h).
#pragma once

#include "engine/compiler/regcode/register_code.h"

#include "engine/core/arithmetic/number_rules.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace kvb {
// Internal to reg_run.cpp, the one file that includes this, so that the compiler may treat its functions as that file's
// own.
namespace {

/// left op right on Doubles into `result` when it cannot trap; else the kernels must do it.
template <DyadicOp Op>
[[gnu::always_inline]] inline bool PlainDouble(double left, double right, double& result)
{
    double value;
    if (!TryDoubleOp(Op, left, right, value)) [[unlikely]]
        return false;
    result = value;
    return true;
}

/// More go the operands' way.
constexpr size_t kMaxRegisterArguments = 16;

struct Registers {
    /// Indexed by the top bit of a place: the frame's storage, and the constants less `kConstantPlace`.
    std::byte* bases[2];

    [[gnu::always_inline]] std::byte* At(RegPlace place) const { return bases[place >> 15] + place; }
    [[gnu::always_inline]] int32_t& Long(RegPlace place) const { return *reinterpret_cast<int32_t*>(At(place)); }
    [[gnu::always_inline]] double& Double(RegPlace place) const { return *reinterpret_cast<double*>(At(place)); }

    // The operands of the instructions whose places the builder keeps in the frame, and their constant twins' last.
    [[gnu::always_inline]] std::byte* LocalAt(RegPlace place) const { return bases[0] + place; }
    [[gnu::always_inline]] int32_t& LocalLong(RegPlace place) const
    {
        return *reinterpret_cast<int32_t*>(bases[0] + place);
    }
    [[gnu::always_inline]] double& LocalDouble(RegPlace place) const
    {
        return *reinterpret_cast<double*>(bases[0] + place);
    }
    [[gnu::always_inline]] int32_t ConstantLong(RegPlace place) const
    {
        return *reinterpret_cast<const int32_t*>(bases[1] + place);
    }
    [[gnu::always_inline]] double ConstantDouble(RegPlace place) const
    {
        return *reinterpret_cast<const double*>(bases[1] + place);
    }
};

/// Runs the code from the instruction `pc` in the frame, a KV_UserBlockHelp or a LightFrame (reg_run.cpp).
template <bool Stepwise, class Frame>
RegOutcome Run(const RegCode& regCode, Frame& frame, size_t pc, bool resumed);
/// Run, from the statement `next`, for a frame whose host's turn is due before it: the nodes let the host in only
/// after a statement, so that statement runs by its node first, as they run it, and the frame waits where it leaves
/// it (reg_run.cpp). `next` is 0 as a call begins.
template <class Frame>
RegOutcome RunAfterStatementByNode(const RegCode& regCode, Frame& frame, int next);

/// What the compact loop answers when the code has returned.
inline constexpr size_t kCompactReturned = SIZE_MAX;
/// The compact loop (reg_compact.h), written into the calls that it makes itself (CompactCall). Without a frame
/// (`InFrame` false, `frame` null) it runs code that has `compactEntry` from its start in the storage of a call, as
/// long as its instructions are those that BeginsCompactly looks for but calls, each as Run does it, in a loop that
/// costs less to enter than Run's and needs no frame: none of them raises, jumps back or calls, so nothing can see the
/// call meanwhile and no poll comes due. It answers kCompactReturned once the code has returned; else the instruction
/// that the call must go on from in its LightFrame (RunCompactlyInFrame), which does it from its start, for nothing of
/// it has been written (an overflow, a Double that the kernels must compute, a call). In the call's LightFrame, whose
/// storage it runs in, it also makes the calls.
template <bool InFrame, bool Untyped = true>
[[gnu::always_inline]] inline size_t CompactLoop(const RegCode& regCode, std::byte* storage, LightFrame* frame,
                                                 size_t pc);
/// The compact loop without a frame, as a call of its own.
size_t RunCompactly(const RegCode& regCode, std::byte* storage);

/// Runs a light call whose code has `compactEntry` from the instruction `pc`, as Run would: in the compact loop, which
/// in a LightFrame also makes the calls of Call and CallByReference as Run makes them, and from the first instruction
/// that it does not do on in Run (reg_compact.h).
RegOutcome RunCompactlyInFrame(const RegCode& regCode, LightFrame& frame, size_t pc);
/// RunCompactlyInFrame written into its caller, for a call that has just made its LightFrame to go on with.
RegOutcome GoOnCompactlyInFrame(const RegCode& regCode, LightFrame& frame, size_t pc);

} // namespace
/// The cases of the twelve jumps on Long comparisons (IsLongJump), for a run loop over registers `r` and an
/// instruction `in` to expand with its own way of jumping, `JUMP_WHEN(condition)`.
#define KVB_LONG_JUMP_CASES(JUMP_WHEN)                                                                                 \
    case RegOp::JumpLongLess: JUMP_WHEN(Compare(KV_OPNUM_LT, r.LocalLong(in.b), r.LocalLong(in.c)));                   \
    case RegOp::JumpLongLessEqual: JUMP_WHEN(Compare(KV_OPNUM_LE, r.LocalLong(in.b), r.LocalLong(in.c)));              \
    case RegOp::JumpLongGreater: JUMP_WHEN(Compare(KV_OPNUM_GT, r.LocalLong(in.b), r.LocalLong(in.c)));                \
    case RegOp::JumpLongGreaterEqual: JUMP_WHEN(Compare(KV_OPNUM_GE, r.LocalLong(in.b), r.LocalLong(in.c)));           \
    case RegOp::JumpLongEqual: JUMP_WHEN(Compare(KV_OPNUM_EQ, r.LocalLong(in.b), r.LocalLong(in.c)));                  \
    case RegOp::JumpLongNotEqual: JUMP_WHEN(Compare(KV_OPNUM_NE, r.LocalLong(in.b), r.LocalLong(in.c)));               \
    case RegOp::JumpLongLessConstant: JUMP_WHEN(Compare(KV_OPNUM_LT, r.LocalLong(in.b), r.ConstantLong(in.c)));        \
    case RegOp::JumpLongLessEqualConstant: JUMP_WHEN(Compare(KV_OPNUM_LE, r.LocalLong(in.b), r.ConstantLong(in.c)));   \
    case RegOp::JumpLongGreaterConstant: JUMP_WHEN(Compare(KV_OPNUM_GT, r.LocalLong(in.b), r.ConstantLong(in.c)));     \
    case RegOp::JumpLongGreaterEqualConstant:                                                                          \
        JUMP_WHEN(Compare(KV_OPNUM_GE, r.LocalLong(in.b), r.ConstantLong(in.c)));                                      \
    case RegOp::JumpLongEqualConstant: JUMP_WHEN(Compare(KV_OPNUM_EQ, r.LocalLong(in.b), r.ConstantLong(in.c)));       \
    case RegOp::JumpLongNotEqualConstant: JUMP_WHEN(Compare(KV_OPNUM_NE, r.LocalLong(in.b), r.ConstantLong(in.c)));

/// The instructions that both run loops do alike, each as `STEP(op, what it does)` for a loop over registers `r` and an
/// instruction `in`: moves, And, Or, Xor, Not and shifts of Longs, comparisons of Longs into a Boolean, and loads and
/// stores through parameters by reference. None of them raises, calls or jumps; each goes on to the next instruction.
/// The compact loop's table (CompactStepOf, reg_compact.h) counts each of them as one that it does.
#define KVB_PLAIN_STEPS(STEP)                                                                                          \
    STEP(MoveLong, r.LocalLong(in.a) = r.LocalLong(in.b))                                                              \
    STEP(MoveDouble, r.LocalDouble(in.a) = r.LocalDouble(in.b))                                                        \
    STEP(MoveLongConstant, r.LocalLong(in.a) = r.ConstantLong(in.b))                                                   \
    STEP(MoveDoubleConstant, r.LocalDouble(in.a) = r.ConstantDouble(in.b))                                             \
    STEP(LongToDouble, r.Double(in.a) = r.Long(in.b))                                                                  \
    STEP(AndLong, r.LocalLong(in.a) = Bitwise(KV_OPNUM_AND, r.LocalLong(in.b), r.LocalLong(in.c)))                     \
    STEP(OrLong, r.LocalLong(in.a) = Bitwise(KV_OPNUM_OR, r.LocalLong(in.b), r.LocalLong(in.c)))                       \
    STEP(XorLong, r.LocalLong(in.a) = Bitwise(KV_OPNUM_XOR, r.LocalLong(in.b), r.LocalLong(in.c)))                     \
    STEP(AndLongConstant, r.LocalLong(in.a) = Bitwise(KV_OPNUM_AND, r.LocalLong(in.b), r.ConstantLong(in.c)))          \
    STEP(OrLongConstant, r.LocalLong(in.a) = Bitwise(KV_OPNUM_OR, r.LocalLong(in.b), r.ConstantLong(in.c)))            \
    STEP(XorLongConstant, r.LocalLong(in.a) = Bitwise(KV_OPNUM_XOR, r.LocalLong(in.b), r.ConstantLong(in.c)))          \
    STEP(ShiftLeftLong, r.LocalLong(in.a) = ShiftLeft(r.LocalLong(in.b), r.LocalLong(in.c)))                           \
    STEP(ShiftRightLong, r.LocalLong(in.a) = ShiftRight(r.LocalLong(in.b), r.LocalLong(in.c)))                         \
    STEP(ShiftLeftLongConstant, r.LocalLong(in.a) = ShiftLeft(r.LocalLong(in.b), r.ConstantLong(in.c)))                \
    STEP(ShiftRightLongConstant, r.LocalLong(in.a) = ShiftRight(r.LocalLong(in.b), r.ConstantLong(in.c)))              \
    STEP(NotLong, r.Long(in.a) = BitwiseNot(r.Long(in.b)))                                                             \
    STEP(CompareLong,                                                                                                  \
         r.LocalLong(in.a) = WholeOfTruth(Compare(static_cast<DyadicOp>(in.n), r.LocalLong(in.b), r.LocalLong(in.c)))) \
    STEP(CompareLongConstant, r.LocalLong(in.a) = WholeOfTruth(                                                        \
                                  Compare(static_cast<DyadicOp>(in.n), r.LocalLong(in.b), r.ConstantLong(in.c))))      \
    STEP(LoadRefLong, r.LocalLong(in.a) = *static_cast<int32_t*>(ReferencedNumber(r.LocalAt(in.b))))                   \
    STEP(LoadRefDouble, r.LocalDouble(in.a) = *static_cast<double*>(ReferencedNumber(r.LocalAt(in.b))))                \
    STEP(StoreRefLong, *static_cast<int32_t*>(ReferencedNumber(r.LocalAt(in.b))) = r.Long(in.a))                       \
    STEP(StoreRefDouble, *static_cast<double*>(ReferencedNumber(r.LocalAt(in.b))) = r.Double(in.a))

/// One of KVB_PLAIN_STEPS as a case of a run loop's switch.
#define KVB_PLAIN_CASE(op, ...)                                                                                        \
    case RegOp::op: __VA_ARGS__; break;
/// All of them.
#define KVB_PLAIN_CASES KVB_PLAIN_STEPS(KVB_PLAIN_CASE)

} // namespace kvb
