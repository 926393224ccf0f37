// The compact loop: the run loop of a light call whose code begins with plain numbers, untyped values that hold Longs,
// forward jumps and calls (RegCode::compactEntry, RegCode::untypedCompactEntry), which costs less to enter than Run's,
// and the table of what it does, from which the builder decides whether a procedure's code begins so. Until the call
// has a LightFrame, the loop makes no call. Included by reg_run.cpp alone, whose loops it shares its kernels and calls
// with.
#pragma once

#include "engine/core/regrun/reg_run.h"

#include "engine/core/regrun/reg_byref.h"
#include "engine/core/regrun/reg_calls.h"
#include "engine/core/regrun/reg_varcalls.h"
#include "engine/core/regrun/reg_variants.h"
#include "engine/declarations/frames/user_block_help.h"

#include <vector>

namespace kvb {
namespace {

/// The compact loop's sums, differences and products, which hand their instruction to Run when they decline (an
/// overflow, a Double that the kernels must compute), each as `STEP(op, Kernel, Operator, Local, Right)`: the kernel
/// of the loop's registers `r.Local(in.b)` and `r.Right(in.c)` into `r.Local(in.a)`.
#define KVB_COMPACT_ARITHMETIC_STEPS(STEP)                                                                             \
    STEP(AddLong, CheckedArithmetic, KV_OPNUM_ADD, LocalLong, LocalLong)                                               \
    STEP(SubLong, CheckedArithmetic, KV_OPNUM_SUB, LocalLong, LocalLong)                                               \
    STEP(MulLong, CheckedArithmetic, KV_OPNUM_MUL, LocalLong, LocalLong)                                               \
    STEP(AddLongConstant, CheckedArithmetic, KV_OPNUM_ADD, LocalLong, ConstantLong)                                    \
    STEP(SubLongConstant, CheckedArithmetic, KV_OPNUM_SUB, LocalLong, ConstantLong)                                    \
    STEP(MulLongConstant, CheckedArithmetic, KV_OPNUM_MUL, LocalLong, ConstantLong)                                    \
    STEP(AddDouble, PlainDouble, KV_OPNUM_ADD, LocalDouble, LocalDouble)                                               \
    STEP(SubDouble, PlainDouble, KV_OPNUM_SUB, LocalDouble, LocalDouble)                                               \
    STEP(MulDouble, PlainDouble, KV_OPNUM_MUL, LocalDouble, LocalDouble)

/// The compact loop's arithmetic on two untyped values, each as `STEP(op, Operator)`, which declines unless both hold
/// Longs whose result is a Long that the target takes plainly.
#define KVB_COMPACT_VARIANT_STEPS(STEP)                                                                                \
    STEP(AddVariant, KV_OPNUM_ADD)                                                                                     \
    STEP(SubVariant, KV_OPNUM_SUB)                                                                                     \
    STEP(MulVariant, KV_OPNUM_MUL)                                                                                     \
    STEP(IntDivVariant, KV_OPNUM_IDV)                                                                                  \
    STEP(ModVariant, KV_OPNUM_MOD)

/// How the compact loop goes on after an instruction that it does.
enum class CompactStep { Next, Jump, Branch, Return, Other };

// A case label of CompactStepOf for an instruction of one of the lists of the compact loop's steps.
#define KVB_COMPACT_STEP_CASE(op, ...) case RegOp::op:

CompactStep CompactStepOf(RegOp op)
{
    if (IsLongJump(op)) return CompactStep::Branch;
    switch (op) {
        KVB_PLAIN_STEPS(KVB_COMPACT_STEP_CASE)
        KVB_COMPACT_ARITHMETIC_STEPS(KVB_COMPACT_STEP_CASE)
        KVB_COMPACT_VARIANT_STEPS(KVB_COMPACT_STEP_CASE)
    // Untyped values while they hold plain Longs.
    case RegOp::LoadRefVariant:
    case RegOp::StoreRefVariant:
    case RegOp::MoveVariant:
    // Made once the call has its LightFrame, where the loop goes on.
    case RegOp::Call:
    case RegOp::CallByReference: return CompactStep::Next;
    case RegOp::JumpIfFalse:
    case RegOp::JumpUnlessVariant: return CompactStep::Branch;
    case RegOp::Jump: return CompactStep::Jump;
    case RegOp::Return: return CompactStep::Return;
    default: return CompactStep::Other;
    }
}

} // namespace

bool BeginsCompactly(const RegCode& code)
{
    // Some way from the start to the return, through instructions that the compact loop does, else it would only
    // hand its call over.
    std::vector<bool> seen(code.instructions.size());
    std::vector<size_t> ahead{0};
    while (!ahead.empty()) {
        const size_t index = ahead.back();
        ahead.pop_back();
        if (index >= seen.size() || seen[index]) continue;
        seen[index] = true;
        const RegInstr& instruction = code.instructions[index];
        switch (CompactStepOf(instruction.op)) {
        case CompactStep::Return: return true;
        case CompactStep::Other: break;
        case CompactStep::Jump: ahead.push_back(instruction.a); break;
        case CompactStep::Branch: ahead.push_back(instruction.a); [[fallthrough]];
        case CompactStep::Next: ahead.push_back(index + 1); break;
        }
    }
    return false;
}

namespace {

// A jump of the compact loop, as KVB_JUMP_WHEN is of Run's.
#define KVB_COMPACT_JUMP_WHEN(condition)                                                                               \
    if (condition) {                                                                                                   \
        ip = begin + in.a;                                                                                             \
        continue;                                                                                                      \
    }                                                                                                                  \
    break

// An operation of the compact loop that may decline, which hands the instruction to Run.
#define KVB_COMPACT_ARITHMETIC(op, Kernel, Operator, Local, Right)                                                     \
    case RegOp::op:                                                                                                    \
        if (!Kernel<Operator>(r.Local(in.b), r.Right(in.c), r.Local(in.a))) [[unlikely]]                               \
            return ip - begin;                                                                                         \
        break;

// One of the compact loop's operations on two untyped values, which takes Run's short way and declines as it does;
// without `Untyped`, it declines at once.
#define KVB_COMPACT_VARIANT(op, Operator)                                                                              \
    case RegOp::op:                                                                                                    \
        if (!Untyped || !regvariants::ApplyToLongs<Operator>(r.LocalAt(in.a), r.At(in.b), r.At(in.c), in.x))           \
            [[unlikely]]                                                                                               \
            return ip - begin;                                                                                         \
        break;

/// The instruction that a compact call must go on from in its frame, once it has made a call that waits.
inline constexpr size_t kCompactWaiting = kCompactReturned - 2;

/// The compact loop from the instruction `pc` in `storage`. With a LightFrame, the storage's, it makes calls of Call
/// and CallByReference as Run makes them, and answers kCompactWaiting when one waits; without, a call is an
/// instruction that it does not do. Without `Untyped`, for the callees of typed calls, whose slots hold no untyped
/// value, it declines untyped work at once, which keeps the loop that a recursion runs smaller.
template <bool InFrame, bool Untyped>
[[gnu::always_inline]] inline size_t CompactLoop(const RegCode& regCode, std::byte* storage, LightFrame* frame,
                                                 size_t pc)
{
    const Registers r{
        {storage, reinterpret_cast<std::byte*>(const_cast<double*>(regCode.constants.data())) - kConstantPlace}};
    const RegInstr* const begin = regCode.instructions.data();
    const RegInstr* ip = begin + pc;
    for (;;) {
        const RegInstr& in = *ip;
        switch (in.op) {
            KVB_PLAIN_CASES
            KVB_COMPACT_ARITHMETIC_STEPS(KVB_COMPACT_ARITHMETIC)
            KVB_LONG_JUMP_CASES(KVB_COMPACT_JUMP_WHEN)
            KVB_COMPACT_VARIANT_STEPS(KVB_COMPACT_VARIANT)
        case RegOp::JumpIfFalse: KVB_COMPACT_JUMP_WHEN((r.Long(in.b) != 0) != static_cast<bool>(in.x));
        case RegOp::MoveVariant:
            if (!Untyped || !regvariants::CopyLong(r.LocalAt(in.a), *reinterpret_cast<const VARIANT*>(r.At(in.b)),
                                                   in.x)) [[unlikely]]
                return ip - begin;
            break;
        case RegOp::LoadRefVariant: {
            const VARIANT* aliased = Untyped ? regvarcalls::AliasedVariant(r.LocalAt(in.b)) : nullptr;
            if (!aliased || !regvariants::CopyLong(r.LocalAt(in.a), *aliased, in.x)) [[unlikely]]
                return ip - begin;
            break;
        }
        case RegOp::StoreRefVariant: {
            auto* aliased =
                Untyped ? reinterpret_cast<std::byte*>(regvarcalls::AliasedVariant(r.LocalAt(in.b))) : nullptr;
            if (!aliased || !regvariants::CopyLong(aliased, *reinterpret_cast<const VARIANT*>(r.At(in.a)),
                                                   regvariants::kIntoLocal)) [[unlikely]]
                return ip - begin;
            break;
        }
        case RegOp::JumpUnlessVariant: {
            if (!Untyped) return ip - begin;
            const std::optional<bool> truth =
                regvariants::CompareLongs(static_cast<DyadicOp>(in.n), r.At(in.b), r.At(in.c));
            if (!truth) [[unlikely]]
                return ip - begin;
            KVB_COMPACT_JUMP_WHEN(*truth != static_cast<bool>(in.x & regvariants::kTruth));
        }
        case RegOp::Jump: ip = begin + in.a; continue;
        case RegOp::Call:
            if constexpr (InFrame) {
                if (!CallProcedure<false, false, true>(frame->Unit(), *frame, regCode, in, r)) return kCompactWaiting;
                break;
            }
            return ip - begin;
        case RegOp::CallByReference:
            if constexpr (InFrame) {
                // Written in here, where Run keeps it out of its loop.
                if (!CallProcedure<true, false, true>(frame->Unit(), *frame, regCode, in, r)) return kCompactWaiting;
                break;
            }
            return ip - begin;
        case RegOp::Return: return kCompactReturned;
        default: return ip - begin;
        }
        ++ip;
    }
}

[[gnu::noinline]] size_t RunCompactly(const RegCode& regCode, std::byte* storage)
{
    return CompactLoop<false>(regCode, storage, nullptr, 0);
}

[[gnu::always_inline]] inline RegOutcome GoOnCompactlyInFrame(const RegCode& regCode, LightFrame& frame, size_t pc)
{
    pc = CompactLoop<true>(regCode, frame.Storage(), &frame, pc);
    if (pc == kCompactWaiting) return RegOutcome::Waiting;
    if (pc != kCompactReturned) return Run<false>(regCode, frame, pc, false);
    frame.EnterStatement(frame.LastIndex());
    return RegOutcome::Finished;
}

[[gnu::noinline]] RegOutcome RunCompactlyInFrame(const RegCode& regCode, LightFrame& frame, size_t pc)
{
    return GoOnCompactlyInFrame(regCode, frame, pc);
}

#undef KVB_COMPACT_JUMP_WHEN
#undef KVB_COMPACT_ARITHMETIC
#undef KVB_COMPACT_VARIANT
#undef KVB_COMPACT_ARITHMETIC_STEPS
#undef KVB_COMPACT_VARIANT_STEPS
#undef KVB_COMPACT_STEP_CASE

} // namespace
} // namespace kvb
