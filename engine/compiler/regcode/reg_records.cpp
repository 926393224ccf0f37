// Puts into register code the number fields of records that a local or the procedure's module holds, that a parameter
// by reference points to or that a With block keeps, and the elements of their fields that are fixed arrays of
// numbers; begins and ends With blocks over them; and passes such records, and their Long and Double fields, to
// parameters by reference. A local record's bytes lie in the frame, so its fields are registers like any local's; the
// others are reached through the address of their bytes, found once in a stretch of the statement.
#include "engine/compiler/nodes/op.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/declarations/types/record_elem.h"
#include "engine/declarations/types/record_type.h"
#include "engine/declarations/variables/var.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

namespace kvb {
namespace {

/// The type of a field's numbers, or of its elements; None for any other.
RegType HeldNumberType(TypeMask type)
{
    const TypeMask element = NormalizeTypeMask(type.Element());
    if (element == KV_UINT8) return RegType::Byte;
    if (element == KV_INT16) return RegType::Integer;
    if (element == KV_BOOL) return RegType::Bool;
    if (element == KV_INT32) return RegType::Long;
    if (element == KV_DBL) return RegType::Double;
    if (element == KV_SNG) return RegType::Single;
    if (element == KV_CUR) return RegType::Currency;
    return RegType::None;
}

/// The numbers that LoadFieldAtLong and its like move as they lie: 4 bytes or 8.
bool MovesAsItLies(RegType type)
{
    return type == RegType::Long || type == RegType::Single || type == RegType::Double || type == RegType::Currency;
}

/// A plain field, or with an index one that is a fixed array of one dimension; not a dialog's field, nor one whose
/// object is made as it is read. False for anything else.
bool IsKnownField(const KV_Elem& field, bool indexed)
{
    if (typeid(field) == typeid(KV_RecElem)) return !indexed && !field.GetTypeMask().IsArray();
    return typeid(field) == typeid(KV_ArrayRecElem) && indexed && field.GetLowerBounds().size() == 1;
}

/// A plain String field of variable length, whose BSTR lies among the record's bytes.
bool IsTextField(const KV_Elem& field, bool indexed)
{
    const TypeMask type = field.GetTypeMask();
    return !indexed && typeid(field) == typeid(KV_RecElem) && !type.IsNet() && NormalizeTypeMask(type) == KV_STR;
}

/// Whether the variable holds its record's bytes in its own slot in the frame: a local or a parameter by value.
bool HoldsRecordInFrame(const KV_Var& variable)
{
    return variable.GetSlotAccess() == SlotAccess::FrameValue && LivesInFrame(variable.Scope()) &&
           variable.GetStorageKind() == StorageKind::Value;
}

bool IsRecordReference(const KV_Var& variable)
{
    return variable.Scope() == VarScope::Parameter && variable.GetStorageKind() == StorageKind::ByRef &&
           variable.GetSlotAccess() == SlotAccess::FramePointer && variable.StorageOffset() <= kMaxFramePlace;
}

void NoteRecordReference(RegCode& code, RegPlace slot, TypeMask type)
{
    if (std::none_of(code.recordReferences.begin(), code.recordReferences.end(),
                     [&](const RegRecordReference& reference) { return reference.slot == slot; }))
        code.recordReferences.push_back({slot, type});
}

/// The field, at `offset` in the chain's first record, as LoadHeldNumber and StoreHeldNumber describe it.
RegField Described(const KV_Elem& field, uint32_t offset, RegType type, bool indexed)
{
    RegField described{.offset = offset, .indexed = indexed, .element = type};
    if (indexed) {
        described.lower = field.GetLowerBounds()[0];
        described.count = static_cast<uint32_t>(field.GetUpperBounds()[0] - described.lower + 1);
    }
    return described;
}

bool FindsRecord(RegOp op)
{
    return op == RegOp::RecordOfReference || op == RegOp::RecordOfWith || op == RegOp::LoadModuleAddress;
}

/// Stands for the innermost With block among the holders whose record a statement has found: a statement lies in one
/// block, whose object it cannot change.
constexpr char kWithHolder = 0;

} // namespace

bool CopiesWithoutCode(TypeMask type)
{
    const auto* record = dynamic_cast<const KV_UserRecDefType*>(type.GetRecDefType());
    if (!record) return false;
    const std::vector<KV_Elem*> fields = record->CollectTypedElems();
    return std::all_of(fields.begin(), fields.end(), [](const KV_Elem* field) {
        if (typeid(*field) != typeid(KV_RecElem) && typeid(*field) != typeid(KV_ArrayRecElem)) return false;
        const TypeMask held = field->GetTypeMask().Element();
        if (held.IsRecord()) return !held.IsArray() && CopiesWithoutCode(held);
        if (held.IsNet() || held.IsObjectReference() || held.IsArray()) return false;
        const TypeMask plain = NormalizeTypeMask(held);
        return plain != KV_VARIANT && plain != KV_BOX && plain != KV_DEC;
    });
}

namespace {

/// Adds the parts of a record of a type that CopiesWithoutCode, whose bytes begin at `base`, in the order of its
/// fields, as the type's own copy goes through them; a record of numbers alone is one part, padding and all, as it
/// copies it.
void AddCopyParts(const KV_RecDefType& record, uint32_t base, std::vector<RegCopyPart>& parts)
{
    const auto add = [&](uint32_t offset, uint32_t size) {
        if (size > 0 && !parts.empty() && parts.back().size > 0 && parts.back().offset + parts.back().size == offset)
            parts.back().size += size;
        else
            parts.push_back({offset, size});
    };
    if (record.IsPlainCopy()) return add(base, record.GetSize());
    for (const KV_Elem* elem : record.CollectTypedElems()) {
        const auto& field = static_cast<const KV_RecElem&>(*elem);
        const TypeMask held = field.GetTypeMask().Element();
        const uint32_t offset = base + field.GetOffset();
        uint32_t count = 1;
        for (size_t dimension = 0; dimension < field.GetLowerBounds().size(); ++dimension)
            count *= static_cast<uint32_t>(field.GetUpperBounds()[dimension] - field.GetLowerBounds()[dimension] + 1);
        const uint32_t stride = field.GetSize() / count;
        const bool text = NormalizeTypeMask(held) == KV_STR && !held.IsFixedString();
        if (!held.IsRecord() && !text) {
            add(offset, field.GetSize());
            continue;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (text)
                add(offset + i * stride, 0);
            else
                AddCopyParts(*held.GetRecDefType(), offset + i * stride, parts);
        }
    }
}

} // namespace

bool RegBuilder::FindHeldRecord(KV_Expr& holder, HeldRecord& found)
{
    const TypeMask type = holder.GetTypeMask();
    if (!type.IsRecord() || type.IsArray() || type.IsNet()) return false;
    const KV_Var* variable = holder.IsWithObject() ? nullptr : holder.GetVar(true);
    if (!holder.IsWithObject() && (!variable || variable->GetTypeMask() != type || variable->IsDialogVar()))
        return false;
    if (variable && HoldsRecordInFrame(*variable)) {
        const RegValue place = Place(RegType::Long, variable->StorageOffset() + RecordDataOffset());
        found = {place.place, true};
        return static_cast<bool>(place);
    }
    const bool ofModule = variable && InOwnModule(*variable);
    if (variable && !ofModule && !IsRecordReference(*variable)) return false;

    const void* key = variable ? static_cast<const void*>(variable) : &kWithHolder;
    RegCode& code = *code_;
    for (const HeldRecordCode& held : heldRecords_) {
        if (held.holder == key && held.instruction < code.instructions.size() &&
            code.statementOf[held.instruction] == statement_ && FindsRecord(code.instructions[held.instruction].op) &&
            code.instructions[held.instruction].a == held.address && held.fixups == fixups_.size() &&
            held.joinAt == joinAt_) {
            found = {held.address, false};
            return true;
        }
    }
    const RegValue address = Temp(RegType::Long);
    if (!address) return false;
    size_t at;
    if (ofModule) {
        // In the storage of the frame's module or instance, which stays while the frame runs.
        const uint32_t place = variable->StorageOffset() + RecordDataOffset();
        if (place > std::numeric_limits<uint16_t>::max()) return false;
        at = Emit(RegOp::LoadModuleAddress, address.place, 0, 0, static_cast<uint16_t>(place));
    } else if (variable) {
        const auto slot = static_cast<RegPlace>(variable->StorageOffset());
        NoteRecordReference(code, slot, type);
        at = Emit(RegOp::RecordOfReference, address.place, slot);
    } else {
        auto known = std::find(code.recordTypes.begin(), code.recordTypes.end(), type);
        if (known == code.recordTypes.end()) known = code.recordTypes.insert(known, type);
        if (code.recordTypes.size() > kMaxInstrNumber) return false;
        at = Emit(RegOp::RecordOfWith, address.place, 0, 0, static_cast<uint16_t>(known - code.recordTypes.begin()));
        code.instructions.back().x = Failing();
    }
    heldRecords_.push_back({key, address.place, at, fixups_.size(), joinAt_});
    found = {address.place, false};
    return true;
}

RegValue RegBuilder::LoadHeldField(KV_Expr& holder, const IndexedField& held)
{
    const KV_Elem& field = *held.field;
    KV_Expr* const index = held.index;
    if (IsTextField(field, index)) return LoadHeldText(holder, held);
    const RegType type = HeldNumberType(field.GetTypeMask());
    HeldRecord record;
    if (failed_ || type == RegType::None || !IsKnownField(field, index) || !FindHeldRecord(holder, record)) return {};
    const uint32_t offset = held.within + field.GetOffset();
    if (!index && record.inFrame && type != RegType::Byte) {
        const RegValue place = Place(type, record.base + offset);
        if (!place) return {};
        if (type != RegType::Integer && type != RegType::Bool) return place;
        // A copy, which a call later in the statement that is given the record must not miss.
        shortReadStatement_ = statement_;
        return LoadShort(place);
    }
    // A local's copy must not miss what a call later in the statement that is given the record makes of it.
    if (record.inFrame) shortReadStatement_ = statement_;
    if (!index && MovesAsItLies(type) && offset <= kMaxInstrNumber) {
        const RegValue result = Temp(type);
        if (!result) return {};
        const uint16_t load =
            Emit(RegNumberSize(type) == sizeof(double) ? RegOp::LoadFieldAtDouble : RegOp::LoadFieldAtLong,
                 result.place, record.base, static_cast<RegPlace>(offset));
        NoteHeldRead(record, load);
        return result;
    }
    RegValue at;
    if (index) {
        at = Convert(Value(*index), RegType::Long);
        if (!at) return {};
        // A call later in the statement has the element read again at the index found now, which a local could
        // change by then: such an index is held aside.
        if (!record.inFrame && !IsConstant(at.place) && at.place < code_->tempBase) {
            const RegValue found = Temp(RegType::Long);
            if (!found) return {};
            Emit(RegOp::MoveLong, found.place, at.place);
            at = found;
        }
    }
    RegValue result = Temp(type);
    if (!result || code_->fields.size() >= kMaxInstrNumber) return {};
    code_->fields.push_back(Described(field, offset, type, index));
    // A Variant that it is stored in holds a Byte.
    if (type == RegType::Byte) result.constantType = VT_UI1;
    const uint16_t load = Emit(RegOp::LoadHeldNumber, result.place, at.place, record.base,
                               static_cast<uint16_t>(code_->fields.size() - 1));
    code_->instructions.back().x = static_cast<uint8_t>(Failing() | (record.inFrame ? kHeldInFrame : 0));
    NoteHeldRead(record, load);
    return result;
}

uint8_t RegBuilder::Failing() const
{
    // An index beyond the bounds, a number beyond a Byte's or an Integer's range, or a With block that is not there
    // is the node's to report while the statement has shown nothing; after that, the instruction raises it.
    return MayHandOver() ? static_cast<uint8_t>(kRetryByNode | (clauseTest_ ? kRegAsClause : 0)) : 0;
}

void RegBuilder::NoteHeldRead(const HeldRecord& record, uint16_t load)
{
    if (record.inFrame) return;
    // What a parameter, a With block or the module holds may be changed by a call later in the statement, after which
    // the nodes read it: the field is read again after the call, at the index found before it.
    referenceReads_.push_back({load, statement_});
}

bool RegBuilder::StoreHeldField(KV_Expr& holder, const IndexedField& held, RegValue value)
{
    const KV_Elem& field = *held.field;
    KV_Expr* const index = held.index;
    const RegType type = HeldNumberType(field.GetTypeMask());
    HeldRecord record;
    if (failed_ || !value || type == RegType::None || !IsKnownField(field, index) || !FindHeldRecord(holder, record))
        return false;
    const uint32_t offset = held.within + field.GetOffset();
    if (!index && record.inFrame && type != RegType::Byte) {
        const RegValue place = Place(type, record.base + offset);
        if (!place) return false;
        switch (type) {
        case RegType::Integer:
        case RegType::Bool: return StoreShort(place, value);
        case RegType::Single: return StoreSingle(place, value);
        case RegType::Currency: return StoreCurrency(place, value);
        default: break;
        }
        // The nodes' Let of an untyped result needs a variable's value, which a field has not.
        if (value.type == RegType::Variant && !MayHandOver()) return false;
        return MoveInto(place, value);
    }
    if (!index && MovesAsItLies(type) && offset <= kMaxInstrNumber) {
        value = type == RegType::Single ? RoundToSingle(value) : Convert(value, type);
        if (!value) return false;
        ++effectsInStatement_;
        Emit(RegNumberSize(type) == sizeof(double) ? RegOp::StoreFieldAtDouble : RegOp::StoreFieldAtLong, value.place,
             record.base, static_cast<RegPlace>(offset));
        return true;
    }
    RegValue at;
    if (index) {
        at = Convert(Value(*index), RegType::Long);
        if (!at) return false;
    }
    // The nodes find the element before they convert the number; a conversion that could fail is made first here,
    // which only its statement's node could still put right.
    const bool whole = type != RegType::Double && type != RegType::Single && type != RegType::Currency;
    if (index && whole && !value.IsWhole() && value.type != RegType::Byte && !MayHandOver()) return false;
    RegOp elementStore;
    value = ElementValue(type, value, elementStore);
    if (!value || code_->fields.size() >= kMaxInstrNumber) return false;
    code_->fields.push_back(Described(field, offset, type, index));
    ++effectsInStatement_;
    Emit(RegOp::StoreHeldNumber, value.place, at.place, record.base, static_cast<uint16_t>(code_->fields.size() - 1));
    code_->instructions.back().x = static_cast<uint8_t>(Failing() | (record.inFrame ? kHeldInFrame : 0));
    return true;
}

RegValue RegBuilder::HeldTextAddress(KV_Expr& holder, const IndexedField& held)
{
    HeldRecord record;
    if (failed_ || !AllowsTexts() || !FindHeldRecord(holder, record)) return {};
    const uint32_t offset = held.within + held.field->GetOffset();
    const RegValue address = Temp(RegType::Long);
    if (offset > kMaxInstrNumber || !address || address.place >= kTextElement) return {};
    Emit(RegOp::FieldTextAddress, address.place, record.base, 0, static_cast<uint16_t>(offset));
    code_->instructions.back().x = record.inFrame ? kHeldInFrame : 0;
    return address;
}

RegValue RegBuilder::LoadHeldText(KV_Expr& holder, const IndexedField& held)
{
    const RegValue address = HeldTextAddress(holder, held);
    if (!address) return {};
    // Read where it lies when the text is made, as an element of a String array is: a call later in the statement
    // could change it.
    ++moduleReads_;
    ++aliasReads_;
    return {RegType::Text, static_cast<RegPlace>(kTextElement | address.place)};
}

bool RegBuilder::IsHeldText(const IndexedField& held) { return held.field && IsTextField(*held.field, held.index); }

bool RegBuilder::StoreHeldText(KV_Expr& holder, const IndexedField& held, KV_Expr& value)
{
    // The nodes compute the value before they find the record. Finding it first changes nothing that shows while
    // the statement may still go to its node, which a With block that is not there then makes it do; and so a String
    // that a call hands back can be taken at once.
    if (MayHandOver()) {
        const RegValue address = HeldTextAddress(holder, held);
        return address && StoreTextAt(address, Value(value));
    }
    const RegValue text = Value(value);
    return text && StoreTextAt(HeldTextAddress(holder, held), text);
}

bool RegBuilder::BeginWith(KV_Expr& object)
{
    // A variable, or an element at an index that is a constant or a variable, which its operand pushes at once.
    const TypeMask type = object.GetTypeMask();
    const KV_Var* variable = object.GetVar(true);
    const auto* operand = dynamic_cast<const KV_Op*>(&object);
    const SingleIndex element = operand ? operand->GetSingleIndex() : SingleIndex{};
    if (!type.IsRecord() || type.IsNet()) return false;
    if (variable) {
        if (variable->GetTypeMask() != type || variable->IsDialogVar() ||
            (!HoldsRecordInFrame(*variable) && !InOwnModule(*variable) && !IsRecordReference(*variable)))
            return false;
    } else if (!element.array || (!element.constant && !element.variable)) {
        return false;
    }
    std::vector<KV_*>& objects = code_->withObjects;
    auto known = std::find(objects.begin(), objects.end(), &object);
    if (known == objects.end()) known = objects.insert(known, &object);
    if (objects.size() > kMaxInstrNumber) return false;
    Emit(RegOp::BeginWith, 0, 0, 0, static_cast<uint16_t>(known - objects.begin()));
    return true;
}

bool RegBuilder::EndWith()
{
    Emit(RegOp::EndWith, 0);
    return true;
}

bool RegBuilder::PassRecordByReference(KV_Expr& argument, const KV_Var& parameter, RegArgument& passed)
{
    const TypeMask type = parameter.GetTypeMask();
    const KV_Var* variable = argument.GetVar(false);
    if (const auto* operand = dynamic_cast<const KV_Op*>(&argument); operand && !variable && !type.IsNet()) {
        const ElementOf element = operand->GetElementOf();
        return element.array && argument.GetTypeMask() == type &&
               PassRecordElement(*element.array, *element.index, type, passed);
    }
    if (!variable || type.IsNet() || variable->GetTypeMask() != type || variable->IsDialogVar() ||
        variable->StorageOffset() > kMaxFramePlace)
        return false;
    const auto offset = static_cast<RegPlace>(variable->StorageOffset());
    if (HoldsRecordInFrame(*variable)) {
        // A field read before the call in the statement is a copy, which must not miss what the callee makes of it.
        if (shortReadStatement_ == statement_) return false;
        passed = {{RegType::Long, offset}, 0, RegPassing::Frame};
        return true;
    }
    if (InOwnModule(*variable)) {
        passed = {{RegType::Long, offset}, 0, RegPassing::Module};
        return true;
    }
    if (!IsRecordReference(*variable)) return false;
    NoteRecordReference(*code_, offset, type);
    passed = {{RegType::Long, offset}, 0, RegPassing::Forward};
    return true;
}

bool RegBuilder::CopyRecord(KV_Expr& target, KV_Expr& source)
{
    const TypeMask type = target.GetTypeMask();
    if (failed_ || !type.IsRecord() || type.IsArray() || type.IsNet() || source.GetTypeMask() != type ||
        !CopiesWithoutCode(type))
        return false;
    // The source first, then the target, as the nodes find them; neither may call, for a record that is not there
    // is the node's to report.
    const auto find = [&](KV_Expr& holder, HeldRecord& found) {
        const auto* operand = dynamic_cast<const KV_Op*>(&holder);
        const ElementOf element = operand ? operand->GetElementOf() : ElementOf{};
        if (!element.array) return FindHeldRecord(holder, found) && MayHandOver();
        const RegValue address = RecordElementAddress(*element.array, *element.index, type);
        found = {address.place, false};
        return static_cast<bool>(address);
    };
    HeldRecord from, to;
    if (!find(source, from) || !find(target, to)) return false;
    std::vector<RegCopyPart> parts;
    AddCopyParts(*type.GetRecDefType(), 0, parts);
    std::vector<std::vector<RegCopyPart>>& copies = code_->recordCopies;
    auto known = std::find(copies.begin(), copies.end(), parts);
    if (known == copies.end()) known = copies.insert(known, std::move(parts));
    if (copies.size() > kMaxInstrNumber) return false;
    if (const KV_Var* variable = target.GetVar(true); variable && to.inFrame) NoteLocalChange(variable);
    ++effectsInStatement_;
    Emit(RegOp::CopyRecord, to.base, from.base, 0, static_cast<uint16_t>(known - copies.begin()));
    code_->instructions.back().x =
        static_cast<uint8_t>((to.inFrame ? kRecordToFrame : 0) | (from.inFrame ? kRecordFromFrame : 0));
    return true;
}

bool RegBuilder::PassFieldByReference(KV_Expr& field, KV_Expr& holder, const IndexedField& held, RegType type,
                                      RegArgument& passed)
{
    // The nodes bind a field of the parameter's own type where it lies, and a copy of any other. The record is one
    // that LoadHeldField reaches, so that its node pushes the field at once.
    const TypeMask record = holder.GetTypeMask();
    const KV_Var* variable = holder.IsWithObject() ? nullptr : holder.GetVar(true);
    if (failed_ || (type != RegType::Long && type != RegType::Double) || held.index ||
        !IsKnownField(*held.field, false) || HeldNumberType(held.field->GetTypeMask()) != type || !record.IsRecord() ||
        record.IsArray() || record.IsNet())
        return false;
    if (!holder.IsWithObject() &&
        (!variable || variable->GetTypeMask() != record || variable->IsDialogVar() ||
         (!HoldsRecordInFrame(*variable) && !InOwnModule(*variable) && !IsRecordReference(*variable))))
        return false;
    static_assert(sizeof(KV_Value*) <= sizeof(int32_t));
    // A field of a record that the code reaches itself is pushed from its address. So is a With block's: the block
    // keeps its record, or the array that holds it locked, until its End With, which no call can pass.
    HeldRecord found;
    if (const uint32_t offset = held.within + held.field->GetOffset();
        offset <= kMaxInstrNumber && NumberTypeOf(held.field->GetTypeMask()) != VT_EMPTY &&
        FindHeldRecord(holder, found)) {
        const RegValue address = Temp(RegType::Long);
        if (!address) return false;
        Emit(RegOp::PushHeldFieldReference, address.place, found.base, static_cast<RegPlace>(offset),
             static_cast<uint16_t>(NumberTypeOf(held.field->GetTypeMask())));
        code_->instructions.back().x = found.inFrame ? kRecordFromFrame : 0;
        ++effectsInStatement_;
        ++pushedReferences_;
        // A With block's record may be a local's.
        if (holder.IsWithObject() || (variable && HoldsRecordInFrame(*variable))) NoteLocalChange(nullptr);
        passed = {{type, address.place}, 0, RegPassing::Pushed};
        return true;
    }
    std::vector<KV_*>& fields = code_->referencedFields;
    auto known = std::find(fields.begin(), fields.end(), &field);
    if (known == fields.end()) known = fields.insert(known, &field);
    const RegValue address = Temp(RegType::Long);
    if (fields.size() > kMaxInstrNumber || !address) return false;
    Emit(RegOp::PushFieldReference, address.place, 0, 0, static_cast<uint16_t>(known - fields.begin()));
    // As for an element's reference: the statement can no longer go to its node, and the call pops what it takes.
    ++effectsInStatement_;
    ++pushedReferences_;
    if (variable && HoldsRecordInFrame(*variable)) NoteLocalChange(nullptr);
    passed = {{type, address.place}, 0, RegPassing::Pushed};
    return true;
}

} // namespace kvb
