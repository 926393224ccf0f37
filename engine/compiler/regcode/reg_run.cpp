// Runs register code in a frame. What it cannot do plainly goes to the kernels that the nodes use, so that errors are
// the same; a statement that has no register code is run by its node, in the same frame.
#include "engine/compiler/regcode/register_code.h"

#include "engine/compiler/regcode/reg_objects.h"
#include "engine/compiler/regcode/reg_varcalls_run.h"
#include "engine/compiler/regcode/reg_variants.h"

#include "base/scope.h"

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

#include <cstring>

namespace kvb {
namespace {

/// More go the operands' way.
constexpr size_t kMaxRegisterArguments = 16;

struct Registers {
    /// Indexed by the top bit of a place: the frame's storage, and the constants less `kConstantPlace`.
    std::byte* bases[2];

    [[gnu::always_inline]] std::byte* At(RegPlace place) const { return bases[place >> 15] + place; }
    [[gnu::always_inline]] int32_t& Long(RegPlace place) const { return *reinterpret_cast<int32_t*>(At(place)); }
    [[gnu::always_inline]] double& Double(RegPlace place) const { return *reinterpret_cast<double*>(At(place)); }
};

/// The result of a call that has returned lies on top of the value stack.
void TakeResult(KV_CodeImp& code, const RegSite& site, const RegInstr& instruction, const Registers& registers)
{
    if (site.result == RegType::None) return;
    KV_Value& result = code.TopValue();
    if (site.result == RegType::Variant)
        regvarcalls::TakeResult(result, registers.At(instruction.a));
    else if (site.result == RegType::Double)
        registers.Double(instruction.a) = result.Get<VT_R8>();
    else
        registers.Long(instruction.a) = result.Get<VT_I4>();
    code.PopValue();
}

/// A Long or Double operation that the plain code has declined, done by the kernel that the nodes would use.
template <VARTYPE Type>
[[gnu::noinline]] bool ByKernel(KV_CodeImp& code, DyadicOp op, NumberOf<Type> left, NumberOf<Type> right,
                                NumberOf<Type>& result)
{
    result = OpKernel<Type>(op, left, right);
    return !code.StopRequested();
}

/// As ByKernel, for an instruction that may leave its statement to its node instead: then an error is only noted,
/// and `retry` says that the node must do the statement.
template <VARTYPE Type>
[[gnu::noinline]] bool ByKernelOrNode(KV_CodeImp& code, const RegInstr& in, DyadicOp op, NumberOf<Type> left,
                                      NumberOf<Type> right, NumberOf<Type>& result, bool& retry)
{
    if (!(in.x & kRetryByNode)) return ByKernel<Type>(code, op, left, right, result);
    const TrialParse quiet(code.Parser());
    result = OpKernel<Type>(op, left, right);
    retry = quiet.Failed();
    return !retry && !code.StopRequested();
}

[[gnu::noinline]] void RaiseOverflow() { RaiseError(Error::Overflow); }

/// a = b op c on Variants: two Longs the short way, other plain numbers by the nodes' rules. False when the statement
/// must go to its node.
template <DyadicOp Op>
[[gnu::always_inline]] inline bool VariantArithmetic(const Registers& r, const RegInstr& in)
{
    return regvariants::ApplyToLongs<Op>(r.At(in.a), r.At(in.b), r.At(in.c), in.x) ||
           regvariants::Apply<Op>(r.At(in.a), r.At(in.b), r.At(in.c), in.x);
}

/// The element of the Long array whose value lies at `place` in the frame; null when it has none.
[[gnu::always_inline]] inline int32_t* FindLongElement(std::byte* storage, uint16_t place, int32_t index)
{
    const SAFEARRAY* array = reinterpret_cast<KV_ArrayValue*>(storage + place)->Array().Get();
    return array ? static_cast<int32_t*>(FindElement(*array, {&index, 1})) : nullptr;
}

constexpr int kNodesFinished = -1;
constexpr int kNodesWaiting = -2;

/// Whether the statement is run by its node as a whole, from its first instruction.
[[gnu::always_inline]] inline bool RunsByNode(const RegCode& regCode, int statement)
{
    const RegInstr& first = regCode.instructions[regCode.statementStart[statement]];
    return first.op == RegOp::RunNode && !first.x;
}

/// Runs the statement by its node, as a declined clause with `asClause`, and then, unless `onlyOne`, the statements
/// after it that are run by their nodes as a whole, one after another as the nodes alone would run them. Answers the
/// statement at which the register code goes on, or that the body has finished or the frame must wait.
template <class Frame>
[[gnu::noinline]] int RunNodes(const RegCode& regCode, Frame& frame, int statement, bool asClause, bool onlyOne)
{
    KV_CodeImp& code = frame.Unit();
    const int last = frame.LastIndex();
    for (;;) {
        frame.EnterStatement(statement);
        KV_Stmt& node = frame.StatementAt(statement);
        if (!(asClause ? node.ExecuteFrom(code, stage::kFromClause) : node.Execute(code))) return kNodesWaiting;
        const int next = frame.NextIndex();
        if (static_cast<unsigned>(next) > static_cast<unsigned>(last)) return kNodesFinished;
        if (code.PollDue()) [[unlikely]]
            return kNodesWaiting;
        if (onlyOne || !RunsByNode(regCode, next)) return next;
        statement = next;
        asClause = false;
    }
}

/// Calls the procedure of the call site, with its arguments straight from the registers when they fit, else by the
/// operands' way, as the nodes call. `light` lets the call run without a frame object. False when the frame must
/// wait for the call.
template <class Frame>
[[gnu::always_inline]] inline bool CallFromRegisters(KV_CodeImp& code, Frame& frame, const RegCode& regCode,
                                                     const RegInstr& in, const Registers& r, size_t pc, bool light)
{
    const RegSite& site = regCode.sites[in.n];
    frame.EnterStatement(regCode.statementOf[pc]);
    const size_t depth = code.Values().Count();
    const auto arguments = std::span(regCode.arguments).subspan(site.firstArgument, site.argumentCount);
    if (arguments.size() <= kMaxRegisterArguments) {
        double values[kMaxRegisterArguments];
        RegType types[kMaxRegisterArguments];
        for (size_t i = 0; i < arguments.size(); ++i) {
            const RegValue& argument = arguments[i].value;
            types[i] = argument.type == RegType::Double ? RegType::Double : RegType::Long;
            std::memcpy(&values[i], r.At(argument.place),
                        types[i] == RegType::Double ? sizeof(double) : sizeof(int32_t));
        }
        void* result = site.result == RegType::None ? nullptr : r.At(in.a);
        const RegCallOutcome outcome = RunUserBlockFromRegisters(code, *site.procedure, {values, arguments.size()},
                                                                 {types, arguments.size()}, result, light);
        if (outcome == RegCallOutcome::Returned) return true;
        if (outcome == RegCallOutcome::Waiting) {
            frame.WaitForCall(static_cast<int>(pc), depth, false);
            return false;
        }
    }
    // The operands' way. A Property Let has no argument but its value, so the order is the nodes' too.
    if (site.result == RegType::Long)
        code.NewTempInt32(0);
    else if (site.result == RegType::Double)
        code.NewTempDouble(0);
    for (const RegArgument& argument : arguments) {
        if (argument.value.type == RegType::Double)
            code.NewTempDouble(r.Double(argument.value.place));
        else
            code.NewTempInt32(r.Long(argument.value.place));
    }
    // A temporary that could not be made has left the shortage pending, which the run loop reports.
    if (code.HasPending() || !RunUserBlock(code, *site.procedure)) {
        frame.WaitForCall(static_cast<int>(pc), depth, true);
        return false;
    }
    TakeResult(code, site, in, r);
    return true;
}

/// Calls a member on the instance that FindInstance has left for it, as Call calls a procedure of a module, with the
/// instance current while the call begins, as the nodes make it. Not as a light call, which would take the instance as
/// its own and leave it current to no one if it waited. False when the frame must wait for the call.
template <class Frame>
[[gnu::noinline]] bool CallOnInstance(KV_CodeImp& code, Frame& frame, const RegCode& regCode, const RegInstr& in,
                                      const Registers& r, size_t pc)
{
    KV_Macroobject* instance;
    std::memcpy(&instance, r.At(regCode.sites[in.n].instance), sizeof instance);
    // The frame takes its instance when it begins; one that has to wait keeps it current itself.
    code.MakeRoomForMacroobject();
    const size_t outer = code.MacroobjectDepth();
    code.PushMacroobject(instance);
    const ScopeExit withdraw([&] { code.WithdrawMacroobject(outer); });
    return CallFromRegisters(code, frame, regCode, in, r, pc, false);
}

/// `Stepwise` finishes the current statement only, for a run that must be watched from its next statement on. The
/// frame is a KV_UserBlockHelp, or a LightFrame that makes one when something needs it.
template <bool Stepwise, class Frame>
RegOutcome Run(const RegCode& regCode, Frame& frame, size_t pc, bool resumed)
{
    KV_CodeImp& code = frame.Unit();
    const Registers r{{frame.Storage(),
                       reinterpret_cast<std::byte*>(const_cast<double*>(regCode.constants.data())) - kConstantPlace}};
    const RegInstr* const begin = regCode.instructions.data();
    const RegInstr* ip = begin + pc;
    const int last = frame.LastIndex();

    // Stops the statement, whose error the run loop then takes.
    const auto fail = [&](const RegInstr* at) {
        frame.EnterStatement(regCode.statementOf[at - begin]);
        return RegOutcome::Waiting;
    };
    const auto goOnAt = [&](int statement) { ip = begin + regCode.statementStart[statement]; };

    if (resumed) {
        const RegInstr& call = *ip;
        if (frame.WaitsForStack()) TakeResult(code, regCode.sites[call.n], call, r);
        ++ip;
    }

    for (;;) {
        const RegInstr& in = *ip;
        if constexpr (Stepwise) {
            if (regCode.isStart[ip - begin]) {
                frame.GotoStatement(regCode.statementOf[ip - begin]);
                return RegOutcome::HandedOver;
            }
        }
        switch (in.op) {
        case RegOp::MoveLong: r.Long(in.a) = r.Long(in.b); break;
        case RegOp::MoveDouble: r.Double(in.a) = r.Double(in.b); break;
        case RegOp::LongToDouble: r.Double(in.a) = r.Long(in.b); break;
        case RegOp::DoubleToLong: {
            int32_t whole;
            if (!RoundToInteger(r.Double(in.b), whole)) [[unlikely]] {
                if (in.x & kRetryByNode) goto handOver;
                RaiseOverflow();
                return fail(ip);
            }
            r.Long(in.a) = whole;
            break;
        }
        case RegOp::AddLong:
        case RegOp::SubLong:
        case RegOp::MulLong: {
            const int32_t left = r.Long(in.b);
            const int32_t right = r.Long(in.c);
            int32_t result;
            const bool overflows = in.op == RegOp::AddLong   ? __builtin_add_overflow(left, right, &result)
                                   : in.op == RegOp::SubLong ? __builtin_sub_overflow(left, right, &result)
                                                             : __builtin_mul_overflow(left, right, &result);
            if (overflows) [[unlikely]] {
                if (in.x & kRetryByNode) goto handOver;
                const DyadicOp op = in.op == RegOp::AddLong   ? KV_OPNUM_ADD
                                    : in.op == RegOp::SubLong ? KV_OPNUM_SUB
                                                              : KV_OPNUM_MUL;
                ByKernel<VT_I4>(code, op, left, right, result);
                return fail(ip);
            }
            r.Long(in.a) = result;
            break;
        }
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
        case RegOp::AddDouble:
        case RegOp::SubDouble:
        case RegOp::MulDouble:
        case RegOp::DoubleOp: {
            const double left = r.Double(in.b);
            const double right = r.Double(in.c);
            const DyadicOp op = in.op == RegOp::AddDouble   ? KV_OPNUM_ADD
                                : in.op == RegOp::SubDouble ? KV_OPNUM_SUB
                                : in.op == RegOp::MulDouble ? KV_OPNUM_MUL
                                                            : static_cast<DyadicOp>(in.n);
            double result;
            if (bool retry = false; !TryDoubleOp(op, left, right, result) &&
                                    !ByKernelOrNode<VT_R8>(code, in, op, left, right, result, retry)) [[unlikely]] {
                if (retry) goto handOver;
                return fail(ip);
            }
            r.Double(in.a) = result;
            break;
        }
        case RegOp::AndLong: r.Long(in.a) = r.Long(in.b) & r.Long(in.c); break;
        case RegOp::OrLong: r.Long(in.a) = r.Long(in.b) | r.Long(in.c); break;
        case RegOp::XorLong: r.Long(in.a) = r.Long(in.b) ^ r.Long(in.c); break;
        case RegOp::ShiftLeftLong:
            r.Long(in.a) = static_cast<int32_t>(static_cast<uint32_t>(r.Long(in.b)) << (r.Long(in.c) & 31));
            break;
        case RegOp::ShiftRightLong: r.Long(in.a) = r.Long(in.b) >> (r.Long(in.c) & 31); break;
        case RegOp::NegLong: {
            const int32_t operand = r.Long(in.b);
            if (operand == INT32_MIN) [[unlikely]] {
                if (in.x & kRetryByNode) goto handOver;
                int32_t result;
                ByKernel<VT_I4>(code, KV_OPNUM_SUB, 0, operand, result);
                return fail(ip);
            }
            r.Long(in.a) = -operand;
            break;
        }
        case RegOp::NegDouble: r.Double(in.a) = -r.Double(in.b); break;
        case RegOp::NotLong: r.Long(in.a) = ~r.Long(in.b); break;
        case RegOp::CompareLong:
            r.Long(in.a) = Compare(static_cast<DyadicOp>(in.n), r.Long(in.b), r.Long(in.c)) ? -1 : 0;
            break;
        case RegOp::CompareDouble:
            r.Long(in.a) = CompareFloats(static_cast<DyadicOp>(in.n), r.Double(in.b), r.Double(in.c)) ? -1 : 0;
            break;
        case RegOp::JumpUnlessLong:
            if (Compare(static_cast<DyadicOp>(in.n), r.Long(in.b), r.Long(in.c)) != static_cast<bool>(in.x)) {
                ip = begin + in.a;
                continue;
            }
            break;
        case RegOp::JumpUnlessDouble:
            if (CompareFloats(static_cast<DyadicOp>(in.n), r.Double(in.b), r.Double(in.c)) != static_cast<bool>(in.x)) {
                ip = begin + in.a;
                continue;
            }
            break;
        case RegOp::JumpIfFalse:
            if ((r.Long(in.b) != 0) != static_cast<bool>(in.x)) {
                ip = begin + in.a;
                continue;
            }
            break;
        case RegOp::JumpIfFalseDouble:
            if ((r.Double(in.b) != 0) != static_cast<bool>(in.x)) {
                ip = begin + in.a;
                continue;
            }
            break;
        case RegOp::Jump: ip = begin + in.a; continue;
        case RegOp::JumpBack:
            if (code.PollDue()) [[unlikely]] {
                // The host's turn comes between two statements, as it does for the nodes.
                frame.GotoStatement(regCode.statementOf[in.a]);
                return RegOutcome::Waiting;
            }
            ip = begin + in.a;
            continue;
        case RegOp::NextLong: {
            int32_t& counter = r.Long(in.a);
            const int32_t step = r.Long(in.b);
            int32_t next;
            if (__builtin_add_overflow(counter, step, &next)) [[unlikely]] {
                const int end = regCode.statementOf[ip - begin];
                RaiseOverflow();
                frame.EnterStatement(in.n);
                frame.ContinueAfter(end);
                return RegOutcome::Waiting;
            }
            counter = next;
            const int32_t limit = r.Long(in.c);
            // Past the limit, the jump back that follows is passed by.
            ip += (step < 0 ? next < limit : next > limit) ? 2 : 1;
            continue;
        }
        case RegOp::LoadElementLong:
        case RegOp::StoreElementLong: {
            int32_t* element = FindLongElement(frame.Storage(), in.n, r.Long(in.b));
            if (!element) [[unlikely]]
                goto handOver;
            if (in.op == RegOp::LoadElementLong)
                r.Long(in.a) = *element;
            else
                *element = r.Long(in.a);
            break;
        }
        case RegOp::LoadFieldLong:
        case RegOp::LoadFieldDouble:
        case RegOp::StoreFieldLong:
        case RegOp::StoreFieldDouble: {
            std::byte* field = FindRecordField(regCode, frame.Storage(), in, r.Long(in.b));
            if (!field) [[unlikely]]
                goto handOver;
            if (in.op == RegOp::LoadFieldLong)
                r.Long(in.a) = *reinterpret_cast<int32_t*>(field);
            else if (in.op == RegOp::LoadFieldDouble)
                r.Double(in.a) = *reinterpret_cast<double*>(field);
            else if (in.op == RegOp::StoreFieldLong)
                *reinterpret_cast<int32_t*>(field) = r.Long(in.a);
            else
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
        case RegOp::PastLong: {
            const int32_t counter = r.Long(in.b);
            const int32_t limit = r.Long(in.c);
            if (r.Long(in.n) < 0 ? counter < limit : counter > limit) {
                ip = begin + in.a;
                continue;
            }
            break;
        }
        case RegOp::FindInstance: {
            KV_Macroobject* instance =
                InstanceForCall(code, ObjectSlot(frame, in), regCode.sites[in.n].procedure->Macro());
            if (!instance) [[unlikely]]
                goto handOver;
            std::memcpy(r.At(in.a), &instance, sizeof instance);
            break;
        }
        case RegOp::LoadModuleLong: r.Long(in.a) = *reinterpret_cast<int32_t*>(ModuleStorage(frame) + in.n); break;
        case RegOp::LoadModuleDouble: r.Double(in.a) = *reinterpret_cast<double*>(ModuleStorage(frame) + in.n); break;
        case RegOp::StoreModuleLong: *reinterpret_cast<int32_t*>(ModuleStorage(frame) + in.n) = r.Long(in.a); break;
        case RegOp::StoreModuleDouble: *reinterpret_cast<double*>(ModuleStorage(frame) + in.n) = r.Double(in.a); break;
        case RegOp::Call:
            if (!CallFromRegisters(code, frame, regCode, in, r, ip - begin, true)) return RegOutcome::Waiting;
            break;
        case RegOp::CallOnInstance:
            if (!CallOnInstance(code, frame, regCode, in, r, ip - begin)) return RegOutcome::Waiting;
            break;
        case RegOp::RunNode: {
            // The statement is `n`; its node runs here, and a run of node statements after it in one go.
            frame.EnterStatement(in.n);
            KV_Stmt& node = frame.StatementAt(in.n);
            if (!(in.x ? node.ExecuteFrom(code, stage::kFromClause) : node.Execute(code))) return RegOutcome::Waiting;
            int next = frame.NextIndex();
            if (static_cast<unsigned>(next) > static_cast<unsigned>(last)) return RegOutcome::Finished;
            if (code.PollDue()) [[unlikely]]
                return RegOutcome::Waiting;
            ip = begin + regCode.statementStart[next];
            if (!Stepwise && ip->op == RegOp::RunNode && !ip->x) {
                next = RunNodes(regCode, frame, next, false, false);
                if (next < 0) return next == kNodesFinished ? RegOutcome::Finished : RegOutcome::Waiting;
                goOnAt(next);
            }
            continue;
        }
        case RegOp::ExitProcedure:
            frame.ClearError();
            ip = begin + in.a;
            continue;
        case RegOp::Return: frame.EnterStatement(last); return RegOutcome::Finished;
        case RegOp::MakeVariant:
            if (!regvariants::Write(r.At(in.a), regvariants::OfTyped(r.At(in.b), in.n), in.x)) [[unlikely]]
                goto handOver;
            break;
        case RegOp::MoveVariant:
            if (!regvariants::Write(r.At(in.a), regvariants::Read(r.At(in.b)), in.x)) [[unlikely]]
                goto handOver;
            break;
        case RegOp::AddVariant:
            if (!VariantArithmetic<KV_OPNUM_ADD>(r, in)) [[unlikely]]
                goto handOver;
            break;
        case RegOp::SubVariant:
            if (!VariantArithmetic<KV_OPNUM_SUB>(r, in)) [[unlikely]]
                goto handOver;
            break;
        case RegOp::MulVariant:
            if (!VariantArithmetic<KV_OPNUM_MUL>(r, in)) [[unlikely]]
                goto handOver;
            break;
        case RegOp::IntDivVariant:
            if (!VariantArithmetic<KV_OPNUM_IDV>(r, in)) [[unlikely]]
                goto handOver;
            break;
        case RegOp::ModVariant:
            if (!VariantArithmetic<KV_OPNUM_MOD>(r, in)) [[unlikely]]
                goto handOver;
            break;
        case RegOp::VariantOp:
            if (!regvariants::Apply(static_cast<DyadicOp>(in.n), r.At(in.a), r.At(in.b), r.At(in.c), in.x)) [[unlikely]]
                goto handOver;
            break;
        case RegOp::JumpUnlessVariant:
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
            const PlainNumber truth =
                in.op == RegOp::JumpIfFalseVariant
                    ? regvariants::Read(r.At(in.b))
                    : regvariants::Combine(static_cast<DyadicOp>(in.n), regvariants::Read(r.At(in.b)),
                                           regvariants::Read(r.At(in.c)));
            if (!truth) [[unlikely]]
                goto handOver;
            if (truth.IsTrue() != static_cast<bool>(in.x & regvariants::kTruth)) {
                ip = begin + in.a;
                continue;
            }
            break;
        }
        case RegOp::LoadShort: r.Long(in.a) = *reinterpret_cast<const int16_t*>(r.At(in.b)); break;
        case RegOp::StoreInteger: {
            const int32_t number = r.Long(in.b);
            if (!std::in_range<int16_t>(number)) [[unlikely]] {
                RaiseOverflow();
                return fail(ip);
            }
            *reinterpret_cast<int16_t*>(r.At(in.a)) = static_cast<int16_t>(number);
            break;
        }
        case RegOp::StoreBool: *reinterpret_cast<int16_t*>(r.At(in.a)) = r.Long(in.b) != 0 ? VARIANT_TRUE : 0; break;
        case RegOp::IntegerOp: {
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
            if (!plain || !std::in_range<int16_t>(result)) [[unlikely]] {
                int16_t number;
                bool retry = false;
                if (!ByKernelOrNode<VT_I2>(code, in, op, static_cast<int16_t>(left), static_cast<int16_t>(right),
                                           number, retry)) {
                    if (retry) goto handOver;
                    return fail(ip);
                }
                result = number;
            }
            r.Long(in.a) = result;
            break;
        }
        case RegOp::NegInteger: {
            const int32_t operand = r.Long(in.b);
            if (operand == INT16_MIN) [[unlikely]] {
                if (in.x & kRetryByNode) goto handOver;
                int16_t result;
                ByKernel<VT_I2>(code, KV_OPNUM_SUB, 0, static_cast<int16_t>(operand), result);
                return fail(ip);
            }
            r.Long(in.a) = -operand;
            break;
        }
        case RegOp::LoadRefVariant:
        case RegOp::StoreRefVariant:
            if (!regvarcalls::ThroughSlot(in, r.At(in.a), r.At(in.b))) [[unlikely]]
                goto handOver;
            break;
        case RegOp::CallUntyped:
            if (!regvarcalls::CallWithVariants(code, frame, regCode, in, r.bases[0], r.bases[1], ip - begin, true))
                return RegOutcome::Waiting;
            break;
        case RegOp::StoreCallResult:
            if (!regvarcalls::StoreResult(code, r.At(in.a), r.At(in.b))) [[unlikely]]
                return fail(ip);
            break;
        case RegOp::NextVariant: {
            const std::optional<bool> past =
                regvariants::Advance(r.At(in.a), in.x & regvariants::kHasStep ? r.At(in.b) : nullptr, r.At(in.c));
            if (!past) [[unlikely]]
                goto handOver;
            // Past the limit, the jump back that follows is passed by.
            ip += *past ? 2 : 1;
            continue;
        }
        }
        ++ip;
        continue;

    handOver:
        // Nothing of the statement has been done that shows: its node does it all, and raises what it must.
        if (const int next =
                RunNodes(regCode, frame, regCode.statementOf[ip - begin], ip->x & regvariants::kAsClause, Stepwise);
            next >= 0)
            goOnAt(next);
        else
            return next == kNodesFinished ? RegOutcome::Finished : RegOutcome::Waiting;
    }
}

} // namespace

RegOutcome RunRegCode(const RegCode& regCode, KV_UserBlockHelp& frame, bool stepwise)
{
    KV_CodeImp& code = frame.Unit();
    const int waiting = frame.TakeWaitingCall();
    bool resumed = waiting >= 0;
    if (resumed) {
        // Unless the call has returned, its statement has been abandoned, as an unwinding abandons the nodes'.
        const bool onStack =
            frame.WaitsForStack() && regCode.sites[regCode.instructions[waiting].n].result != RegType::None;
        const bool returned =
            frame.WaitsForStack() ? code.Values().Count() == frame.WaitDepth() + onStack : frame.CallReturned();
        if (!returned) {
            code.PopValuesTo(std::min(code.Values().Count(), frame.WaitDepth()));
            resumed = false;
        }
    }
    size_t pc;
    if (resumed) {
        pc = static_cast<size_t>(waiting);
    } else {
        const int next = frame.NextIndex();
        if (static_cast<unsigned>(next) > static_cast<unsigned>(frame.LastIndex())) return RegOutcome::HandedOver;
        if (code.PollDue()) return RegOutcome::Waiting;
        pc = regCode.statementStart[next];
    }
    if (stepwise) return resumed ? Run<true>(regCode, frame, pc, true) : RegOutcome::HandedOver;
    return Run<false>(regCode, frame, pc, resumed);
}

RegOutcome RunRegCode(const RegCode& regCode, LightFrame& frame)
{
    // The host's poll may be due at a procedure's entry, as it is for a frame's first step.
    if (frame.Unit().PollDue()) return RegOutcome::Waiting;
    return Run<false>(regCode, frame, regCode.statementStart[0], false);
}

} // namespace kvb
