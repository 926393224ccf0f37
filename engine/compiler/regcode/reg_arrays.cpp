// Puts the elements of arrays of numbers into register code: Boolean, Byte, Integer, Long, Single, Double, Currency and
// untyped arrays of one dimension that are locals, variables of a code module (the procedure's own or another's), or
// variables of the procedure's own instance, and those of two dimensions, but Single and untyped, that are
// locals or of a code module. An untyped element is a plain number in a Variant register, or goes to the nodes. Local
// Long arrays of one dimension have instructions of their own, in reg_builder.cpp. For Each walks any array that these
// places reach, by the loop's own routines.
#include "engine/core/regrun/reg_arrays.h"

#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/variables/var.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace kvb {
namespace {

using regarrays::Holder;

/// The `n` of an element instruction holds the array's offset, or its number in `arrays`, in 16 bits.
constexpr uint32_t kMaxArrayOperand = std::numeric_limits<uint16_t>::max();

struct NumberArray {
    Holder holder = Holder::Frame;
    KV_Macro* module = nullptr;
    uint32_t place = 0;
    RegType element = RegType::None;
    /// The type of the elements, which the array of a parameter must have.
    TypeMask elementMask;
};

RegType ElementType(TypeMask array)
{
    const TypeMask element = NormalizeTypeMask(array.Element());
    if (element == KV_BOOL) return RegType::Bool;
    if (element == KV_UINT8) return RegType::Byte;
    if (element == KV_INT16) return RegType::Integer;
    if (element == KV_INT32) return RegType::Long;
    if (element == KV_DBL) return RegType::Double;
    if (element == KV_SNG) return RegType::Single;
    if (element == KV_CUR) return RegType::Currency;
    if (element == KV_VARIANT) return RegType::Variant;
    if (element == KV_STR) return RegType::Text;
    return RegType::None;
}

/// Where the array's value lies, or nothing when the register code cannot reach it: a parameter by value, a Static
/// local.
std::optional<NumberArray> PlaceOfArray(const KV_Var& array, const KV_UserBlock& procedure, NumberArray found)
{
    if (array.GetStorageKind() == StorageKind::ByRef && array.Scope() == VarScope::Parameter &&
        array.GetSlotAccess() == SlotAccess::FramePointer) {
        found.holder = Holder::Reference;
        return found;
    }
    if (array.GetStorageKind() != StorageKind::Value) return std::nullopt;
    if (array.GetSlotAccess() == SlotAccess::FrameValue && LivesInFrame(array.Scope())) {
        found.holder = Holder::Frame;
    } else if (array.IsInstanceSlot()) {
        // The frame runs in an instance of its own module only.
        if (&array.Macro() != &procedure.Macro()) return std::nullopt;
        found.holder = Holder::Instance;
    } else if (array.GetSlotAccess() == SlotAccess::ModuleValue) {
        found.holder = Holder::Module;
        found.module = &array.Macro();
    } else {
        return std::nullopt;
    }
    return found;
}

/// Where the array's value lies, or nothing when the register code cannot reach it: a parameter by value, a Static
/// local, an array of another type or of more dimensions.
std::optional<NumberArray> NumberArrayOf(const KV_Var& array, const KV_UserBlock& procedure, int rank = 1)
{
    const TypeMask type = array.GetTypeMask();
    if (type.IsNet() || (type.GetRank() != rank && type.GetRank() != KV_UNKDIM)) return std::nullopt;
    NumberArray found{.place = array.StorageOffset(), .element = ElementType(type), .elementMask = type.Element()};
    if (found.element == RegType::None) return std::nullopt;
    return PlaceOfArray(array, procedure, found);
}

/// Whether an element that is not there may raise what the nodes raise, once the statement can no longer go to its
/// node: not in an untyped array, whose element may hold what the register code hands over for. The array of a
/// parameter must then be one of its elements, which the frame's entry checks (NoteArrayReference).
bool RaisesMisses(const NumberArray& array) { return array.element != RegType::Variant; }

/// The type that the nodes give a register's number, or nothing for one that is not a plain number.
std::optional<TypeMask> MaskOf(const RegValue& value)
{
    switch (value.type) {
    case RegType::Byte: return KV_UINT8;
    case RegType::Integer: return KV_INT16;
    case RegType::Bool: return KV_BOOL;
    case RegType::Double: return KV_DBL;
    case RegType::Long:
        if (value.constantType == VT_I2) return KV_INT16;
        if (value.constantType == VT_UI1) return KV_UINT8;
        return KV_INT32;
    default: return std::nullopt;
    }
}

} // namespace

