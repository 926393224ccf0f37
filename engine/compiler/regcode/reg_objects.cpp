// Register code for the members of class instances held in typed object variables, and for the Long, Double, Integer,
// Boolean and String variables of a procedure's own module or instance.
#include "engine/core/regrun/reg_objects.h"

#include "base/scope.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/nodes/instances.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/regcode/reg_places.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/numeric_values.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/variables/var.h"
#include "engine/interop/module_objects/macro_dispatch.h"

#include <algorithm>
#include <vector>

namespace kvb {
namespace {

/// The instance's storage is addressed by 16-bit offsets too.
constexpr uint32_t kMaxModuleOffset = 0xFFF8;

/// Whether the variable's value lies in the frame itself (a local array or variable), where only the frame's own code
/// reaches it.
bool IsFrameValue(const KV_Var& variable)
{
    return LivesInFrame(variable.Scope()) && variable.GetStorageKind() == StorageKind::Value &&
           variable.GetSlotAccess() == SlotAccess::FrameValue;
}

/// Whether code of `callee` may run where the code unit keeps the state of `caller`'s.
bool RunsBySameRules(const KV_Macro& callee, const KV_Macro& caller)
{
    return callee.Language() == caller.Language() &&
           callee.settings.compareText.value_or(false) == caller.settings.compareText.value_or(false);
}

} // namespace

bool RegBuilder::AimAtInstance(const KV_Var* object, const KV_Macro* module)
{
    aim_ = {};
    if (!object || !module || !object->GetTypeMask().IsObject()) return false;
    RegObjectSlot slot;
    if (LivesInFrame(object->Scope()) && object->GetStorageKind() == StorageKind::Value) {
        slot = RegObjectSlot::Frame;
    } else if (object->GetSlotAccess() == SlotAccess::FramePointer) {
        slot = RegObjectSlot::Reference;
    } else if (&object->Macro() == &procedure_.Macro() && object->GetStorageKind() == StorageKind::Value &&
               (object->GetSlotAccess() == SlotAccess::ModuleValue || object->IsInstanceSlot() ||
                object->AutoCreate())) {
        slot = RegObjectSlot::Module;
    } else {
        return false;
    }
    if (object->StorageOffset() > kMaxFramePlace) return false;
    aim_ = {module, static_cast<RegPlace>(object->StorageOffset()), slot};
    return true;
}

bool RegBuilder::AimAtWith(const KV_Macro* module)
{
    // The block holds its object on the frame's own stack, where no call can take it away.
    aim_ = module ? Aim{module, 0, RegObjectSlot::With} : Aim{};
    return module != nullptr;
}

bool RegBuilder::AimAtElement(const KV_Var& array, RegValue index, const KV_Macro* module)
{
    aim_ = {};
    // Only the frame's own code reaches a local array, so no call on an element can take its instance away.
    const TypeMask type = array.GetTypeMask();
    if (!module || !IsFrameValue(array) || type.IsNet() || type.GetRank() != 1 || !type.Element().IsObject())
        return false;
    index = Convert(index, RegType::Long);
    if (!index || array.StorageOffset() > kMaxFramePlace) return false;
    aim_ = {module, static_cast<RegPlace>(array.StorageOffset()), RegObjectSlot::Element, index.place};
    return true;
}

bool RegBuilder::SetObject(const KV_Var& target, KV_Expr& source)
{
    const TypeMask type = target.GetTypeMask();
    if (!IsFrameValue(target) || !type.IsObject() || type.IsArray() || source.GetTypeMask() != type) return false;
    const KV_Macro* module = ModuleOfType(unit_, type);
    if (!module || target.StorageOffset() > kMaxFramePlace) return false;
    if (!source.EmitRegAim(*this, module)) return false;
    const Aim aim = std::exchange(aim_, {});
    // The instruction hands the statement over when the element holds no instance of the module, which it may only
    // while nothing of the statement shows: the element's index must not have called.
    if (aim.slot != RegObjectSlot::Element || !MayHandOver()) return false;
    const uint16_t site = AddSite({nullptr, RegType::None, 0, 0, 0, 0, module});
    ++effectsInStatement_;
    NoteLocalChange(&target);
    Emit(RegOp::SetObjectFromElement, static_cast<RegPlace>(target.StorageOffset()), aim.index, aim.object, site);
    code_->instructions.back().x = clauseTest_;
    return true;
}

bool RegBuilder::TookAim() { return !std::exchange(aim_, {}).module; }

RegValue RegBuilder::InstanceFoundBefore(const Aim& aim) const
{
    const RegCode& code = *code_;
    for (const FoundInstanceCode& found : instances_) {
        const bool same = found.aim.module == aim.module && found.aim.object == aim.object &&
                          found.aim.slot == aim.slot && found.aim.index == aim.index;
        const RegInstr* find =
            found.instruction < code.instructions.size() ? &code.instructions[found.instruction] : nullptr;
        const bool valid = find && (find->op == RegOp::FindInstance || find->op == RegOp::FindElementInstance) &&
                           find->a == found.instance && !ChangedSince(found) &&
                           (found.atStart || (found.fixups == fixups_.size() && found.joinAt == joinAt_));
        if (same && valid) return {RegType::Long, found.instance};
    }
    return {};
}

void RegBuilder::NoteLocalChange(const KV_Var* target)
{
    if (!target) return localChanges_.push_back({0, UINT32_MAX});
    // A value's number lies within its slot.
    if (LivesInFrame(target->Scope()))
        localChanges_.push_back({target->StorageOffset(), target->StorageOffset() + sizeof(VARIANT)});
}

bool RegBuilder::ChangedSince(const FoundInstanceCode& found) const
{
    const auto hits = [&](RegPlace place) {
        return !(place & kConstantPlace) &&
               std::any_of(localChanges_.begin() + static_cast<std::ptrdiff_t>(found.changesBefore),
                           localChanges_.end(),
                           [&](const ChangedPlaces& change) { return place >= change.from && place < change.to; });
    };
    if (found.aim.slot == RegObjectSlot::Element) return hits(found.aim.object) || hits(found.aim.index);
    return found.aim.slot == RegObjectSlot::Frame && hits(found.aim.object);
}

bool RegBuilder::StaysFound(const Aim& aim) const
{
    // Only the frame's own code changes a local, and a With block's object stays while the block runs; a variable
    // of a module or one by reference may lose its object to any call. An element stays while its index does: a
    // local's or a constant, not a temporary.
    if (aim.slot == RegObjectSlot::Frame || aim.slot == RegObjectSlot::With) return true;
    return aim.slot == RegObjectSlot::Element && (aim.index < code_->tempBase || (aim.index & kConstantPlace));
}

void RegBuilder::NoteLateAim(const Aim& aim)
{
    const auto same = [&](const Aim& other) {
        return other.module == aim.module && other.object == aim.object && other.slot == aim.slot &&
               other.index == aim.index;
    };
    if (StaysFound(aim) && std::none_of(lateAims_.begin(), lateAims_.end(), same)) lateAims_.push_back(aim);
}

bool RegBuilder::FindAtStart(const std::vector<Aim>& aims)
{
    for (const Aim& aim : aims) {
        const uint16_t site = AddSite({nullptr, RegType::None, 0, 0, 0, 0, aim.module});
        if (!FindInstanceFor(aim, site) || instances_.empty()) return false;
        instances_.back().atStart = true;
    }
    return true;
}

RegValue RegBuilder::FindInstanceFor(const Aim& aim, uint16_t site)
{
    const RegValue instance = Temp(RegType::Long);
    if (!instance) return {};
    code_->sites[site].instance = instance.place;
    const size_t at =
        aim.slot == RegObjectSlot::Element
            ? Emit(RegOp::FindElementInstance, instance.place, aim.index, aim.object, site)
            : Emit(RegOp::FindInstance, instance.place, aim.object, static_cast<RegPlace>(aim.slot), site);
    code_->instructions.back().x = clauseTest_;
    if (StaysFound(aim))
        instances_.push_back({aim, instance.place, at, fixups_.size(), joinAt_, localChanges_.size(), false});
    return instance;
}

bool RegBuilder::LetProperty(KV_UserBlock& setter, std::span<KV_* const> indexes, KV_Expr& value)
{
    // The nodes compute the value before the indexes, which here come first: only plain ones keep the order.
    for (KV_* index : indexes) {
        KV_Expr* plain = static_cast<KV_Expr*>(index);
        if (!plain || (!plain->GetConstValue() && !plain->GetVar(true))) return false;
    }
    if (aim_.module) return static_cast<bool>(MethodCall(setter, indexes, &value, RegType::None));
    // A Property Let of a module, or of the running instance, as any call with the value as its last argument.
    std::vector<KV_*> arguments(indexes.begin(), indexes.end());
    arguments.push_back(&value);
    return static_cast<bool>(Call(setter, arguments, RegType::None));
}

RegValue RegBuilder::MethodCall(KV_UserBlock& procedure, std::span<KV_* const> arguments, KV_Expr* assigned,
                                RegType result)
{
    const Aim aim = std::exchange(aim_, {});
    // The instance is looked for before anything of the statement shows, so that the nodes may do it all when it
    // is not there; and a variable read earlier in the statement would be read after the call by the nodes.
    // A second call on an instance found already in the statement finds it there, whatever the statement has done.
    const RegValue earlier = InstanceFoundBefore(aim);
    if (&procedure.Macro() != aim.module || !procedure.Body() || moduleReads_ > 0 || aliasReads_ > 0 ||
        !LentTextsSettled())
        return {};
    if (!earlier && !MayHandOver()) {
        NoteLateAim(aim);
        return {};
    }
    const VarList& parameters = procedure.Parameters();
    const size_t count = arguments.size() + (assigned ? 1 : 0);
    if (static_cast<int>(count) != parameters.Count()) return {};
    if (procedure.HasResult() != (result != RegType::None)) return {};

    const uint16_t siteIndex = AddSite({&procedure, result, 0, 0, earlier.place, 0, aim.module});
    if (!earlier && !FindInstanceFor(aim, siteIndex)) return {};

    const ScopeExit restorePushed([this, outer = std::exchange(pushedReferences_, 0)] { pushedReferences_ = outer; });
    std::vector<RegArgument> placed;
    bool byReference = false, targeted = true;
    for (size_t i = 0; i < count; ++i) {
        const KV_Var& parameter = *parameters[static_cast<int>(i)];
        KV_Expr* argument = i < arguments.size() ? static_cast<KV_Expr*>(arguments[i]) : assigned;
        if (!argument || parameter.GetArgKind() != ArgKind::Required) return {};
        // Bound as a call of a module's procedure binds it: the caller's own variable by its address, else a copy.
        if (parameter.GetStorageKind() == StorageKind::ByRef && argument != assigned) {
            const RegType type = ReferencedParameterType(parameter);
            if (type == RegType::None || !PassByReference(*argument, type, placed.emplace_back())) return {};
            // A reference is bound in the parameter's slot; a copy, as the nodes would make it.
            if (placed.back().passing != RegPassing::Copy && !placed.back().BindsAt(parameter.StorageOffset()))
                return {};
            byReference = true;
            continue;
        }
        const RegType type = RegTypeOfSlot(NumberTypeOf(NormalizeTypeMask(parameter.GetTypeMask())));
        if (type == RegType::None || parameter.GetStorageKind() != StorageKind::Value) return {};
        const RegValue value = Convert(Value(*argument), type);
        if (!value) return {};
        // The slot holds a number of the parameter's type, which a light call places the argument in.
        const uint32_t slot = parameter.StorageOffset() + RegNumberOffset(type);
        const bool fits = RegTypeOfSlot(parameter.SlotNumberType()) == type && slot <= kMaxFramePlace;
        targeted = targeted && fits;
        placed.push_back({value, static_cast<RegPlace>(fits ? slot : 0)});
    }
    // A variable that other code can reach may lose its object to a call among the arguments, and the instance
    // with it; only a local is safe from that.
    const bool heldHere = aim.slot == RegObjectSlot::Frame || aim.slot == RegObjectSlot::With;
    if (!heldHere && code_->sites.size() != siteIndex + 1u) return {};
    if (byReference && PlacesCurrency(placed)) return {};
    if (code_->arguments.size() + placed.size() > kMaxInstrNumber) return {};
    RegSite& site = code_->sites[siteIndex];
    site.firstArgument = static_cast<uint16_t>(code_->arguments.size());
    site.argumentCount = static_cast<uint16_t>(placed.size());
    code_->arguments.insert(code_->arguments.end(), placed.begin(), placed.end());

    const RegValue target = result == RegType::None ? RegValue{} : Temp(result);
    if (result != RegType::None && !target) return {};
    ++effectsInStatement_;
    // The address of a local must be that of its value, which a frame of bare numbers does not have.
    if (std::any_of(placed.begin(), placed.end(),
                    [](const RegArgument& argument) { return argument.passing == RegPassing::Frame; })) {
        passesLocals_ = true;
        NoteLocalChange(nullptr);
    }
    if (!ElementsStayAt()) return {};
    Emit(RegOp::CallOnInstance, target.place, 0, 0, siteIndex);
    if (RunsBySameRules(procedure.Macro(), procedure_.Macro()))
        code_->instructions.back().x =
            kRegLightCall | (targeted ? kRegPlacesArguments : 0) | (byReference ? kRegBindsReferences : 0);
    ReloadReferences();
    PopPushedReferences();
    return result == RegType::None ? RegValue{RegType::Long, 0} : target;
}

RegValue RegBuilder::FindAimedInstance(uint16_t& site)
{
    const Aim aim = std::exchange(aim_, {});
    // As for a call: the nodes do the whole statement when the instance is not there.
    const RegValue earlier = aim.module ? InstanceFoundBefore(aim) : RegValue{};
    if (!aim.module) return {};
    if (!earlier && !MayHandOver()) {
        NoteLateAim(aim);
        return {};
    }
    site = AddSite({nullptr, RegType::None, 0, 0, earlier.place, 0, aim.module});
    return earlier ? earlier : FindInstanceFor(aim, site);
}

int RegBuilder::MemberPlace(const KV_Var& variable, RegType& type) const
{
    const bool inInstance = variable.GetSlotAccess() == SlotAccess::ModuleValue || variable.IsInstanceSlot();
    if (!aim_.module || !inInstance || &variable.Macro() != aim_.module) return -1;
    if (variable.GetStorageKind() != StorageKind::Value) return -1;
    type = RegTypeOfSlot(variable.SlotNumberType());
    if (type == RegType::None) return -1;
    const uint32_t offset = variable.StorageOffset() + RegNumberOffset(type);
    return offset <= kMaxModuleOffset ? static_cast<int>(offset) : -1;
}

bool RegBuilder::IsMemberText(const KV_Var& variable) const
{
    const TypeMask type = variable.GetTypeMask();
    const bool inInstance = variable.GetSlotAccess() == SlotAccess::ModuleValue || variable.IsInstanceSlot();
    return AllowsTexts() && aim_.module && inInstance && &variable.Macro() == aim_.module && !type.IsNet() &&
           NormalizeTypeMask(type) == KV_STR && variable.GetStorageKind() == StorageKind::Value &&
           variable.StorageOffset() <= kMaxModuleOffset;
}

RegValue RegBuilder::MemberTextAddress(const KV_Var& variable, uint16_t& site)
{
    const RegValue instance = FindAimedInstance(site);
    const RegValue address = instance ? Temp(RegType::Long) : RegValue{};
    if (!address || address.place >= kTextElement) return {};
    Emit(RegOp::LoadInstanceAddress, address.place, instance.place, 0, static_cast<uint16_t>(variable.StorageOffset()));
    return {RegType::Text, static_cast<RegPlace>(kTextReference | address.place)};
}

bool RegBuilder::AimsAtMember(const KV_Var& variable) const
{
    RegType type;
    return MemberPlace(variable, type) >= 0 || IsMemberText(variable);
}

bool RegBuilder::StoreMember(const KV_Var& target, KV_Expr& source)
{
    if (IsMemberText(target)) {
        uint16_t site = 0;
        const RegValue text = MemberTextAddress(target, site);
        const RegValue value = text ? Value(source) : RegValue{};
        // As for a number, below.
        for (size_t i = site + 1u; i < code_->sites.size(); ++i)
            if (code_->sites[i].procedure) return false;
        return value && StoreText(text, value);
    }
    RegType type;
    const int offset = MemberPlace(target, type);
    uint16_t site = 0;
    const RegValue instance = offset >= 0 ? FindAimedInstance(site) : RegValue{};
    if (!instance) return false;
    RegValue value = Value(source);
    // The nodes compute the value with the instance current, which a call in it would see, and a call could let
    // go of a variable that other code can reach, and of the instance with it.
    for (size_t i = site + 1u; i < code_->sites.size(); ++i)
        if (code_->sites[i].procedure) return false;
    if (!value) return false;
    ++effectsInStatement_;
    value = Convert(value, type);
    if (!value) return false;
    Emit(type == RegType::Long ? RegOp::StoreInstanceLong : RegOp::StoreInstanceDouble, value.place, instance.place, 0,
         static_cast<uint16_t>(offset));
    return true;
}

bool RegBuilder::InOwnModule(const KV_Var& variable) const
{
    // Of this procedure's module only: its frame runs with that module's instance, or the one it was called on.
    const bool inInstance = variable.GetSlotAccess() == SlotAccess::ModuleValue || variable.IsInstanceSlot();
    return inInstance && &variable.Macro() == &procedure_.Macro() && variable.GetStorageKind() == StorageKind::Value;
}

int RegBuilder::ModulePlace(const KV_Var& variable, RegType& type) const
{
    if (!InOwnModule(variable)) return -1;
    type = RegTypeOfSlot(variable.SlotNumberType());
    if (type == RegType::None) return -1;
    const uint32_t offset = variable.StorageOffset() + RegNumberOffset(type);
    return offset <= kMaxModuleOffset ? static_cast<int>(offset) : -1;
}

RegValue RegBuilder::LoadMemberText(const KV_Var& variable)
{
    uint16_t site;
    const RegValue text = IsMemberText(variable) ? MemberTextAddress(variable, site) : RegValue{};
    if (!text) return {};
    // Read where it lies, as a parameter's String is: a call later in the statement could change it or its instance.
    ++moduleReads_;
    ++aliasReads_;
    return text;
}

RegValue RegBuilder::LoadVariable(const KV_Var& variable)
{
    if (aim_.module) {
        if (RegType type; MemberPlace(variable, type) < 0) return LoadMemberText(variable);
        // The member of the instance aimed at, read from it.
        RegType type;
        const int offset = MemberPlace(variable, type);
        uint16_t site;
        const RegValue instance = offset >= 0 ? FindAimedInstance(site) : RegValue{};
        const RegValue value = instance ? Temp(type) : RegValue{};
        if (!value) return {};
        ++moduleReads_;
        Emit(type == RegType::Long ? RegOp::LoadInstanceLong : RegOp::LoadInstanceDouble, value.place, instance.place,
             0, static_cast<uint16_t>(offset));
        return value;
    }
    if (const RegValue local = Variable(variable)) return local;
    if (const RegValue reference = LoadReference(variable)) return reference;
    if (const RegValue text = ReadText(variable)) return text;
    if (const RegValue aliased = LoadRefVariant(variable)) return aliased;
    if (const RegValue text = LoadModuleText(variable)) return text;
    RegType type;
    int offset = ModulePlace(variable, type);
    const bool isShort = offset < 0 && (offset = ModuleShortPlace(variable, type)) >= 0;
    if (offset < 0) return {};
    const RegValue value = Temp(type);
    if (!value) return {};
    if (isShort) {
        // A call that follows in the statement could change it; the nodes read it after the call.
        ++moduleReads_;
        Emit(RegOp::LoadModuleShort, value.place, 0, 0, static_cast<uint16_t>(offset));
        return value;
    }
    // The nodes read it where they use it, as they read a parameter by reference: a call that follows in the
    // statement has it read again (ReloadReferences).
    referenceReads_.push_back({Emit(type == RegType::Long ? RegOp::LoadModuleLong : RegOp::LoadModuleDouble,
                                    value.place, 0, 0, static_cast<uint16_t>(offset)),
                               statement_});
    return value;
}

RegValue RegBuilder::ModuleTextAddress(const KV_Var& variable)
{
    const TypeMask type = variable.GetTypeMask();
    if (!AllowsTexts() || !InOwnModule(variable) || type.IsNet() || NormalizeTypeMask(type) != KV_STR ||
        variable.StorageOffset() > kMaxModuleOffset)
        return {};
    const RegValue address = Temp(RegType::Long);
    if (!address || address.place >= kTextElement) return {};
    Emit(RegOp::LoadModuleAddress, address.place, 0, 0, static_cast<uint16_t>(variable.StorageOffset()));
    return {RegType::Text, static_cast<RegPlace>(kTextReference | address.place)};
}

RegValue RegBuilder::ModuleTextTarget(const KV_Var& target, RegValue value)
{
    // `g = g & a` appends in place, as the nodes do, when the first piece reads the target through an address of its
    // own: the store takes that address. Any other piece that reads the String then reads it through another, and
    // so the text is joined aside first.
    std::vector<RegPiece> pieces;
    if (PiecesOf(value, pieces) && !pieces.empty() && pieces[0].kind == RegPieceKind::Text && !pieces[0].form &&
        (pieces[0].text & kTextReference) && !IsConstant(pieces[0].text)) {
        const RegPlace address = pieces[0].text & ~kTextReference;
        // Temporaries are the statement's own, so the last instruction that makes this one is the read's.
        const auto made = std::find_if(code_->instructions.rbegin(), code_->instructions.rend(),
                                       [&](const RegInstr& instruction) { return instruction.a == address; });
        if (made != code_->instructions.rend() && made->op == RegOp::LoadModuleAddress &&
            made->n == target.StorageOffset() && InOwnModule(target))
            return {RegType::Text, pieces[0].text};
    }
    return ModuleTextAddress(target);
}

RegValue RegBuilder::LoadModuleText(const KV_Var& variable)
{
    const RegValue text = ModuleTextAddress(variable);
    if (!text) return {};
    // Read where it lies, as a member's String is: a call later in the statement could change it.
    ++moduleReads_;
    ++aliasReads_;
    return text;
}

bool RegBuilder::StoreModule(const KV_Var& target, RegValue value)
{
    if (const RegValue text = value ? ModuleTextTarget(target, value) : RegValue{}) return StoreText(text, value);
    RegType type;
    const int offset = ModulePlace(target, type);
    if (offset < 0) return StoreModuleShort(target, value);
    if (!value) return false;
    ++effectsInStatement_;
    value = Convert(value, type);
    if (!value) return false;
    Emit(type == RegType::Long ? RegOp::StoreModuleLong : RegOp::StoreModuleDouble, value.place, 0, 0,
         static_cast<uint16_t>(offset));
    return true;
}

int RegBuilder::ModuleShortPlace(const KV_Var& variable, RegType& type) const
{
    if (!InOwnModule(variable)) return -1;
    const VARTYPE slot = variable.SlotNumberType();
    if (slot != VT_I2 && slot != VT_BOOL) return -1;
    type = slot == VT_I2 ? RegType::Integer : RegType::Bool;
    static const uint32_t integerOffset = NumberOffset<VT_I2>();
    static const uint32_t boolOffset = NumberOffset<VT_BOOL>();
    const uint32_t offset = variable.StorageOffset() + (slot == VT_I2 ? integerOffset : boolOffset);
    return offset <= kMaxModuleOffset ? static_cast<int>(offset) : -1;
}

bool RegBuilder::StoreModuleShort(const KV_Var& target, RegValue value)
{
    RegType type;
    const int offset = ModuleShortPlace(target, type);
    if (offset < 0 || !value) return false;
    value = ShortValueToStore(type, value);
    if (!value) return false;
    ++effectsInStatement_;
    Emit(type == RegType::Bool ? RegOp::StoreModuleBool : RegOp::StoreModuleInteger, value.place, 0, 0,
         static_cast<uint16_t>(offset));
    return true;
}

namespace {

[[gnu::always_inline]] inline KV_Macroobject* InstanceOf(CodeUnit& code, IDispatch* object, const KV_Macro& module)
{
    if (!object) return nullptr;
    // The object is nearly always the instance's own, which is known without a call.
    const KV_Macrodisp* own = KV_Macrodisp::Recognize(object);
    KV_Macroobject* instance =
        own ? (own->AnswersIdentity(code.Owner().Identities().moduleObject) ? own->Instance() : nullptr)
            : MacroObjectFromDispatch(code, object);
    if (!instance || &instance->Macro() != &module || instance->IsDisconnected() || !instance->IsAcquired())
        return nullptr;
    return instance;
}

} // namespace

KV_Macroobject* InstanceForCall(CodeUnit& code, std::byte* slot, const KV_Macro& module)
{
    if (!slot) return nullptr;
    KV_Value& holder = *reinterpret_cast<KV_Value*>(slot);
    return InstanceOf(code, holder.IsObject() ? holder.GetDispatch() : nullptr, module);
}

KV_Macroobject* InstanceOfObject(CodeUnit& code, IDispatch* object, const KV_Macro& module)
{
    return InstanceOf(code, object, module);
}

} // namespace kvb
