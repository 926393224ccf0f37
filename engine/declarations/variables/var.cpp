// The ordinary variable, the values that its slot can hold, and the life of a block of slots.
#include "engine/declarations/variables/var.h"

#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/text_node.h"
#include "engine/core/boxes/boxed_values.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/array_values.h"
#include "engine/core/values/numeric_values.h"
#include "engine/core/values/object_values.h"
#include "engine/core/values/record_values.h"
#include "engine/core/values/string_values.h"
#include "engine/core/values/variant_value.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/types/type.h"

#include <cstring>

namespace kvb {

namespace {

/// The most bytes that the variables of one call or one instance may take.
constexpr uint32_t kMaxStorageSize = 0x1000000;

// Rounds up to the next multiple of `kSlotAlignment`. The mask works only while that constant is a
// power of two: with 8, an offset of 13 gives 20 & ~7 = 16, and 16 stays 16.
constexpr uint32_t AlignSlot(uint32_t offset) { return (offset + kSlotAlignment - 1) & ~(kSlotAlignment - 1); }

template <class Value>
SlotClass PlainSlot(bool needsTeardown)
{
    return {sizeof(Value), [](std::byte* slot, TypeMask) { new (slot) Value(); }, {}, needsTeardown};
}

template <class Value>
SlotClass TypedSlot(TypeMask type)
{
    return {sizeof(Value), [](std::byte* slot, TypeMask mask) { new (slot) Value(mask); }, type, true};
}

/// The data follows the value in the slot.
template <class Value>
constexpr uint32_t kDataOffsetOf = AlignSlot(sizeof(Value));

// The value is given the address of its data, which lies in the same slot, so a constructed slot
// must stay where it is. The size depends on the type, hence it is worked out here and not by the
// template alone.
template <class Value>
SlotClass SlotWithData(TypeMask type)
{
    constexpr uint32_t kDataOffset = kDataOffsetOf<Value>;
    // `kDataOffset` is a constant and so needs no capture; a lambda with a capture could not
    // become the plain function pointer that `SlotClass` stores.
    const auto construct = [](std::byte* slot, TypeMask mask) { new (slot) Value(slot + kDataOffset, mask); };
    return {kDataOffset + type.GetStorageSize(), construct, type, !type.IsBlittable()};
}

// The order of the tests matters. .NET types and arrays are recognised by the declared mask,
// before it is normalised, and whatever no test takes ends up as a Variant.
SlotClass ChooseSlotClass(TypeMask declared, Dialect dialect)
{
    if (declared.IsNet()) return TypedSlot<KV_VarBoxedValue>(declared);
    if (declared.IsArray()) return TypedSlot<KV_ArrayValue>(declared);

    const TypeMask type = NormalizeTypeMask(declared);
    if (type.IsNumber()) {
        SlotClass number{};
        VisitNumberType(TypeMaskToVarType(type), [&]<VARTYPE Type>() { number = PlainSlot<VarNumValue<Type>>(false); });
        // `PlainSlot` leaves this at VT_EMPTY. `InitVars` and `PlanFrameSlots` read it to find the
        // numbers that can be placed without a virtual call.
        number.numberType = TypeMaskToVarType(type);
        return number;
    }
    if (type.IsString()) return PlainSlot<KV_VarStrValue>(true);
    if (type.IsFixedString()) return SlotWithData<KV_VarFixedstrValue>(type);
    if (type.IsRecord()) return SlotWithData<KV_VarTypeValue>(type);
    // Must come before the two returns below, which would give these types the slots of the other
    // dialect. The value is built as KV_BOX, while the variable keeps its declared type.
    if (dialect == Dialect::Net && (type == KV_VARIANT || type == KV_OBJECT))
        return TypedSlot<KV_VarBoxedValue>(KV_BOX);
    if (type.IsObject()) return TypedSlot<KV_VarDispValue>(type);
    return PlainSlot<KV_VarVariantValue>(true);
}

} // namespace

uint32_t RecordDataOffset() { return kDataOffsetOf<KV_VarTypeValue>; }

KV_Var::KV_Var(Parsing& parsing, const KV_Text* name, VarScope scope)
    : scope_(scope), name_(name ? name->GetName() : WideText()), macro_(parsing.Macro())
{
    // The subclass's constructor has not run yet, so a virtual call made from here would reach
    // only `KV_Var`.
    parsing.AddVariable(*this);
}

void KV_Var::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"Var");
    DumpState(section);
}