RegValue RegBuilder::ByteDyadic(DyadicOp op, RegValue left, RegValue right)
{
    // A Byte computes as an Integer, whose register holds the same number, where the nodes' result says that it is
    // one, or a Long or a Double; arithmetic of two Bytes stays a Byte, which overflows at 256, and stays with them.
    const std::optional<TypeMask> leftType = MaskOf(left), rightType = MaskOf(right);
    if (!leftType || !rightType) return {};
    const auto widen = [](RegValue value) {
        return value.type == RegType::Byte ? RegValue{RegType::Integer, value.place} : value;
    };
    const RegValue result = Dyadic(op, widen(left), widen(right));
    if (IsComparison(op)) return result;
    return OfStaticType(result, leftType->GetDyadicResultType(unit_, op, *rightType));
}

RegValue RegBuilder::LoadNumberElement(const KV_Var& array, RegValue index, bool copied)
{
    const std::optional<NumberArray> found = NumberArrayOf(array, procedure_);
    if (found && found->element == RegType::Variant && !AllowsVariants()) return {};
    if (found && found->element == RegType::Text) return LoadTextElement(array, index);
    index = Convert(index, RegType::Long);
    if (failed_ || !found || !index || (!MayHandOver() && !RaisesMisses(*found))) return {};
    uint16_t at = 0;
    if (!ArrayOperand(found->holder, found->module, found->place, at, found->elementMask)) return {};
    // A call later in the statement may change an array that other code can see; the nodes read it after that,
    // unless they copy the number where the element stands.
    if (found->holder != Holder::Frame && (!copied || found->element == RegType::Variant)) ++moduleReads_;
    RegValue result = Temp(found->element);
    if (!result) return {};
    // A Variant that it is stored in holds a Byte.
    if (found->element == RegType::Byte) result.constantType = VT_UI1;
    const RegOp op = found->element == RegType::Byte       ? RegOp::LoadByteElement
                     : found->element == RegType::Variant  ? RegOp::LoadVariantElement
                     : found->element == RegType::Long     ? RegOp::LoadLongElement
                     : found->element == RegType::Double   ? RegOp::LoadDoubleElement
                     : found->element == RegType::Single   ? RegOp::LoadSingleElement
                     : found->element == RegType::Currency ? RegOp::LoadCurrencyElement
                                                           : RegOp::LoadShortElement;
    const uint8_t miss = ElementMiss();
    if ((miss & kRegRaisesItself) && found->holder == Holder::Reference)
        NoteArrayReference(found->place, found->elementMask);
    Emit(op, result.place, index.place, static_cast<RegPlace>(found->holder), at);
    code_->instructions.back().x = miss;
    return result;
}

RegValue RegBuilder::LoadElementInVariant(const KV_Var& holder, RegValue index)
{
    if (failed_ || !AllowsVariants() || !MayHandOver() || !index) return {};
    const RegValue variant = Variable(holder);
    index = Convert(index, RegType::Long);
    if (variant.type != RegType::Variant || !index) return {};
    // A call later in the statement could be given the local, and the nodes read the element after it.
    ++moduleReads_;
    const RegValue result = Temp(RegType::Variant);
    if (!result) return {};
    Emit(RegOp::LoadVariantElement, result.place, index.place, static_cast<RegPlace>(Holder::InVariant), variant.place);
    code_->instructions.back().x = ElementMiss();
    return result;
}

