// Puts the fields of records in arrays, and the characters of String locals, into register code.
#include "engine/compiler/nodes/op.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/regrun/reg_arrays.h"
#include "engine/core/values/value.h"
#include "engine/declarations/types/def_type.h"
#include "engine/declarations/variables/var.h"

#include <cstring>
#include <optional>

namespace kvb {
namespace {

/// Where the array lies, or nothing: a local of the frame, or a variable of a module's own.
std::optional<RegArray> RecordArrayOf(const KV_Var& array)
{
    const TypeMask type = array.GetTypeMask();
    if (type.GetRank() != 1 || !type.Element().IsRecord() || type.IsNet()) return std::nullopt;
    if (array.GetStorageKind() != StorageKind::Value) return std::nullopt;
    if (array.GetSlotAccess() == SlotAccess::FrameValue && LivesInFrame(array.Scope()))
        return RegArray{nullptr, array.StorageOffset()};
    if (array.GetSlotAccess() == SlotAccess::ModuleValue) return RegArray{&array.Macro(), array.StorageOffset()};
    return std::nullopt;
}

RegType FieldType(const KV_Elem& field)
{
    const TypeMask type = NormalizeTypeMask(field.GetTypeMask());
    if (type == KV_INT32) return RegType::Long;
    if (type == KV_DBL) return RegType::Double;
    if (type == KV_SNG) return RegType::Single;
    if (type == KV_INT16) return RegType::Integer;
    if (type == KV_UINT8) return RegType::Byte;
    if (type == KV_BOOL) return RegType::Bool;
    // A String of variable length, whose BSTR lies among the record's bytes.
    if (type == KV_STR && !field.GetTypeMask().IsNet()) return RegType::Text;
    return type == KV_CUR ? RegType::Currency : RegType::None;
}

/// A field narrower than a Long, which LoadHeldNumber widens and StoreHeldNumber checks against its range.
bool IsShort(RegType type) { return type == RegType::Integer || type == RegType::Byte || type == RegType::Bool; }

/// A field is moved as it lies, by its size: a Single as a Long's four bytes, a Currency's count as a Double's eight.
bool MovesFourBytes(RegType type) { return type == RegType::Long || type == RegType::Single; }

} // namespace

RegValue RegBuilder::SingleIndexValue(const SingleIndex& element)
{
    if (element.constant) return Constant(*element.constant);
    if (const RegValue local = Variable(*element.variable); local || aim_.module) return local;
    return LoadVariable(*element.variable);
}

bool RegBuilder::FieldPlaces(const FieldAccess& access, RegValue& index, uint16_t& array, RegType& type,
                             uint16_t& offset)
{
    if (!access.field || !access.element.array) return false;
    const std::optional<RegArray> found = RecordArrayOf(*access.element.array);
    type = FieldType(*access.field);
    if (!found || type == RegType::None || access.field->GetOffset() > kMaxInstrNumber) return false;
    offset = static_cast<uint16_t>(access.field->GetOffset());

    index = WholeIndex(SingleIndexValue(access.element));
    // Another type would be converted by rules of its own.
    if (index.type != RegType::Long) return false;

    std::vector<RegArray>& arrays = code_->arrays;
    size_t at = 0;
    while (at < arrays.size() && (arrays[at].module != found->module || arrays[at].place != found->place)) ++at;
    if (at == arrays.size()) arrays.push_back(*found);
    if (at > kMaxInstrNumber) return false;
    array = static_cast<uint16_t>(at);
    return true;
}

RegValue RegBuilder::WholeIndex(RegValue index)
{
    // An Integer or a Byte is the Long that its register holds, which is what the nodes make of it as an index.
    return index.type == RegType::Integer || index.type == RegType::Byte ? Convert(index, RegType::Long) : index;
}

RegPlace RegBuilder::FoundRecord(uint16_t array, RegValue index)
{
    // A module's array may change under a call; a local one only by statements of its own.
    if (code_->arrays[array].module || failed_) return 0;
    RegCode& code = *code_;
    const auto valid = [&](const FoundRecordCode& found) {
        return found.instruction < code.instructions.size() &&
               code.instructions[found.instruction].op == RegOp::FindRecord &&
               code.instructions[found.instruction].a == found.address && found.fixups == fixups_.size() &&
               found.sites == code.sites.size() && found.joinAt == joinAt_ && found.effects == effectsInStatement_;
    };
    for (const FoundRecordCode& found : records_)
        if (found.array == array && found.index == index.place && valid(found)) return found.address;
    if (!MayHandOver()) return 0;
    const RegValue address = Temp(RegType::Long);
    if (!address) return 0;
    const size_t at = Emit(RegOp::FindRecord, address.place, index.place, 0, array);
    code.instructions.back().x = clauseTest_ ? kRegAsClause : 0;
    records_.push_back(
        {array, index.place, address.place, at, fixups_.size(), code.sites.size(), joinAt_, effectsInStatement_});
    return address.place;
}

RegValue RegBuilder::LoadField(const FieldAccess& access)
{
    RegValue index;
    uint16_t array = 0, offset = 0;
    RegType type = RegType::None;
    if (failed_) return {};
    if (!FieldPlaces(access, index, array, type, offset)) return LoadLentField(access);
    if (IsShort(type)) return LoadShortField(array, index, type, offset);
    if (type == RegType::Text) return LoadTextField(array, index, offset);
    if (const RegPlace record = FoundRecord(array, index)) {
        const RegValue result = Temp(type);
        if (result)
            Emit(MovesFourBytes(type) ? RegOp::LoadFieldAtLong : RegOp::LoadFieldAtDouble, result.place, record,
                 offset);
        return result;
    }
    if (!MayHandOver()) return {};
    // A call later in the statement may change the field of a module's array, which the nodes read after it.
    if (code_->arrays[array].module) ++moduleReads_;
    const RegValue result = Temp(type);
    if (!result) return {};
    Emit(MovesFourBytes(type) ? RegOp::LoadFieldLong : RegOp::LoadFieldDouble, result.place, index.place, offset,
         array);
    code_->instructions.back().x = clauseTest_ ? kRegAsClause : 0;
    return result;
}

bool RegBuilder::StoreField(const FieldAccess& access, RegValue value)
{
    RegValue index;
    uint16_t array = 0, offset = 0;
    RegType type = RegType::None;
    if (!value) return false;
    if (!FieldPlaces(access, index, array, type, offset)) return StoreLentField(access, value);
    if (IsShort(type)) return StoreShortField(array, index, type, offset, value);
    if (type == RegType::Text) return StoreTextAt(TextFieldAddress(array, index, offset), value);
    value = type == RegType::Single ? RoundToSingle(value) : Convert(value, type);
    if (!value) return false;
    if (const RegPlace record = FoundRecord(array, index)) {
        ++effectsInStatement_;
        Emit(MovesFourBytes(type) ? RegOp::StoreFieldAtLong : RegOp::StoreFieldAtDouble, value.place, record, offset);
        return true;
    }
    if (!MayHandOver()) return false;
    ++effectsInStatement_;
    Emit(MovesFourBytes(type) ? RegOp::StoreFieldLong : RegOp::StoreFieldDouble, value.place, index.place, offset,
         array);
    return true;
}

RegPlace RegBuilder::LentRecord(const FieldAccess& access, RegType& type, uint16_t& offset)
{
    const KV_Var* array = access.element.array;
    if (failed_ || !access.field || !array || RecordArrayOf(*array)) return 0;
    type = FieldType(*access.field);
    if (type == RegType::None || (type == RegType::Text && !AllowsTexts()) ||
        access.field->GetOffset() > kMaxInstrNumber)
        return 0;
    offset = static_cast<uint16_t>(access.field->GetOffset());
    regarrays::Holder holder;
    uint16_t at = 0;
    if (!RecordArrayOperand(*array, array->GetTypeMask().Element(), holder, at)) return 0;
    const RegValue index = WholeIndex(SingleIndexValue(access.element));
    if (index.type != RegType::Long) return 0;
    const RegValue address = Temp(RegType::Long);
    if (!address) return 0;
    Emit(RegOp::FindRecordElement, address.place, index.place, static_cast<RegPlace>(holder), at);
    // An element that is not there is the node's to report while the statement has shown nothing, and after that
    // the nodes' access raises what they raise for it.
    code_->instructions.back().x = MayHandOver() ? kRetryByNode | (clauseTest_ ? kRegAsClause : 0) : kRegRaisesItself;
    ++moduleReads_;
    return address.place;
}

RegValue RegBuilder::LoadLentField(const FieldAccess& access)
{
    RegType type = RegType::None;
    uint16_t offset = 0;
    const RegPlace record = LentRecord(access, type, offset);
    if (record && type == RegType::Text) {
        // Read where it lies when the text is made, as a field of a module's array is.
        const RegValue address = Temp(RegType::Long);
        if (!address || address.place >= kTextElement) return {};
        Emit(RegOp::FieldTextAddress, address.place, record, 0, offset);
        ++aliasReads_;
        lentReads_.push_back({address.place, code_->sites.size(), true});
        return {RegType::Text, static_cast<RegPlace>(kTextElement | address.place)};
    }
    RegValue result = record ? Temp(type) : RegValue{};
    if (!result) return {};
    lentReads_.push_back({result.place, code_->sites.size(), false});
    if (IsShort(type)) {
        if (code_->fields.size() >= kMaxInstrNumber) return {};
        code_->fields.push_back({.offset = offset, .element = type});
        if (type == RegType::Byte) result.constantType = VT_UI1;
        Emit(RegOp::LoadHeldNumber, result.place, 0, record, static_cast<uint16_t>(code_->fields.size() - 1));
        return result;
    }
    Emit(MovesFourBytes(type) ? RegOp::LoadFieldAtLong : RegOp::LoadFieldAtDouble, result.place, record, offset);
    return result;
}

bool RegBuilder::StoreLentField(const FieldAccess& access, RegValue value)
{
    RegType type = RegType::None;
    uint16_t offset = 0;
    // Found before the number is converted, as the nodes find it.
    const RegPlace record = LentRecord(access, type, offset);
    if (!record) return false;
    if (type == RegType::Text) {
        const RegValue address = Temp(RegType::Long);
        if (!address) return false;
        Emit(RegOp::FieldTextAddress, address.place, record, 0, offset);
        return StoreTextAt(address, value);
    }
    if (IsShort(type)) {
        RegOp elementStore;
        if (!(value = ElementValue(type, value, elementStore)) || code_->fields.size() >= kMaxInstrNumber) return false;
        code_->fields.push_back({.offset = offset, .element = type});
        ++effectsInStatement_;
        Emit(RegOp::StoreHeldNumber, value.place, 0, record, static_cast<uint16_t>(code_->fields.size() - 1));
        code_->instructions.back().x = Failing();
        return true;
    }
    value = type == RegType::Single ? RoundToSingle(value) : Convert(value, type);
    if (!value) return false;
    ++effectsInStatement_;
    Emit(MovesFourBytes(type) ? RegOp::StoreFieldAtLong : RegOp::StoreFieldAtDouble, value.place, record, offset);
    return true;
}

RegPlace RegBuilder::ElementAddress(uint16_t array, RegValue index)
{
    if (!code_->arrays[array].module) return FoundRecord(array, index);
    // A module's record is found afresh by each access, since a call may have changed its array.
    if (failed_ || !MayHandOver()) return 0;
    const RegValue address = Temp(RegType::Long);
    if (!address) return 0;
    Emit(RegOp::FindRecord, address.place, index.place, 0, array);
    code_->instructions.back().x = clauseTest_ ? kRegAsClause : 0;
    return address.place;
}

RegValue RegBuilder::LoadShortField(uint16_t array, RegValue index, RegType type, uint16_t offset)
{
    // As LoadField's number read where it lies, which a call later in the statement may change in a module's array.
    const bool ofModule = code_->arrays[array].module != nullptr;
    const RegPlace record = ElementAddress(array, index);
    RegValue result = Temp(type);
    if (!record || !result || code_->fields.size() >= kMaxInstrNumber) return {};
    if (ofModule) ++moduleReads_;
    code_->fields.push_back({.offset = offset, .element = type});
    // A Variant that it is stored in holds a Byte.
    if (type == RegType::Byte) result.constantType = VT_UI1;
    Emit(RegOp::LoadHeldNumber, result.place, 0, record, static_cast<uint16_t>(code_->fields.size() - 1));
    return result;
}

bool RegBuilder::StoreShortField(uint16_t array, RegValue index, RegType type, uint16_t offset, RegValue value)
{
    // The nodes find the record before they convert the number, and raise a number beyond the field's range after.
    const RegPlace record = ElementAddress(array, index);
    RegOp elementStore;
    if (!record || !(value = ElementValue(type, value, elementStore)) || code_->fields.size() >= kMaxInstrNumber)
        return false;
    code_->fields.push_back({.offset = offset, .element = type});
    ++effectsInStatement_;
    Emit(RegOp::StoreHeldNumber, value.place, 0, record, static_cast<uint16_t>(code_->fields.size() - 1));
    code_->instructions.back().x = Failing();
    return true;
}

RegValue RegBuilder::TextFieldAddress(uint16_t array, RegValue index, uint16_t offset)
{
    const RegPlace record = ElementAddress(array, index);
    const RegValue address = record && AllowsTexts() ? Temp(RegType::Long) : RegValue{};
    if (!address || address.place >= kTextElement) return {};
    Emit(RegOp::FieldTextAddress, address.place, record, 0, offset);
    return address;
}

RegValue RegBuilder::LoadTextField(uint16_t array, RegValue index, uint16_t offset)
{
    const RegValue address = TextFieldAddress(array, index, offset);
    if (!address) return {};
    // Read where it lies when the text is made, as an element of a String array is.
    ++moduleReads_;
    ++aliasReads_;
    return {RegType::Text, static_cast<RegPlace>(kTextElement | address.place)};
}

RegValue RegBuilder::JoinedLentRead(RegValue value)
{
    const RegPlace place =
        value.type == RegType::Text ? static_cast<RegPlace>(value.place & ~kTextElement) : value.place;
    const bool text = value.type == RegType::Text && (value.place & kTextElement) && !(value.place & kConstantPlace);
    const auto read = std::ranges::find_if(
        lentReads_, [&](const LentRead& lent) { return lent.place == place && lent.text == text; });
    // One read before a call is the call's to refuse.
    if (!value || read == lentReads_.end() || read->sites != code_->sites.size()) return value;
    lentReads_.erase(read);
    --moduleReads_;
    if (!text) return value;
    --aliasReads_;
    if (!copyLentTexts_) {
        ++uncopiedLentTexts_;
        return value;
    }
    uint16_t join;
    const RegValue held = Temp(RegType::Long);
    if (!held || held.place >= kTextElement || !JoinOf(value, join)) return {};
    Emit(RegOp::HoldJoin, held.place, join);
    // What the statement has pushed keeps it from its node.
    ++effectsInStatement_;
    heldTexts_.push_back(held.place);
    return {RegType::Text, static_cast<RegPlace>(kTextElement | held.place)};
}

bool RegBuilder::LentTextsSettled()
{
    if (uncopiedLentTexts_ == 0) return true;
    wantsLentCopies_ = true;
    return false;
}

RegValue RegBuilder::TextConstant(KV_Value& constant)
{
    const std::optional<std::string_view> text = constant.PeekString();
    // The String without a text is left to the nodes, which store it and pass it on as such, where a register's
    // text would be "".
    if (!text || constant.HasNullText()) return {};
    // A longer text is read where it lies, as a String local is.
    if (text->size() > sizeof(wchar_t)) return AllowsTexts() ? TextConstantOf(*text) : RegValue{};
    wchar_t character = 0;
    if (text->size() == sizeof(wchar_t)) std::memcpy(&character, text->data(), sizeof character);
    const RegValue value = LongConstant(text->empty() ? -1 : static_cast<int32_t>(character));
    return value ? RegValue{RegType::Char, value.place} : value;
}

RegValue RegBuilder::CharOfText(const KV_Var& text, RegValue start)
{
    // A String of the frame's own, whose slot holds a String variable's value, one that a parameter points to, or
    // one of the procedure's module, read where it lies.
    const TypeMask type = text.GetTypeMask();
    if (type.IsNet() || NormalizeTypeMask(type) != KV_STR) return {};
    if (failed_ || !MayHandOver()) return {};
    // The start is converted as Mid$ converts it, an untyped one by the nodes' rules, before the text is read.
    if (start.type == RegType::Integer || start.type == RegType::Byte || start.type == RegType::Variant)
        start = Convert(start, RegType::Long);
    if (start.type != RegType::Long) return {};
    RegValue place = ReadText(text);
    if (!place) place = LoadModuleText(text);
    if (!place) return {};
    const RegValue result = Temp(RegType::Char);
    if (!result) return {};
    Emit(RegOp::CharOfText, result.place, start.place, 0, place.place);
    code_->instructions.back().x = clauseTest_ ? kRegAsClause : 0;
    return result;
}

RegValue RegBuilder::CharOfPieces(RegValue pieces)
{
    if (pieces.type != RegType::Pieces || pieces.place >= joins_.size() || !MayHandOver()) return {};
    const std::vector<RegPiece>& join = joins_[pieces.place];
    if (join.size() != 1 || join.front().form != 0) return {};
    const RegPiece& piece = join.front();
    if (piece.kind != RegPieceKind::AnsiCode && piece.kind != RegPieceKind::UnitCode) return {};
    const RegValue result = Temp(RegType::Char);
    if (!result) return {};
    Emit(RegOp::CharOfCode, result.place, piece.start, 0, piece.kind == RegPieceKind::UnitCode);
    code_->instructions.back().x = clauseTest_ ? kRegAsClause : 0;
    return result;
}

RegValue RegBuilder::CharOfCode(MonadicOp op, RegValue code)
{
    const RegValue result = Temp(RegType::Char);
    if (!result) return {};
    Emit(RegOp::CharOfCode, result.place, code.place, 0, op == KV_OPNUM_CHRW);
    code_->instructions.back().x = kRegRaisesItself;
    return result;
}

RegValue RegBuilder::CompareChars(DyadicOp op, RegValue left, RegValue right)
{
    if (!IsComparison(op) || left.type != RegType::Char || right.type != RegType::Char) return {};
    const RegValue truth = Temp(RegType::Bool);
    if (truth) Emit(RegOp::CompareChar, truth.place, left.place, right.place, static_cast<uint8_t>(op));
    return truth;
}

} // namespace kvb
