// Register code for calls of procedures whose parameters or result are untyped, and for the parameters by reference
// that such a procedure reads and writes through its slots.
#include "engine/core/regrun/reg_varcalls.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/calls/call_steps.h"
#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/regrun/reg_variants.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/variant_value.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/evaluators.h"
#include "engine/core/variant/stores.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/frames/user_body.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/variables/var.h"

namespace kvb {
namespace {

/// Where the VARIANT lies inside the value of an untyped variable.
uint32_t LocalVariantOffset()
{
    alignas(8) std::byte room[sizeof(KV_VarVariantValue)];
    auto* value = new (room) KV_VarVariantValue();
    const auto offset = static_cast<uint32_t>(reinterpret_cast<std::byte*>(&value->Contents()) - room);
    value->~KV_VarVariantValue();
    return offset;
}

bool IsUntyped(const KV_Var& variable) { return NormalizeTypeMask(variable.GetTypeMask()) == KV_VARIANT; }

/// An untyped parameter by reference of this procedure's frame.
bool IsVariantByRef(const KV_Var& variable)
{
    return variable.GetStorageKind() == StorageKind::ByRef && variable.GetSlotAccess() == SlotAccess::FramePointer &&
           LivesInFrame(variable.Scope()) && IsUntyped(variable) && variable.StorageOffset() <= kMaxFramePlace;
}

} // namespace

bool RegBuilder::VariantCallsAllowed(const KV_UserBlock& callee) const
{
    return AllowsVariants() && callee.Macro().Language() != Dialect::Net;
}

RegValue RegBuilder::VariantArgument(const KV_Var& parameter, KV_Expr& argument, RegPassing& passing)
{
    passing = RegPassing::Copy;
    if (!AllowsVariants() || parameter.Macro().Language() == Dialect::Net) return {};
    // A Variant that is copied must hold a plain number, as a temporary or a constant does; not a local seen
    // through another node.
    const auto copied = [&](RegValue value) {
        value = AsVariant(value);
        const bool plain = (value.place & kConstantPlace) || value.place >= code_->tempBase;
        return value.type == RegType::Variant && plain ? value : RegValue{};
    };
    const KV_Var* variable = argument.GetVar(true);
    // An element or a field is bound by reference as the nodes bind it.
    if (!variable && parameter.GetStorageKind() == StorageKind::ByRef && argument.GetRefKind() == RefKind::Variable)
        return {};
    if (!variable) return copied(Value(argument)); // an expression goes to a copy, even by reference
    const auto place = static_cast<RegPlace>(variable->StorageOffset());
    // An untyped local goes as its value, which a parameter by reference aliases and one by value copies.
    const RegValue local = Variable(*variable);
    if (local.type == RegType::Variant) {
        if (parameter.GetStorageKind() == StorageKind::ByRef) passing = RegPassing::Frame;
        return {RegType::VariantRef, place};
    }
    // An untyped parameter by reference passed on to another is bound to what it points to, as the nodes bind it.
    if (parameter.GetStorageKind() == StorageKind::ByRef && IsVariantByRef(*variable)) {
        passing = RegPassing::Forward;
        return {RegType::VariantRef, place};
    }
    // Any other variable by reference is aliased or converted as the nodes decide.
    if (parameter.GetStorageKind() == StorageKind::ByRef) return {};
    return copied(local ? local : LoadVariable(*variable));
}

RegValue RegBuilder::LoadRefVariant(const KV_Var& variable)
{
    if (!AllowsVariants() || !IsVariantByRef(variable) || !MayHandOver()) return {};
    const RegValue value = Temp(RegType::Variant);
    if (!value) return {};
    // The nodes read what the parameter aliases when the operation takes it, after any call in the statement.
    ++aliasReads_;
    Emit(RegOp::LoadRefVariant, value.place, static_cast<RegPlace>(variable.StorageOffset()));
    MarkClause();
    return value;
}

bool RegBuilder::StoreRefVariant(const KV_Var& target, RegValue value)
{
    if (!AllowsVariants() || !IsVariantByRef(target) || !value || value.type == RegType::Char || !MayHandOver())
        return false;
    value = AsVariant(value);
    if (!value) return false;
    ++effectsInStatement_;
    Emit(RegOp::StoreRefVariant, value.place, static_cast<RegPlace>(target.StorageOffset()));
    return true;
}

bool RegBuilder::StoreCallResult(RegValue place, RegValue value)
{
    RegCode& code = *code_;
    if (resultsToStore_ == 0 || value.type != RegType::Variant || code.instructions.empty()) return false;
    const RegInstr& call = code.instructions.back();
    if (call.op != RegOp::CallUntyped || call.a != value.place || code.sites[call.n].result != RegType::Variant ||
        code.statementOf.back() != statement_ || (place.place & kConstantPlace))
        return false;
    static const uint32_t variantOffset = LocalVariantOffset();
    --resultsToStore_;
    ++effectsInStatement_;
    Emit(RegOp::StoreCallResult, static_cast<RegPlace>(place.place - variantOffset), value.place);
    return true;
}

bool regvarcalls::TearsDownVariantsOnly(const KV_UserBlock& procedure)
{
    const RegCode* code = procedure.GetRegCode();
    return code && code->variantTeardown;
}

bool regvarcalls::TearsDownVariantsOnly(const KV_IdxsImp<KV_Var>& parameters, const KV_IdxsImp<KV_Var>& locals)
{
    const auto untyped = [](const KV_Var& variable) {
        return !variable.GetTypeMask().IsArray() && IsUntyped(variable);
    };
    return TearsDownOnly(parameters, untyped) && TearsDownOnly(locals, untyped);
}

const void* const regvarcalls::kUntypedVariableKind = [] {
    alignas(8) std::byte room[sizeof(KV_VarVariantValue)];
    auto* value = new (room) KV_VarVariantValue();
    const void* kind;
    std::memcpy(&kind, room, sizeof kind);
    value->~KV_VarVariantValue();
    return kind;
}();

bool regvarcalls::IsUntypedLocal(const KV_Var& variable)
{
    const VarScope scope = variable.Scope();
    return (scope == VarScope::Local || scope == VarScope::Temporary) && !variable.GetTypeMask().IsArray() &&
           IsUntyped(variable);
}

std::vector<uint32_t> regvarcalls::TornDownVariants(const KV_UserBlock& procedure, bool localsOnly)
{
    static const uint32_t variantOffset = LocalVariantOffset();
    std::vector<uint32_t> places;
    const auto add = [&](const KV_IdxsImp<KV_Var>& variables) {
        for (const KV_Var* variable : variables) {
            if (!variable->NeedsTeardown() || variable == procedure.GetResultVar()) continue;
            if (localsOnly && !IsUntypedLocal(*variable)) continue;
            const bool byRef = variable->GetStorageKind() == StorageKind::ByRef;
            places.push_back(variable->StorageOffset() + (byRef ? kByrefCopyOffset : 0) + variantOffset);
        }
    };
    add(procedure.Parameters());
    add(procedure.Body()->Locals());
    places.shrink_to_fit();
    return places;
}

void regvarcalls::BindArgument(CodeUnit& code, KV_Var& parameter, std::byte* slot, double carrier, RegType type)
{
    std::byte* data;
    std::memcpy(&data, &carrier, sizeof data);
    BindArgument(code, parameter, slot, data, type);
}

void regvarcalls::BindArgument(CodeUnit& code, KV_Var& parameter, std::byte* slot, std::byte* data, RegType type)
{
    const bool byRef = parameter.GetStorageKind() == StorageKind::ByRef;
    if (type == RegType::VariantRef) {
        // An untyped local that holds a plain number is aliased by an untyped parameter by reference, or copied
        // as it is by one by value; a text, an object or an array takes the nodes' way.
        auto& local = *reinterpret_cast<KV_VarVariantValue*>(data);
        if (!byRef) parameter.ConstructStorage(code, slot);
        if (!OwnsNothing(local.Contents())) return parameter.BindArgument(code, slot, local);
        if (byRef) {
            KV_Value* target = &local;
            std::memcpy(slot, &target, sizeof target);
        } else {
            std::memcpy(&reinterpret_cast<KV_VarVariantValue*>(slot)->Contents(), &local.Contents(), sizeof(VARIANT));
        }
        return;
    }
    // A plain number: the parameter's own value, or the copy that a parameter by reference aliases.
    std::byte* copy = slot;
    if (byRef) {
        copy = slot + kByrefCopyOffset;
        auto* value = new (copy) KV_VarVariantValue();
        KV_Value* target = value;
        std::memcpy(slot, &target, sizeof target);
    } else {
        parameter.ConstructStorage(code, slot);
    }
    std::memcpy(&reinterpret_cast<KV_VarVariantValue*>(copy)->Contents(), data, sizeof(VARIANT));
}

void regvarcalls::PushArgument(CodeUnit& code, const KV_UserBlock& procedure, int position, const std::byte* data,
                               RegType type)
{
    if (type == RegType::VariantRef) {
        code.PushValue(*reinterpret_cast<KV_Value*>(const_cast<std::byte*>(data)));
    } else {
        // A text for a String by value is the one copy that the Variant's copy would be converted into.
        const VARIANT& argument = *reinterpret_cast<const VARIANT*>(data);
        if (argument.vt == VT_BSTR && argument.bstrVal && procedure.GetArgType(position) == KV_STR &&
            !procedure.IsArgByRef(position))
            if (Bstr text = Bstr::Copy(argument.bstrVal)) return void(code.NewTempString(std::move(text)));
        code.NewTempVariantCopy(argument);
    }
    FitToParameter(code, procedure, position);
}

void regvarcalls::TakeResult(KV_Value& value, void* temporary)
{
    auto& into = *static_cast<VARIANT*>(temporary);
    if (VARIANT* contents = value.GetVariantPtr()) {
        std::memcpy(&into, contents, sizeof into);
        contents->vt = VT_EMPTY;
        return;
    }
    Variant copy = value.GetVariant();
    into = copy.Detach();
}

bool regvarcalls::Hold(CodeUnit& code, std::byte* held)
{
    auto& result = *reinterpret_cast<VARIANT*>(held);
    VARIANT moved = result;
    result.vt = regvariants::kHeldMark;
    code.NewTempVariant(Variant::Adopt(moved));
    return !code.StopRequested();
}

bool regvarcalls::LetResult(CodeUnit& code, std::byte* local, std::byte* temporary)
{
    auto& result = *reinterpret_cast<VARIANT*>(temporary);
    auto& target = *reinterpret_cast<KV_VarVariantValue*>(local);
    // Texts, objects and arrays take the nodes' Let, from a temporary that owns the result from now on.
    KV_Value& source = code.NewTempVariant(Variant::Adopt(result));
    result.vt = VT_EMPTY;
    if (!source.TryCopyNumberTo(target)) target.CompoundAssign(code, source, AssignKind::Let);
    code.PopValue();
    return !code.StopRequested();
}

bool regvarcalls::LetNumber(CodeUnit& code, std::byte* target, bool real, std::byte* temporary)
{
    auto& held = *reinterpret_cast<VARIANT*>(temporary);
    KV_Value& source = code.NewTempVariant(Variant::Adopt(held));
    held.vt = VT_EMPTY;
    bool done = false;
    if (real) {
        if (const auto number = source.TryGet<VT_R8>()) {
            std::memcpy(target, &*number, sizeof(double));
            done = true;
        }
    } else if (const auto number = source.TryGet<VT_I4>()) {
        std::memcpy(target, &*number, sizeof(int32_t));
        done = true;
    }
    code.PopValue();
    return done && !code.StopRequested();
}

std::optional<bool> regvarcalls::ByKernel(CodeUnit& code, const RegInstr& in, std::byte* target, std::byte* left,
                                          bool leftTemporary, std::byte* right, bool rightTemporary)
{
    // A temporary gives up what it holds, as the nodes' operator works on its left operand in place; a local is read.
    const auto take = [](std::byte* place, bool temporary) {
        auto& held = *reinterpret_cast<VARIANT*>(place);
        Variant operand;
        if (!temporary) {
            operand.CopyFrom(held);
            return operand;
        }
        operand = Variant::Adopt(held);
        held.vt = VT_EMPTY;
        return operand;
    };
    // An operand that HoldVariant has moved to the value stack comes back from there, the right one first, which lies
    // above the left one.
    const auto heldOnStack = [&](const std::byte* place, uint8_t held) {
        return (in.x & held) && reinterpret_cast<const VARIANT*>(place)->vt == regvariants::kHeldMark;
    };
    const auto unhold = [&](std::byte* place) {
        VARIANT* contents = code.TopValue().GetVariantPtr();
        Variant operand = Variant::Adopt(*contents);
        contents->vt = VT_EMPTY;
        code.PopValue();
        reinterpret_cast<VARIANT*>(place)->vt = VT_EMPTY;
        return operand;
    };
    const bool moves = in.op == RegOp::MoveVariant;
    const bool monadic = in.op == RegOp::NegVariant || in.op == RegOp::NotVariant;
    Variant operand;
    const bool rightHeld = !moves && !monadic && heldOnStack(right, regvariants::kRightHeld);
    if (rightHeld) operand = unhold(right);
    Variant result = heldOnStack(left, regvariants::kLeftHeld) ? unhold(left) : take(left, leftTemporary);
    if (monadic) {
        VariantMonadicOp(result, code, in.op == RegOp::NegVariant ? KV_OPNUM_NEG : KV_OPNUM_NOT, OperandKind::Variant);
    } else if (!moves) {
        if (!rightHeld) operand = take(right, rightTemporary);
        VariantDyadicOp(result, code, static_cast<DyadicOp>(in.n), operand);
    }
    if (code.StopRequested()) return std::nullopt;
    if (IsByRef(result)) VariantDerefInPlace(result);
    if (in.op == RegOp::JumpUnlessVariant) {
        const bool truth = code.NewTempVariant(std::move(result)).GetCondition(code, true);
        code.PopValue();
        return code.StopRequested() ? std::nullopt : std::optional(truth);
    }
    if (moves || (in.x & regvariants::kIntoLocal)) {
        static const uint32_t variantOffset = LocalVariantOffset();
        VARIANT detached = result.Detach();
        return LetResult(code, target - variantOffset, reinterpret_cast<std::byte*>(&detached)) ? std::optional(true)
                                                                                                : std::nullopt;
    }
    // A temporary holds no more than a number before it is written.
    *reinterpret_cast<VARIANT*>(target) = result.Detach();
    return true;
}

} // namespace kvb