bool RegBuilder::PassElementByReference(const KV_Var& array, KV_Expr& index, RegType type, RegArgument& passed)
{
    // The elements whose reference the callee reads as a number of its parameter's type, of an array that no slot of
    // a parameter may hold as something else.
    const std::optional<NumberArray> found = NumberArrayOf(array, procedure_);
    if (failed_ || !found || found->holder == Holder::Reference || found->element != type ||
        (type != RegType::Long && type != RegType::Double && type != RegType::Integer && type != RegType::Bool))
        return false;
    uint16_t at = 0;
    if (!ArrayOperand(found->holder, found->module, found->place, at, found->elementMask)) return false;
    const RegValue number = Convert(Value(index), RegType::Long);
    static_assert(sizeof(KV_Value*) <= sizeof(int32_t));
    const RegValue address = Temp(RegType::Long);
    if (!number || !address) return false;
    Emit(RegOp::PushElementReference, address.place, number.place, static_cast<RegPlace>(found->holder), at);
    // A statement that has pushed something can no longer go to its node, which would find it on the stack; the
    // call that takes it pops it.
    ++effectsInStatement_;
    ++pushedReferences_;
    if (found->holder == Holder::Frame) NoteLocalChange(nullptr);
    passed = {{type, address.place}, 0, RegPassing::Pushed};
    return true;
}

bool RegBuilder::RecordArrayOperand(const KV_Var& array, TypeMask record, regarrays::Holder& holder, uint16_t& at)
{
    const TypeMask type = array.GetTypeMask();
    if (failed_ || type.IsNet() || (type.GetRank() != 1 && type.GetRank() != KV_UNKDIM) || type.Element() != record ||
        array.IsDialogVar())
        return false;
    const std::optional<NumberArray> found =
        PlaceOfArray(array, procedure_, {.place = array.StorageOffset(), .elementMask = record});
    if (!found) return false;
    holder = found->holder;
    return ArrayOperand(found->holder, found->module, found->place, at, record);
}

RegValue RegBuilder::RecordElementAddress(const KV_Var& array, KV_Expr& index, TypeMask record)
{
    Holder holder;
    uint16_t at = 0;
    if (!RecordArrayOperand(array, record, holder, at)) return {};
    const RegValue number = Convert(Value(index), RegType::Long);
    // An element that is not there is the node's to report, which only a statement that has shown nothing may ask.
    if (!number || !MayHandOver()) return {};
    const RegValue address = Temp(RegType::Long);
    if (!address) return {};
    Emit(RegOp::FindRecordElement, address.place, number.place, static_cast<RegPlace>(holder), at);
    code_->instructions.back().x = kRetryByNode | (clauseTest_ ? kRegAsClause : 0);
    return address;
}

bool RegBuilder::PassRecordElement(const KV_Var& array, KV_Expr& index, TypeMask record, RegArgument& passed)
{
    Holder holder;
    uint16_t at = 0;
    if (!RecordArrayOperand(array, record, holder, at)) return false;
    const RegValue number = Convert(Value(index), RegType::Long);
    const RegValue address = Temp(RegType::Long);
    if (!number || !address) return false;
    // As PassElementByReference pushes a number's element, which lends the record to the callee and locks its array.
    Emit(RegOp::PushElementReference, address.place, number.place, static_cast<RegPlace>(holder), at);
    ++effectsInStatement_;
    ++pushedReferences_;
    if (holder == Holder::Frame) NoteLocalChange(nullptr);
    passed = {{RegType::Long, address.place}, 0, RegPassing::Pushed};
    return true;
}

