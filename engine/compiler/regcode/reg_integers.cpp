// Integer and Boolean locals in register code. Their slots hold 16 bits; a register holds the number widened to 32,
// so that comparisons, conversions and jumps are those of Longs. Integer arithmetic checks that its result stays an
// Integer, and leaves everything else to the kernels, which raise what the nodes raise.
#include "engine/compiler/regcode/reg_builder.h"

#include "engine/compiler/regcode/reg_places.h"

#include "engine/core/values/numeric_values.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/variables/var.h"

namespace kvb {
namespace {

/// An Integer, a Boolean, or an Integer or Byte constant: a pair of them computes as Integers.
bool IsShortWhole(const RegValue& value)
{
    return value.type == RegType::Integer || value.type == RegType::Bool ||
           (value.type == RegType::Long && (value.constantType == VT_I2 || value.constantType == VT_UI1));
}

} // namespace

bool TakesBooleanAsInteger(DyadicOp op, const RegValue& left, const RegValue& right)
{
    if (left.type != RegType::Bool && right.type != RegType::Bool) return false;
    if (IsComparison(op) || op == KV_OPNUM_EQV || op == KV_OPNUM_IMP) return false;
    // Two Booleans stay one in a logical operator, and a Long beside one makes it a Long.
    if (IsLogical(op)) {
        const RegValue& other = left.type == RegType::Bool ? right : left;
        return other.type != RegType::Bool && IsShortWhole(other);
    }
    return true;
}

RegType NarrowParameterType(const KV_Var& parameter)
{
    if (parameter.GetStorageKind() != StorageKind::Value || parameter.GetTypeMask().IsArray()) return RegType::None;
    switch (parameter.SlotNumberType()) {
    case VT_I2: return RegType::Integer;
    case VT_BOOL: return RegType::Bool;
    case VT_UI1: return RegType::Byte;
    default: return RegType::None;
    }
}

uint32_t NarrowNumberOffset(RegType type)
{
    static const uint32_t integerOffset = NumberOffset<VT_I2>();
    static const uint32_t boolOffset = NumberOffset<VT_BOOL>();
    static const uint32_t byteOffset = NumberOffset<VT_UI1>();
    return type == RegType::Bool ? boolOffset : type == RegType::Byte ? byteOffset : integerOffset;
}

RegValue RegBuilder::Narrowed(RegValue value, RegType type)
{
    if (!value) return {};
    // Any number is True or False, which the call writes as the Boolean's own -1 or 0.
    if (type == RegType::Bool) return Convert(value, RegType::Bool);
    if (value.type == type || (type == RegType::Integer && IsShortWhole(value) && value.type != RegType::Bool))
        return {type, value.place};
    if (value.type == RegType::Byte) return {type, value.place};
    // A number beyond the parameter's type raises the overflow at the call, as binding it does in the nodes.
    const RegValue whole = Convert(value, RegType::Long);
    const RegValue narrow = Temp(type);
    if (!whole || !narrow) return {};
    const bool raises = !MayHandOver();
    Emit(RegOp::ToInteger, narrow.place, whole.place, 0, type == RegType::Byte ? kByteRange : 0);
    if (raises) code_->instructions.back().x = kRegRaisesItself;
    return narrow;
}

RegValue RegBuilder::ShortPlace(const KV_Var& variable)
{
    static const uint32_t integerOffset = NumberOffset<VT_I2>();
    static const uint32_t boolOffset = NumberOffset<VT_BOOL>();
    if (const RegValue place = LocalNumberPlace(variable, VT_I2, RegType::Integer, integerOffset)) return place;
    return LocalNumberPlace(variable, VT_BOOL, RegType::Bool, boolOffset);
}

RegValue RegBuilder::LoadShort(RegValue place)
{
    const RegValue value = Temp(place.type);
    if (value) Emit(RegOp::LoadShort, value.place, place.place);
    return value;
}

RegValue RegBuilder::BytePlace(const KV_Var& variable)
{
    static const uint32_t byteOffset = NumberOffset<VT_UI1>();
    if (&variable == procedure_.GetResultVar()) return {};
    return LocalNumberPlace(variable, VT_UI1, RegType::Byte, byteOffset);
}

RegValue RegBuilder::LoadByte(RegValue place)
{
    RegValue value = Temp(RegType::Byte);
    if (!value) return {};
    // A Variant that it is stored in holds a Byte.
    value.constantType = VT_UI1;
    Emit(RegOp::LoadByte, value.place, place.place);
    return value;
}

bool RegBuilder::StoreByte(RegValue place, RegValue value)
{
    // True in a Byte is a conversion of its own, also when a Variant holds it.
    if (!value || value.type == RegType::Bool || value.type == RegType::Variant) return false;
    // Converted before the store shows, so that a conversion may still leave the statement to its node.
    value = Convert(ShortValueToStore(RegType::Byte, value), RegType::Long);
    if (!value) return false;
    ++effectsInStatement_;
    Emit(RegOp::StoreByte, place.place, value.place);
    return true;
}

RegValue RegBuilder::ShortValueToStore(RegType type, RegValue value)
{
    if (type == RegType::Bool) return Convert(value, RegType::Bool);
    // An untyped number goes as a Long, by the nodes' conversion where it is no plain number.
    if (value.type == RegType::Double || value.type == RegType::Single || value.type == RegType::Currency ||
        value.type == RegType::Variant)
        value = Convert(value, RegType::Long);
    if (!value || value.type == RegType::Variant || value.type == RegType::Char || IsTextKind(value.type)) return {};
    return value;
}

bool RegBuilder::StoreShort(RegValue place, RegValue value)
{
    if (!value) return false;
    // Converted while the statement may still hand itself over, as an untyped value must be.
    value = ShortValueToStore(place.type, value);
    ++effectsInStatement_;
    if (value) Emit(place.type == RegType::Bool ? RegOp::StoreBool : RegOp::StoreInteger, place.place, value.place);
    return static_cast<bool>(value);
}

RegValue RegBuilder::IntegerDyadic(DyadicOp op, RegValue left, RegValue right)
{
    // A shift keeps the type of the number shifted, whose bits an Integer has fewer of: the nodes' to do.
    if ((op == KV_OPNUM_SHL || op == KV_OPNUM_SHR) && IsShortWhole(left)) return {};
    // Beside a Long or a Double, an Integer is widened first, as the nodes' types say.
    if (!IsShortWhole(left) || !IsShortWhole(right)) {
        const RegType wider =
            left.type == RegType::Double || right.type == RegType::Double ? RegType::Double : RegType::Long;
        return Dyadic(op, Convert(left, wider), Convert(right, wider));
    }
    const auto whole = [](RegValue value) { return RegValue{RegType::Long, value.place}; };
    if (IsComparison(op)) return Dyadic(op, whole(left), whole(right));
    switch (op) {
    case KV_OPNUM_DIV:
    case KV_OPNUM_POW:
        if (left.type == RegType::Bool || right.type == RegType::Bool) return {};
        return Dyadic(op, Convert(whole(left), RegType::Double), Convert(whole(right), RegType::Double));
    case KV_OPNUM_ADD:
    case KV_OPNUM_SUB:
    case KV_OPNUM_MUL:
    case KV_OPNUM_IDV:
    case KV_OPNUM_MOD:
    case KV_OPNUM_AND:
    case KV_OPNUM_OR:
    case KV_OPNUM_XOR: {
        const RegValue result = Temp(RegType::Integer);
        if (result) Emit(RegOp::IntegerOp, result.place, left.place, right.place, static_cast<uint16_t>(op));
        return result;
    }
    default: return {};
    }
}

} // namespace kvb