void KV_Var::DumpState(DumpWriter& writer) const
{
    writer.Field(L"name", GetName());
    DumpWriter value(writer, L"value");
    // `noCreate` is true so that dumping an As New variable does not create its object.
    const_cast<KV_Var*>(this)->GetValue(macro_.Code(), true).Dump(value);
}

void KV_Var::WriteDeclaration(TextBuffer& out) const
{
    GetTypeMask().WriteArraySuffix(out.Append(GetName()));
    GetTypeMask().AppendTypeName(out.Append(L" As "));
}

void KV_Var::WriteNameWithSuffix(TextBuffer& out) const { GetTypeMask().AppendTypeSuffix(out.Append(GetName())); }

void KV_Var::PushValue(CodeUnit& code) { code.PushValue(GetValue(code)); }

bool KV_Var::GetConditionValue(CodeUnit& code) { return GetValue(code).GetCondition(code, true); }

KV_MacroVar::KV_MacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, VarScope scope)
    : KV_Var(parsing, name, scope), type_(type), slotClass_(ChooseSlotClass(type, parsing.Language()))
{
    // Parameters, temporaries and locals live in the frame; a Static does not, since its scope
    // ranks above Local. In a module with instances the access stays Computed, because the slot
    // depends on the current instance. Subclasses may change these fields in their own
    // constructors, which run later.
    if (LivesInFrame(scope))
        slotAccess_ = SlotAccess::FrameValue;
    else if (!parsing.HasInstanceKind())
        slotAccess_ = SlotAccess::ModuleValue;
    else
        instanceSlot_ = true;
    slotNumberType_ = slotClass_.numberType;
    needsTeardown_ = slotClass_.needsTeardown;
    needsInit_ = type.Is(TypeKind::NetRecord);
}

// A null `instance` asks for the default one. The result is valid only after `LayoutVars` has set
// the offset.
std::byte* KV_MacroVar::SlotIn(KV_Macroobject* instance) const
{
    // An object module's public variables are also named from outside, where they are its default instance's.
    if (!instance || &instance->Macro() != &Macro()) instance = Macro().DefaultInstance();
    return instance->RequireStorage() + StorageOffset();
}

std::byte* KV_MacroVar::GetSlot(CodeUnit& code) const
{
    // A frame variable can be reached only while a call is running, and its address belongs to
    // that call alone: a recursive call has another frame.
    if (LivesInFrame(Scope())) return code.CurrentFrame()->Storage() + StorageOffset();
    return SlotIn(Macro().HasInstanceKind() ? code.CurrentMacroobject() : nullptr);
}

// Without an evaluation scope this is the same as `GetSlot`. With one, the frame and the instance
// both come from that scope and not from the running call.
std::byte* KV_MacroVar::GetEvaluationSlot(CodeUnit& code) const
{
    const EvalScope* evaluation = code.Evaluation();
    if (!evaluation) return GetSlot(code);
    if (LivesInFrame(Scope())) return evaluation->Frame()->Storage() + StorageOffset();
    return SlotIn(evaluation->GetMacroobject());
}

KV_Value& KV_MacroVar::GetValue(CodeUnit& code, bool) { return ValueIn(GetSlot(code)); }

KV_Value& KV_MacroVar::GetValueRef(CodeUnit& code, bool) { return ValueIn(GetEvaluationSlot(code)); }

void KV_MacroVar::BindArgument(CodeUnit&, std::byte* slot, KV_Value& source) { source.CopyTo(ValueIn(slot)); }

void KV_MacroVar::InitStorage(CodeUnit& code, KV_Value& value)
{
    // The type is looked up only for a variable that needs it. When the lookup gives null, the
    // value stays as it was constructed.
    if (KV_Type* structure = NeedsInit() ? type_.GetType(code) : nullptr) StoreNewObject(code, *structure, value);
}

// The value is emptied but stays constructed, so code that runs during the release can still read
// the variable.
void KV_MacroVar::ReleaseStorage(std::byte* slot)
{
    if (IsConstructed(slot)) ValueIn(slot).ReleaseContents();
}