RegValue RegBuilder::ElementValue(RegType type, RegValue value, RegOp& store)
{
    switch (type) {
    case RegType::Bool: store = RegOp::StoreBoolElement; return Convert(value, RegType::Bool);
    case RegType::Byte:
        // True in a Byte is a conversion of its own.
        store = RegOp::StoreByteElement;
        return value.type == RegType::Bool ? RegValue{} : Convert(value, RegType::Long);
    case RegType::Integer: store = RegOp::StoreIntegerElement; return Convert(value, RegType::Long);
    case RegType::Long: store = RegOp::StoreLongElement; return Convert(value, RegType::Long);
    case RegType::Single: store = RegOp::StoreSingleElement; return RoundToSingle(value);
    case RegType::Currency: store = RegOp::StoreCurrencyElement; return Convert(value, RegType::Currency);
    // What the register holds is checked when it is stored.
    case RegType::Variant:
        store = RegOp::StoreVariantElement;
        return value.type == RegType::Char || IsTextKind(value.type) || value.type == RegType::Single ||
                       value.type == RegType::Currency
                   ? RegValue{}
                   : AsVariant(value);
    default: store = RegOp::StoreDoubleElement; return Convert(value, RegType::Double);
    }
}

namespace {
bool ConversionMayFail(RegType type, RegType element);
} // namespace

bool RegBuilder::FindsElementFirst(const KV_Var& array, RegValue index, RegValue value, RegType element)
{
    // After a call the nodes find the element before they convert the number into its type, so that an index beyond
    // the bounds is what they raise when the conversion would overflow too: the element is read first, which raises
    // what they raise for the index.
    if (MayHandOver() || !ConversionMayFail(value.type, element)) return true;
    return static_cast<bool>(LoadElement(array, index, true));
}

bool RegBuilder::StoreNumberElement(const KV_Var& array, RegValue index, RegValue value)
{
    const std::optional<NumberArray> found = NumberArrayOf(array, procedure_);
    if (failed_ || !found || !value || (found->element == RegType::Variant && !AllowsVariants())) return false;
    if (found->element == RegType::Text) return StoreTextElement(array, index, value);
    index = Convert(index, RegType::Long);
    if (!index || !FindsElementFirst(array, index, value, found->element)) return false;
    RegOp op;
    value = ElementValue(found->element, value, op);
    uint16_t at = 0;
    if (!index || !value || (!MayHandOver() && !RaisesMisses(*found)) ||
        !ArrayOperand(found->holder, found->module, found->place, at, found->elementMask))
        return false;
    const uint8_t miss = ElementMiss() & ~kRegAsClause;
    if ((miss & kRegRaisesItself) && found->holder == Holder::Reference)
        NoteArrayReference(found->place, found->elementMask);
    ++effectsInStatement_;
    Emit(op, value.place, index.place, static_cast<RegPlace>(found->holder), at);
    code_->instructions.back().x = miss;
    return true;
}

namespace {

/// An array of two dimensions, local or of a code module; nothing for any other.
std::optional<NumberArray> Array2Of(const KV_Var& array, const KV_UserBlock& procedure)
{
    const std::optional<NumberArray> found = NumberArrayOf(array, procedure, 2);
    if (!found || found->holder == Holder::Instance || found->holder == Holder::Reference) return std::nullopt;
    if (found->element == RegType::Single || found->element == RegType::Variant || found->element == RegType::Text)
        return std::nullopt;
    return found;
}

/// Whether a number of the type may fail to become an element of `element`: a fraction rounded into a whole number
/// beyond its range, or a Double beyond a Currency's.
bool ConversionMayFail(RegType type, RegType element)
{
    const bool fraction = type == RegType::Double || type == RegType::Single;
    if (element == RegType::Currency) return fraction;
    const bool whole = element == RegType::Long || element == RegType::Integer || element == RegType::Byte;
    return whole && (fraction || type == RegType::Currency);
}

/// The type of the elements in the bits of an instruction's `x` that regarrays::kKindShift names.
uint8_t KindBits(RegType element)
{
    using regarrays::ElementKind;
    const ElementKind kind = element == RegType::Bool       ? ElementKind::Bool
                             : element == RegType::Byte     ? ElementKind::Byte
                             : element == RegType::Long     ? ElementKind::Long
                             : element == RegType::Double   ? ElementKind::Double
                             : element == RegType::Currency ? ElementKind::Currency
                                                            : ElementKind::Integer;
    return static_cast<uint8_t>(static_cast<uint8_t>(kind) << regarrays::kKindShift);
}

} // namespace

