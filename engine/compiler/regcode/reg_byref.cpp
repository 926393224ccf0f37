// Register code for Long, Double, Integer and Boolean parameters by reference: reading and storing them through their
// slots, and passing arguments to them as the nodes bind them, the caller's own variable by its address and anything
// else as a copy.
#include "engine/core/regrun/reg_byref.h"

#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/arithmetic/number_conversion.h"
#include "engine/core/values/array_values.h"
#include "engine/core/values/string_values.h"
#include "engine/declarations/procedures/user_block.h"

#include <algorithm>
#include <typeinfo>

namespace kvb {
namespace {

RegType RegTypeOfReferenced(VARTYPE type)
{
    switch (type) {
    case VT_I4: return RegType::Long;
    case VT_R8: return RegType::Double;
    case VT_I2: return RegType::Integer;
    case VT_BOOL: return RegType::Bool;
    default: return RegType::None;
    }
}

VARTYPE VarTypeOfReferenced(RegType type)
{
    switch (type) {
    case RegType::Text: return VT_BSTR;
    case RegType::Double: return VT_R8;
    case RegType::Integer: return VT_I2;
    case RegType::Bool: return VT_BOOL;
    default: return VT_I4;
    }
}

/// Integers and Booleans are read widened, as their locals are.
RegOp LoadOfReferenced(RegType type)
{
    switch (type) {
    case RegType::Long: return RegOp::LoadRefLong;
    case RegType::Double: return RegOp::LoadRefDouble;
    default: return RegOp::LoadRefShort;
    }
}

/// Also of a field through the address of its record (reg_records.cpp).
bool IsReferenceLoad(RegOp op)
{
    return op == RegOp::LoadRefLong || op == RegOp::LoadRefDouble || op == RegOp::LoadRefShort ||
           op == RegOp::LoadFieldAtLong || op == RegOp::LoadFieldAtDouble || op == RegOp::LoadHeldNumber ||
           op == RegOp::LoadModuleLong || op == RegOp::LoadModuleDouble || op == RegOp::LoadElement2;
}

} // namespace

RegType ReferencedParameterType(const KV_Var& parameter)
{
    const TypeMask type = parameter.GetTypeMask();
    if (NormalizeTypeMask(type) == KV_STR) return type.IsNet() ? RegType::None : RegType::Text;
    return RegTypeOfReferenced(NumberTypeOf(NormalizeTypeMask(type)));
}

bool ReferencesFit(const RegCode& code, std::byte* storage)
{
    const bool numbersFit =
        std::all_of(code.references.begin(), code.references.end(), [&](const RegReference& reference) {
            KV_Value& value = *ReferenceInSlot(storage + reference.slot);
            // Only a String variable's value is read and written as the Text registers do; a Variant, an element or
            // a copy that the nodes have made is something else.
            if (reference.type == VT_BSTR) return typeid(value) == typeid(KV_VarStrValue);
            // An array of a parameter must be an array variable of its elements, whose elements are then numbers that
            // are there or not, and not a Variant that holds an array, whose elements the nodes read as they are.
            if (reference.type & VT_ARRAY) {
                const auto* array = dynamic_cast<const KV_ArrayValue*>(&value);
                return array && TypeMaskToVarType(NormalizeTypeMask(array->Array().ElementMask())) ==
                                    (reference.type & ~VT_ARRAY);
            }
            return value.NumberType() == reference.type;
        });
    return numbersFit && std::all_of(code.recordReferences.begin(), code.recordReferences.end(),
                                     [&](const RegRecordReference& reference) {
                                         KV_Value& value = *ReferenceInSlot(storage + reference.slot);
                                         // A Variant that holds a record is not one; a temporary record the nodes
                                         // pass on as such, where a call from registers would pass its address.
                                         return value.GetTypeMask() == reference.type && !value.IsTempRecord() &&
                                                value.GetDataPtr();
                                     });
}

namespace {

/// The number type of a parameter by reference of the procedure being built that the code can read: Long, Double,
/// Integer or Boolean.
RegType ReferenceType(const KV_Var& variable)
{
    if (variable.Scope() != VarScope::Parameter || variable.GetStorageKind() != StorageKind::ByRef ||
        variable.GetSlotAccess() != SlotAccess::FramePointer || variable.StorageOffset() > kMaxFramePlace)
        return RegType::None;
    return RegTypeOfReferenced(NumberTypeOf(NormalizeTypeMask(variable.GetTypeMask())));
}

} // namespace

bool IsTextReference(const KV_Var& variable)
{
    return IsStringByReference(variable) && variable.GetSlotAccess() == SlotAccess::FramePointer &&
           variable.StorageOffset() < kTextElement;
}

void RegBuilder::NoteReference(const KV_Var& parameter, RegType type)
{
    const RegReference reference{static_cast<RegPlace>(parameter.StorageOffset()), VarTypeOfReferenced(type)};
    std::vector<RegReference>& references = code_->references;
    const bool known = std::any_of(references.begin(), references.end(),
                                   [&](const RegReference& other) { return other.slot == reference.slot; });
    if (!known) references.push_back(reference);
}

void RegBuilder::NoteArrayReference(uint32_t slot, TypeMask element)
{
    const RegReference reference{static_cast<RegPlace>(slot),
                                 static_cast<VARTYPE>(VT_ARRAY | TypeMaskToVarType(NormalizeTypeMask(element)))};
    std::vector<RegReference>& references = code_->references;
    const bool known = std::any_of(references.begin(), references.end(),
                                   [&](const RegReference& other) { return other.slot == reference.slot; });
    if (!known) references.push_back(reference);
}

RegValue RegBuilder::LoadReference(const KV_Var& parameter)
{
    const RegType type = ReferenceType(parameter);
    if (type == RegType::None) return {};
    const RegValue value = Temp(type);
    if (!value) return {};
    NoteReference(parameter, type);
    referenceReads_.push_back(
        {Emit(LoadOfReferenced(type), value.place, static_cast<RegPlace>(parameter.StorageOffset())), statement_});
    return value;
}

bool RegBuilder::StoreReference(const KV_Var& target, RegValue value)
{
    const RegType type = ReferenceType(target);
    if (type == RegType::None || !value) return false;
    ++effectsInStatement_;
    RegOp store;
    switch (type) {
    case RegType::Long: store = RegOp::StoreRefLong; break;
    case RegType::Double: store = RegOp::StoreRefDouble; break;
    case RegType::Bool: store = RegOp::StoreRefBool; break;
    default:
        // As into an Integer local: a whole number is checked against the Integer's range when it is stored.
        store = RegOp::StoreRefInteger;
        if (value.type == RegType::Double || value.type == RegType::Single || value.type == RegType::Currency)
            value = Convert(value, RegType::Long);
        if (!value || !value.IsWhole()) return false;
        break;
    }
    if (store != RegOp::StoreRefInteger) value = Convert(value, type);
    if (!value) return false;
    NoteReference(target, type);
    Emit(store, value.place, static_cast<RegPlace>(target.StorageOffset()));
    return true;
}

namespace {

/// Whether an instruction reads or writes the register at `place`, by any of its three places.
bool Touches(const RegInstr& instruction, RegPlace place)
{
    return instruction.a == place || instruction.b == place || instruction.c == place;
}

} // namespace

void RegBuilder::ReloadReferences()
{
    RegCode& code = *code_;
    const size_t call = code.instructions.size() - 1;
    std::erase_if(referenceReads_,
                  [&](const ReferenceRead& read) { return read.statement != statement_ || read.instruction >= call; });
    for (ReferenceRead& read : referenceReads_) {
        const RegInstr load = code.instructions[read.instruction];
        // A load that a store has aimed at its variable instead has been used up as well.
        if (!IsReferenceLoad(load.op) || load.a < code.tempBase) continue;
        // A register that an instruction has taken, or that the call or one before it has passed, has been used up
        // where the nodes use it; it is never read again.
        bool used = false;
        for (size_t at = read.instruction + 1; at <= call && !used; ++at) {
            const RegInstr& instruction = code.instructions[at];
            used = Touches(instruction, load.a);
            if (!used && (instruction.op == RegOp::Call || instruction.op == RegOp::CallByReference ||
                          instruction.op == RegOp::CallOnInstance)) {
                const RegSite& site = code.sites[instruction.n];
                const auto first = code.arguments.begin() + site.firstArgument;
                used = std::any_of(first, first + site.argumentCount, [&](const RegArgument& argument) {
                    return argument.passing == RegPassing::Copy && argument.value.place == load.a;
                });
            }
        }
        if (used) continue;
        // The load made now is the one that a later call of the statement looks past: it fills the register again
        // rather than using it.
        read.instruction = Emit(load.op, load.a, load.b, load.c, load.n);
        // After the call, what fails can no longer go to the statement's node; an element that is not there raises.
        code.instructions.back().x = load.op == RegOp::LoadElement2
                                         ? static_cast<uint8_t>((load.x & ~kRegAsClause) | kRegRaisesItself)
                                         : load.x & ~kRetryByNode;
    }
}

bool RegBuilder::ElementsStayAt() const
{
    const RegCode& code = *code_;
    const auto changed = [&](RegPlace place) {
        return !(place & kConstantPlace) && place < code.tempBase &&
               std::any_of(localChanges_.begin(), localChanges_.end(),
                           [&](const ChangedPlaces& change) { return place >= change.from && place < change.to; });
    };
    return std::none_of(referenceReads_.begin(), referenceReads_.end(), [&](const ReferenceRead& read) {
        const RegInstr& load = code.instructions[read.instruction];
        return read.statement == statement_ && load.op == RegOp::LoadElement2 && (changed(load.b) || changed(load.c));
    });
}

void RegBuilder::PopPushedReferences()
{
    if (pushedReferences_ > 0)
        Emit(RegOp::PopValues, 0, 0, 0, static_cast<uint16_t>(std::exchange(pushedReferences_, 0)));
}

bool RegBuilder::PassTextByReference(KV_Expr& argument, RegArgument& passed)
{
    // Only a String variable of the frame's own, or one that a parameter points to, is passed by its address; the
    // nodes bind anything else their own way. A text read before the call in the statement must not see what the
    // callee makes of it.
    const KV_Var* variable = argument.GetVar(false);
    if (!variable || variable->GetStorageKind() == StorageKind::Constant || textReadStatement_ == statement_ ||
        !AllowsTexts())
        return false;
    if (IsTextReference(*variable)) {
        NoteReference(*variable, RegType::Text);
        passed = {{RegType::Text, static_cast<RegPlace>(variable->StorageOffset())}, 0, RegPassing::Forward};
        return true;
    }
    const RegValue local = TextLocal(*variable);
    if (!local) return false;
    passed = {local, 0, RegPassing::Frame};
    return true;
}

bool RegBuilder::PassByReference(KV_Expr& argument, RegType type, RegArgument& passed)
{
    if (type == RegType::Text) return PassTextByReference(argument, passed);
    if (const KV_Var* variable = argument.GetVar(false);
        variable && variable->GetStorageKind() != StorageKind::Constant) {
        // The nodes bind the parameter to the variable's own value, which is of the parameter's type, or the wrappers
        // would have made a copy.
        const uint32_t offset = variable->StorageOffset();
        if (ReferenceType(*variable) == type) {
            NoteReference(*variable, type);
            passed = {{type, static_cast<RegPlace>(offset)}, 0, RegPassing::Forward};
            return true;
        }
        if (RegTypeOfReferenced(variable->SlotNumberType()) != type) return false;
        if (variable->GetSlotAccess() == SlotAccess::FrameValue && LivesInFrame(variable->Scope()) &&
            variable->GetStorageKind() == StorageKind::Value && offset <= kMaxFramePlace) {
            // An Integer or Boolean read before the call in the statement is a copy, which must not miss what the
            // callee makes of the variable, as the nodes' read would not.
            if ((type == RegType::Integer || type == RegType::Bool) && shortReadStatement_ == statement_) return false;
            passed = {{type, static_cast<RegPlace>(offset)}, 0, RegPassing::Frame};
            return true;
        }
        // A variable of the module, whose value holds a number of the parameter's type too.
        if (!InOwnModule(*variable) || offset > kMaxFramePlace) return false;
        passed = {{type, static_cast<RegPlace>(offset)}, 0, RegPassing::Module};
        return true;
    }
    // An element of an array of numbers is bound to the reference that the nodes push; a field is left to them, and
    // a wrapper that names a variable makes a copy of it.
    if (argument.EmitRegReference(*this, type, passed)) return true;
    copied_ = nullptr;
    const RegValue value = type == RegType::Integer ? IntegerCopy(Value(argument)) : Convert(Value(argument), type);
    if (!value || (argument.GetRefKind() == RefKind::Variable && copied_ != &argument)) return false;
    passed = {value, 0, RegPassing::Copy};
    return true;
}

RegValue RegBuilder::IntegerCopy(RegValue value)
{
    // An Integer is a Long in its register, and a whole number is checked as the copy converts it, which raises an
    // overflow; a constant is checked here.
    if (value.type == RegType::Integer || value.type == RegType::Byte) return {RegType::Integer, value.place};
    if (value.type == RegType::Bool || value.type == RegType::Single) return {};
    const RegValue whole = Convert(value, RegType::Long);
    if (!whole) return {};
    if (IsConstant(whole.place))
        return kvb::FitsInteger<int16_t>(ConstantLong(whole.place)) ? RegValue{RegType::Integer, whole.place}
                                                                    : RegValue{};
    const RegValue copy = Temp(RegType::Integer);
    if (!copy) return {};
    const bool raises = !MayHandOver();
    Emit(RegOp::ToInteger, copy.place, whole.place);
    if (raises) code_->instructions.back().x = kRegRaisesItself;
    return copy;
}

RegValue RegBuilder::CopyArgument(const KV_Expr& wrapper, KV_Expr& inner, TypeMask type)
{
    const RegType wanted = RegTypeOfReferenced(NumberTypeOf(NormalizeTypeMask(type)));
    const RegValue value = Value(inner);
    // A Variant would be converted where it lies.
    if (wanted == RegType::None || !value || value.type == RegType::Variant || value.type == RegType::Char) return {};
    RegValue copy = wanted == RegType::Integer ? IntegerCopy(value) : Convert(value, wanted);
    // The nodes copy a variable where the argument stands, before a later argument's call can change it; its own
    // place would be read only when the call places its arguments.
    if (copy && !(copy.place & kConstantPlace) && copy.place < code_->tempBase) {
        if (copy.type != RegType::Long && copy.type != RegType::Double && copy.type != RegType::Currency) return {};
        const RegValue held = Temp(copy.type);
        if (!held) return {};
        Emit(copy.type == RegType::Long     ? RegOp::MoveLong
             : copy.type == RegType::Double ? RegOp::MoveDouble
                                            : RegOp::MoveCurrency,
             held.place, copy.place);
        copy = held;
    }
    // So is a parameter by reference, whose number a later call of the statement must not load again.
    if (!copy) return {};
    std::erase_if(referenceReads_, [&](const ReferenceRead& read) {
        return read.statement == statement_ && code_->instructions[read.instruction].a == copy.place;
    });
    copied_ = &wrapper;
    return copy;
}

} // namespace kvb
