// Untyped parameters and results of calls from register code. An untyped argument travels to the callee as an
// address: of a VARIANT that holds a plain number (a temporary or a constant, RegType::Variant), or of the value of an
// untyped local of the caller (RegType::VariantRef), which a parameter by reference then aliases as it aliases a typed
// local (RegPassing::Frame) and one by value copies, as the nodes bind it. An untyped result comes back in a Variant
// temporary of the caller, whatever it holds, and the store that follows the call takes it from there at once.
#pragma once

#include "engine/compiler/regcode/register_code.h"
#include "engine/core/values/variant_value.h"

#include <oaidl.h>

#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace kvb {

template <class T>
class KV_IdxsImp;

namespace regvarcalls {

/// Whether the VARIANT owns nothing, so that its sixteen bytes may simply be copied or dropped.
[[gnu::always_inline]] inline bool OwnsNothing(const VARIANT& variant)
{
    return variant.vt <= VT_DATE || variant.vt == VT_BOOL || variant.vt == VT_UI1;
}

constexpr bool IsVariantArgument(RegType type) { return type == RegType::Variant || type == RegType::VariantRef; }

/// Whether some of the arguments or the result of the call are untyped.
inline bool IsUntypedCall(const RegSite& site, std::span<const RegArgument> arguments)
{
    if (site.result == RegType::Variant) return true;
    for (const RegArgument& argument : arguments)
        if (IsVariantArgument(argument.value.type)) return true;
    return false;
}

/// Whether the untyped arguments may go to a call without a frame object. A local that holds a text or an object
/// would be copied into the callee's frame, which then needs its teardown: not a light call; a parameter by reference
/// (RegPassing::Frame) aliases it. `at` gives the address of a register's place.
template <class At>
[[gnu::always_inline]] inline bool MayPassLight(std::span<const RegArgument> arguments, const At& at)
{
    for (const RegArgument& argument : arguments)
        if (argument.value.type == RegType::VariantRef && argument.passing == RegPassing::Copy &&
            !OwnsNothing(reinterpret_cast<KV_VarVariantValue*>(at(argument.value.place))->Contents()))
            return false;
    return true;
}

/// The first word of an untyped variable's value, which tells such a value from the others that a slot may point to.
extern const void* const kUntypedVariableKind;

/// The VARIANT that the value a parameter by reference's `slot` points to holds; null for a value that holds none. An
/// untyped variable's, which is what the register code binds, is known without asking the value.
[[gnu::always_inline]] inline VARIANT* AliasedVariant(const std::byte* slot)
{
    KV_Value* target;
    std::memcpy(&target, slot, sizeof target);
    const void* kind;
    std::memcpy(&kind, target, sizeof kind);
    if (kind == kUntypedVariableKind) [[likely]]
        return &static_cast<KV_VarVariantValue*>(target)->Contents();
    return target->GetVariantPtr();
}

/// Whether the procedure has register code and every parameter and local of it that needs teardown is untyped.
bool TearsDownVariantsOnly(const KV_UserBlock& procedure);
bool TearsDownVariantsOnly(const KV_IdxsImp<KV_Var>& parameters, const KV_IdxsImp<KV_Var>& locals);
/// For such a procedure, where the VARIANTs of its frame lie that its end tears down, its result's aside: those of
/// its untyped locals and parameters by value, and the copies of its untyped parameters by reference; with
/// `localsOnly`, those of its untyped locals alone, beside which it tears down other values.
std::vector<uint32_t> TornDownVariants(const KV_UserBlock& procedure, bool localsOnly = false);
/// Whether the variable is a local without a type, or such a statement's hidden state (a For's limit and step),
/// not an array.
bool IsUntypedLocal(const KV_Var& variable);

/// Places an untyped argument in the parameter's slot, as the nodes bind it: `data` is the address of a VARIANT
/// (RegType::Variant) or of an untyped local's value (RegType::VariantRef).
[[gnu::noinline]] void BindArgument(CodeUnit& code, KV_Var& parameter, std::byte* slot, std::byte* data, RegType type);
/// The same, with the address carried in the room of a number.
void BindArgument(CodeUnit& code, KV_Var& parameter, std::byte* slot, double carrier, RegType type);
/// Pushes an untyped argument, for a call that takes the operands' way.
void PushArgument(CodeUnit& code, const KV_UserBlock& procedure, int position, const std::byte* data, RegType type);
/// Moves a result that a callee has left in `value` into the caller's Variant temporary.
void TakeResult(KV_Value& value, void* temporary);
/// HoldVariant for a result that owns something: its VARIANT moves to a temporary of the value stack, and the
/// register holds regvariants::kHeldMark. False after raising.
[[gnu::noinline]] bool Hold(CodeUnit& code, std::byte* held);
/// StoreResult for a result or a local that owns something: the nodes' Let.
[[gnu::noinline]] bool LetResult(CodeUnit& code, std::byte* local, std::byte* temporary);
/// A MoveVariant, a Variant operator of one operand or two, or a JumpUnlessVariant with kByKernel, whose plain numbers
/// would not do, done as
/// the nodes do it: the operator's result goes to the temporary `target`, or is let into the local there with
/// kIntoLocal; a move lets `left` into the local. The operands that are temporaries are emptied, for one may hold what
/// a call gave back. The truth of a jump's comparison, as a condition takes it, or nothing after raising.
[[gnu::noinline]] std::optional<bool> ByKernel(CodeUnit& code, const RegInstr& in, std::byte* target, std::byte* left,
                                               bool leftTemporary, std::byte* right, bool rightTemporary);
/// LetVariantNumber where the temporary holds no plain number that fits: the nodes' Let into a Long, or with `real` a
/// Double, at `target`. The temporary is emptied. False after raising.
[[gnu::noinline]] bool LetNumber(CodeUnit& code, std::byte* target, bool real, std::byte* temporary);
/// Stores the result that a call has left in `temporary` into the untyped local whose value is `local`, as the
/// nodes' Let does. False after raising.
[[gnu::always_inline]] inline bool StoreResult(CodeUnit& code, std::byte* local, std::byte* temporary)
{
    auto& result = *reinterpret_cast<VARIANT*>(temporary);
    VARIANT& target = reinterpret_cast<KV_VarVariantValue*>(local)->Contents();
    if (OwnsNothing(result) && OwnsNothing(target)) [[likely]] {
        target = result;
        return true;
    }
    return LetResult(code, local, temporary);
}

} // namespace regvarcalls
} // namespace kvb