RegValue RegBuilder::LoadElement2(const KV_Var& array, RegValue first, RegValue second)
{
    const std::optional<NumberArray> found = Array2Of(array, procedure_);
    first = Convert(first, RegType::Long);
    second = Convert(second, RegType::Long);
    uint16_t at = 0;
    // The arrays of two dimensions are all in `arrays`, a local with no module.
    if (failed_ || !found || !first || !second || !ArrayOperand(Holder::Module, found->module, found->place, at))
        return {};
    RegValue result = Temp(found->element);
    if (!result) return {};
    if (found->element == RegType::Byte) result.constantType = VT_UI1;
    const uint16_t load = Emit(RegOp::LoadElement2, result.place, first.place, second.place, at);
    code_->instructions.back().x = static_cast<uint8_t>(ElementMiss() | KindBits(found->element));
    // A call later in the statement may change an element of a module's array, which the nodes read after it. An
    // array of fixed bounds keeps its elements where they lie, so the element is read again after the call; any
    // other the nodes hold locked meanwhile, which a ReDim in the call would meet.
    if (found->module) {
        if (array.GetTypeMask().GetRank() > 0)
            referenceReads_.push_back({load, statement_});
        else
            ++moduleReads_;
    }
    return result;
}

bool RegBuilder::StoreElement2(const KV_Var& array, RegValue first, RegValue second, RegValue value)
{
    const std::optional<NumberArray> found = Array2Of(array, procedure_);
    if (failed_ || !found || !value) return false;
    // After a call the nodes find the element before they convert the number into its type: a Double goes into a
    // Currency element so, and another number that may fail to convert is theirs to store.
    const bool convertsThere = !MayHandOver() && ConversionMayFail(value.type, found->element);
    const bool ofDouble = convertsThere && found->element == RegType::Currency;
    if (convertsThere && !ofDouble) return false;
    first = Convert(first, RegType::Long);
    second = Convert(second, RegType::Long);
    RegOp oneDimension;
    value = ofDouble ? Convert(value, RegType::Double) : ElementValue(found->element, value, oneDimension);
    uint16_t at = 0;
    if (!first || !second || !value || !ArrayOperand(Holder::Module, found->module, found->place, at)) return false;
    const uint8_t miss = ElementMiss() & ~kRegAsClause;
    ++effectsInStatement_;
    Emit(RegOp::StoreElement2, value.place, first.place, second.place, at);
    const uint8_t kind = ofDouble ? static_cast<uint8_t>(static_cast<uint8_t>(regarrays::ElementKind::CurrencyOfDouble)
                                                         << regarrays::kKindShift)
                                  : KindBits(found->element);
    code_->instructions.back().x = static_cast<uint8_t>(miss | kind);
    return true;
}

RegValue RegBuilder::TextElementAddress(const KV_Var& array, RegValue index)
{
    const std::optional<NumberArray> found = NumberArrayOf(array, procedure_);
    index = Convert(index, RegType::Long);
    uint16_t at = 0;
    if (failed_ || !found || !AllowsTexts() || !index ||
        !ArrayOperand(found->holder, found->module, found->place, at, found->elementMask))
        return {};
    const RegValue address = Temp(RegType::Long);
    if (!address || address.place >= kTextElement) return {};
    // After something of the statement has shown, such as an earlier part of its line, a missing element is raised
    // where it is found, as the nodes raise it.
    const uint8_t miss = ElementMiss();
    if ((miss & kRegRaisesItself) && found->holder == Holder::Reference)
        NoteArrayReference(found->place, found->elementMask);
    Emit(RegOp::FindTextElement, address.place, index.place, static_cast<RegPlace>(found->holder), at);
    code_->instructions.back().x = miss;
    return address;
}