void KV_MacroVar::DestroyStorage(std::byte* slot)
{
    if (!IsConstructed(slot)) return;
    ValueIn(slot).~KV_Value();
    // Clearing the table's address makes `IsConstructed` false, so releasing or destroying the
    // slot again does nothing. The rest of the slot is not cleared.
    std::memset(slot, 0, sizeof(void*));
}

KV_MacroVar* NewMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, VarScope scope)
{
    return MakeNode<KV_MacroVar>(parsing, parsing, name, type, scope);
}

// Starting at 0, variables of 12 and 16 bytes get the offsets 0 and 16, and the answer is 32. The
// answer itself is not rounded up; a list that continues from it aligns its own first slot.
uint32_t LayoutVars(const VarList& variables, uint32_t start)
{
    uint32_t end = start;
    for (KV_Var* variable : variables) {
        const uint32_t offset = AlignSlot(end);
        variable->SetStorageOffset(offset);
        end = offset + variable->GetStorageSize();
        // Checked after each variable, so layout stops at the first one that passes the limit. A
        // block of exactly 16,777,216 bytes is still accepted.
        if (end > kMaxStorageSize) return Failure<uint32_t>(Error::StorageExceeded);
    }
    return end;
}

// Expects offsets from `LayoutVars`. A parameter by reference constructs nothing here, and its
// slot stays zero until an argument is bound.
void InitVars(CodeUnit& code, const VarList& variables, std::byte* storage)
{
    for (KV_Var* variable : variables) {
        std::byte* slot = storage + variable->StorageOffset();
        if (variable->SlotNumberType() == VT_I4)
            new (slot) VarNumValue<VT_I4>;
        else if (variable->SlotNumberType() == VT_R8)
            new (slot) VarNumValue<VT_R8>;
        else
            variable->ConstructStorage(code, slot);
    }
}

// The offsets are copied, so both lists must have been laid out already, and a new layout needs a
// new plan.
std::vector<FrameSlot> PlanFrameSlots(const VarList& parameters, const VarList& locals)
{
    std::vector<FrameSlot> slots;
    for (const VarList* list : {&parameters, &locals}) {
        for (KV_Var* variable : *list) {
            // Other number types, such as VT_I2, are recorded as VT_EMPTY and go through
            // `ConstructStorage`.
            const VARTYPE type = variable->SlotNumberType();
            slots.push_back(
                {variable->StorageOffset(), type == VT_I4 || type == VT_R8 ? type : VARTYPE(VT_EMPTY), variable});
        }
    }
    return slots;
}

// Has to place the same values as `InitVars`; a type that gets a shortcut in one needs it in the
// other and in the plan.
void InitFrameSlots(CodeUnit& code, std::span<const FrameSlot> slots, std::byte* storage)
{
    for (const FrameSlot& slot : slots) {
        std::byte* place = storage + slot.offset;
        if (slot.numberType == VT_I4)
            new (place) VarNumValue<VT_I4>;
        else if (slot.numberType == VT_R8)
            new (place) VarNumValue<VT_R8>;
        else
            slot.variable->ConstructStorage(code, place);
    }
}

// Runs after `InitVars`, since the cast relies on a value being in the slot already.
void ConstructVars(CodeUnit& code, const VarList& variables, std::byte* storage)
{
    for (KV_Var* variable : variables)
        if (variable->NeedsInit())
            variable->InitStorage(code, *reinterpret_cast<KV_Value*>(storage + variable->StorageOffset()));
}

void DestroyVars(const VarList& variables, std::byte* storage)
{
    // Releasing an object may run a Terminate sub that uses any of the variables, so all are emptied before one dies.
    bool any = false;
    for (int i = variables.Count() - 1; i >= 0; --i) {
        if (!variables[i]->NeedsTeardown()) continue;
        variables[i]->ReleaseStorage(storage + variables[i]->StorageOffset());
        any = true;
    }
    // When the first pass found nothing to tear down, as in a block of plain numbers, `any` skips
    // this pass altogether. The index is signed so that an empty list, which starts at -1, ends at
    // once.
    for (int i = variables.Count() - 1; any && i >= 0; --i)
        if (variables[i]->NeedsTeardown()) variables[i]->DestroyStorage(storage + variables[i]->StorageOffset());
}

} // namespace kvb