RegValue RegBuilder::JoinTexts(const KV_Var& array, RegValue delimiter)
{
    // Of an array that the frame's entry need not check: a parameter's could be a Variant's.
    const std::optional<NumberArray> found = NumberArrayOf(array, procedure_);
    uint16_t at = 0;
    if (failed_ || !found || found->element != RegType::Text || found->holder == Holder::Reference || !AllowsTexts() ||
        !ArrayOperand(found->holder, found->module, found->place, at, found->elementMask))
        return {};
    if (delimiter && (delimiter = AsText(delimiter)).type != RegType::Text) return {};
    const RegValue joined = Temp(RegType::Long);
    if (!joined || joined.place >= kTextElement) return {};
    // What is held on the value stack is the nodes' to find no more: the statement can no longer go to them.
    ++effectsInStatement_;
    Emit(RegOp::JoinArray, joined.place, delimiter ? delimiter.place : kNoLength, static_cast<RegPlace>(found->holder),
         at);
    heldTexts_.push_back(joined.place);
    return {RegType::HandedText, joined.place};
}

RegValue RegBuilder::LoadTextElement(const KV_Var& array, RegValue index)
{
    const RegValue address = TextElementAddress(array, index);
    if (!address) return {};
    // Read where it lies when the text is made: a call later in the statement could change it, or let go of the
    // array, which even a local one is when the call is given it.
    ++moduleReads_;
    ++aliasReads_;
    return {RegType::Text, static_cast<RegPlace>(kTextElement | address.place)};
}

bool RegBuilder::StoreTextElement(const KV_Var& array, RegValue index, RegValue value)
{
    // After something has shown, only a text that cannot fail as it is joined: the nodes would raise a Format's
    // error before they look for the element.
    if (!MayHandOver() && value.type != RegType::Text) return false;
    const RegValue address = TextElementAddress(array, index);
    uint16_t join;
    if (!address || !JoinOf(value, join)) return false;
    // What the nodes would refuse in a piece they refuse before the element changes; the statement has shown
    // nothing yet, for the element's search could hand it over.
    const bool retries = MayHandOver();
    ++effectsInStatement_;
    Emit(RegOp::StoreElementText, address.place, join);
    if (retries) MarkRetry();
    return true;
}

RegValue RegBuilder::ArrayBound(const KV_Var& array, bool upper)
{
    // The bounds are asked of the array's value as the nodes ask them, whatever its elements and dimensions.
    const TypeMask type = array.GetTypeMask();
    if (!type.IsArray() || type.IsNet()) return {};
    const std::optional<NumberArray> found =
        PlaceOfArray(array, procedure_, {.place = array.StorageOffset(), .elementMask = type.Element()});
    uint16_t at = 0;
    if (failed_ || !found || !ArrayOperand(found->holder, found->module, found->place, at, found->elementMask))
        return {};
    if (found->holder != Holder::Frame) ++moduleReads_;
    const RegValue result = Temp(RegType::Long);
    if (!result) return {};
    Emit(RegOp::ArrayBound, result.place, upper, static_cast<RegPlace>(found->holder), at);
    return result;
}

bool RegBuilder::PassArray(KV_Expr& argument, const KV_Var& parameter, RegArgument& passed)
{
    const KV_Var* variable = argument.GetVar(false);
    if (!variable || variable->IsDialogVar()) return false;
    const TypeMask type = variable->GetTypeMask(), wanted = parameter.GetTypeMask();
    if (!type.IsArray() || type.IsNet() || wanted.IsNet() || type.Element() != wanted.Element() ||
        variable->StorageOffset() > kMaxFramePlace)
        return false;
    const auto offset = static_cast<RegPlace>(variable->StorageOffset());
    const std::optional<NumberArray> found = PlaceOfArray(*variable, procedure_, {.place = offset});
    if (!found) return false;
    switch (found->holder) {
    case Holder::Frame: passed = {{RegType::Long, offset}, 0, RegPassing::Frame}; return true;
    case Holder::Reference: passed = {{RegType::Long, offset}, 0, RegPassing::Forward}; return true;
    default:
        if (!InOwnModule(*variable)) return false;
        passed = {{RegType::Long, offset}, 0, RegPassing::Module};
        return true;
    }
}

namespace {

/// Where an array variable that is not one of .NET lies, for an instruction that hands its value to the nodes'
/// routines.
std::optional<NumberArray> ArrayVariablePlace(const KV_Var& array, const KV_UserBlock& procedure)
{
    const TypeMask type = array.GetTypeMask();
    if (!type.IsArray() || type.IsNet() || array.IsDialogVar()) return std::nullopt;
    return PlaceOfArray(array, procedure, {.place = array.StorageOffset(), .elementMask = type.Element()});
}

} // namespace

bool RegBuilder::Redim(const KV_Var& array, RegValue lower, RegValue upper, bool preserve)
{
    const std::optional<NumberArray> found = ArrayVariablePlace(array, procedure_);
    uint16_t at = 0;
    lower = Convert(lower, RegType::Long);
    upper = Convert(upper, RegType::Long);
    if (failed_ || !found || !lower || !upper ||
        !ArrayOperand(found->holder, found->module, found->place, at, found->elementMask))
        return false;
    ++effectsInStatement_;
    NoteLocalChange(&array);
    Emit(RegOp::Redim, lower.place, upper.place, static_cast<RegPlace>(found->holder), at);
    if (preserve) code_->instructions.back().x = regarrays::kPreserves;
    return true;
}

bool RegBuilder::AssignArray(const KV_Var& target, const KV_Var& source)
{
    const std::optional<NumberArray> to = ArrayVariablePlace(target, procedure_);
    const std::optional<NumberArray> from = ArrayVariablePlace(source, procedure_);
    uint16_t toAt = 0, fromAt = 0;
    // The nodes copy the source aside before the store, which then meets a fresh array; a store of an array into
    // itself, which would meet its own, is theirs. A parameter may be the caller's variable, or the module's.
    const auto mayBeAlias = [](const NumberArray& one, const NumberArray& other) {
        return one.holder == Holder::Reference && other.holder != Holder::Frame;
    };
    if (&target == &source || (to && from && (mayBeAlias(*to, *from) || mayBeAlias(*from, *to)))) return false;
    if (failed_ || !to || !from || to->elementMask != from->elementMask ||
        !ArrayOperand(to->holder, to->module, to->place, toAt, to->elementMask) ||
        !ArrayOperand(from->holder, from->module, from->place, fromAt, from->elementMask))
        return false;
    ++effectsInStatement_;
    NoteLocalChange(&target);
    Emit(RegOp::AssignArray, toAt, fromAt, static_cast<RegPlace>(to->holder), 0);
    code_->instructions.back().x = static_cast<uint8_t>(from->holder);
    return true;
}

bool RegBuilder::CallIntoArray(KV_UserBlock& procedure, std::span<KV_* const> arguments, TypeMask type,
                               const KV_Var& target)
{
    const std::optional<NumberArray> to = ArrayVariablePlace(target, procedure_);
    uint16_t at = 0;
    if (failed_ || !to || !type.IsArray() || type.IsNet() || to->elementMask != type.Element() ||
        !ArrayOperand(to->holder, to->module, to->place, at, to->elementMask) ||
        !Call(procedure, arguments, RegType::None, type))
        return false;
    NoteLocalChange(&target);
    Emit(RegOp::StoreArrayResult, at, 0, static_cast<RegPlace>(to->holder));
    return true;
}

bool RegBuilder::LetByNode(const KV_Var& target, KV_Expr& source)
{
    if (failed_ || !AllowsVariants() || Variable(target).type != RegType::Variant ||
        target.StorageOffset() > kMaxFramePlace)
        return false;
    std::vector<KV_*>& sources = code_->nodeSources;
    auto known = std::find(sources.begin(), sources.end(), &source);
    if (known == sources.end()) known = sources.insert(known, &source);
    if (sources.size() > kMaxInstrNumber) return false;
    ++effectsInStatement_;
    NoteLocalChange(&target);
    Emit(RegOp::LetByNode, static_cast<RegPlace>(target.StorageOffset()), 0, 0,
         static_cast<uint16_t>(known - sources.begin()));
    return true;
}

bool RegBuilder::BeginForEach(const KV_Var& counter, const KV_Var& array, uint32_t state, int pastEnd)
{
    // The loop's own routines walk an array of any elements and dimensions, as the nodes' do.
    const TypeMask type = array.GetTypeMask();
    if (type == KV_VARIANT) return BeginForEachOfUntyped(counter, array, state, pastEnd);
    if (!type.IsArray() || type.IsNet()) return false;
    const std::optional<NumberArray> found =
        PlaceOfArray(array, procedure_, {.place = array.StorageOffset(), .elementMask = type.Element()});
    if (!found || !ForEachPlaces(counter, state)) return false;
    uint16_t at = 0;
    if (!ArrayOperand(found->holder, found->module, found->place, at, found->elementMask)) return false;
    // The loop that the state held before ends here, and the array is locked until this one ends: nothing of the
    // head can go to its node after this.
    ++effectsInStatement_;
    Emit(RegOp::ForEachBegin, 0, static_cast<RegPlace>(state), static_cast<RegPlace>(found->holder), at);
    const uint16_t next =
        Emit(RegOp::ForEachNext, 0, static_cast<RegPlace>(state), static_cast<RegPlace>(counter.StorageOffset()));
    fixups_.push_back({next, pastEnd, 0});
    return true;
}

bool RegBuilder::BeginForEachOfUntyped(const KV_Var& counter, const KV_Var& local, uint32_t state, int pastEnd)
{
    // The local itself, not a copy: the loop walks the array where it lies, as the nodes' does.
    if (Variable(local).type != RegType::Variant || local.StorageOffset() > kMaxFramePlace ||
        !ForEachPlaces(counter, state) || !MayHandOver())
        return false;
    ++effectsInStatement_;
    Emit(RegOp::ForEachBeginUntyped, 0, static_cast<RegPlace>(state), static_cast<RegPlace>(local.StorageOffset()));
    const uint16_t next =
        Emit(RegOp::ForEachNext, 0, static_cast<RegPlace>(state), static_cast<RegPlace>(counter.StorageOffset()));
    fixups_.push_back({next, pastEnd, 0});
    return true;
}

bool RegBuilder::NextForEach(const KV_Var& counter, uint32_t state, int bodyStatement, int pastEnd)
{
    if (!ForEachPlaces(counter, state)) return false;
    const uint16_t next =
        Emit(RegOp::ForEachNext, 0, static_cast<RegPlace>(state), static_cast<RegPlace>(counter.StorageOffset()));
    fixups_.push_back({next, pastEnd, 0});
    JumpBackToPass(bodyStatement);
    return true;
}

bool RegBuilder::EndForEach(uint32_t state)
{
    if (state > kMaxFramePlace) return false;
    ++effectsInStatement_;
    Emit(RegOp::ForEachEnd, 0, static_cast<RegPlace>(state));
    return true;
}

bool RegBuilder::ForEachPlaces(const KV_Var& counter, uint32_t state)
{
    // The element goes into an untyped local, as the nodes' store into it does: no conversion can fail there.
    return counter.GetTypeMask() == KV_VARIANT && Variable(counter).type == RegType::Variant &&
           state <= kMaxFramePlace && counter.StorageOffset() <= kMaxFramePlace;
}

bool RegBuilder::ArrayOperand(regarrays::Holder holder, KV_Macro* module, uint32_t place, uint16_t& at,
                              TypeMask element)
{
    if (holder != Holder::Module && holder != Holder::Reference) {
        at = static_cast<uint16_t>(place);
        return place <= kMaxArrayOperand;
    }
    // A parameter's slot is the frame's, which no array of a module shares.
    if (holder == Holder::Reference) module = nullptr;
    std::vector<RegArray>& arrays = code_->arrays;
    size_t index = 0;
    while (index < arrays.size() && (arrays[index].module != module || arrays[index].place != place)) ++index;
    if (index == arrays.size()) arrays.push_back({module, place, element});
    at = static_cast<uint16_t>(index);
    return index <= kMaxArrayOperand;
}

} // namespace kvb
