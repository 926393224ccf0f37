// The register code's builder: places, constants and temporaries, the values of expressions, calls, elements and
// stores, and the finished code with what its calls may leave out. Statements put themselves in through
// reg_statements.cpp; reg_make.cpp makes a procedure's code with it.
#include "engine/compiler/regcode/reg_builder.h"

#include "base/scope.h"

#include "engine/compiler/regcode/reg_places.h"
#include "engine/core/arithmetic/currency.h"
#include "engine/core/regrun/reg_varcalls.h"

#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/array_values.h"
#include "engine/core/values/numeric_values.h"
#include "engine/core/values/variant_value.h"
#include "engine/declarations/frames/user_body.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/variables/var.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace kvb {
namespace {

/// Where the VARIANT lies inside the value of an untyped variable.
uint32_t VariantOffset()
{
    alignas(8) std::byte room[sizeof(KV_VarVariantValue)];
    auto* value = new (room) KV_VarVariantValue();
    const auto offset = static_cast<uint32_t>(reinterpret_cast<std::byte*>(&value->Contents()) - room);
    value->~KV_VarVariantValue();
    return offset;
}

RegType RegTypeOfNumber(VARTYPE type)
{
    if (type == VT_I4) return RegType::Long;
    if (type == VT_R8) return RegType::Double;
    return RegType::None;
}

/// Emitted code stays small enough for 16-bit jump targets.
constexpr size_t kMaxInstructions = 0xFFF0;

} // namespace

RegType RegTypeOfSlot(VARTYPE type) { return type == VT_CY ? RegType::Currency : RegTypeOfNumber(type); }

uint32_t RegNumberOffset(RegType type)
{
    static const uint32_t longOffset = NumberOffset<VT_I4>();
    static const uint32_t doubleOffset = NumberOffset<VT_R8>();
    static const uint32_t currencyOffset = NumberOffset<VT_CY>();
    return type == RegType::Double ? doubleOffset : type == RegType::Currency ? currencyOffset : longOffset;
}

RegValue OfStaticType(RegValue value, TypeMask type)
{
    const TypeMask normal = NormalizeTypeMask(type);
    // Arithmetic on typed operands is typed by its operands when it runs, as the register code types it when it is
    // made; a Boolean there would be an Integer to the nodes, and a Char is a text. An Integer is not, for the nodes
    // widen an Integer that an untyped call gives back when the sum would overflow (one made of a typed Function's
    // Integer is the expression's own concern: RegValue::integerOfCall). On an untyped operand, as a minus or a Not
    // of one is typed, it gives a Variant in both forms.
    if (normal == KV_ANYNUM)
        return value.type == RegType::Long || value.type == RegType::Double || value.type == RegType::Currency ||
                       value.type == RegType::Single || value.type == RegType::Variant
                   ? value
                   : RegValue{};
    // A text that is no Variant's is a String to the nodes, whatever the declared type.
    if (normal == KV_VARIANT)
        return value.type == RegType::Variant || value.type == RegType::Pieces ? value : RegValue{};
    // A Char, one character that Chr$ or Mid$ made where it stands, joins and compares as the String it is.
    if (normal == KV_STR) return IsTextKind(value.type) || value.type == RegType::Char ? value : RegValue{};
    if (normal == KV_SNG) return value.type == RegType::Single ? value : RegValue{};
    if (normal == KV_CUR) return value.type == RegType::Currency ? value : RegValue{};
    if (normal == KV_INT16) return value.type == RegType::Integer ? value : RegValue{};
    if (normal == KV_UINT8) return value.type == RegType::Byte ? value : RegValue{};
    const RegType expected = normal == KV_INT32  ? RegType::Long
                             : normal == KV_DBL  ? RegType::Double
                             : normal == KV_BOOL ? RegType::Bool
                                                 : RegType::None;
    return value.type == expected ? value : RegValue{};
}

RegBuilder::RegBuilder(CodeUnit& unit, KV_UserBlock& procedure)
    : unit_(unit), procedure_(procedure), code_(std::make_unique<RegCode>())
{
    // Temporaries begin after the locals, at a place that suits a Double.
    code_->tempBase = (procedure.FrameSize() + 7) & ~7u;
    const size_t count = procedure.Body()->Statements().Count();
    code_->statementStart.assign(count, 0);
}

namespace {

/// The arithmetic that can raise an error.
constexpr bool MayRaise(RegOp op)
{
    switch (op) {
    case RegOp::DoubleToLong:
    case RegOp::LongOp:
    case RegOp::DoubleOp:
    case RegOp::AddLong:
    case RegOp::SubLong:
    case RegOp::MulLong:
    case RegOp::AddDouble:
    case RegOp::SubDouble:
    case RegOp::MulDouble:
    case RegOp::AddLongConstant:
    case RegOp::SubLongConstant:
    case RegOp::MulLongConstant:
    case RegOp::AddDoubleConstant:
    case RegOp::SubDoubleConstant:
    case RegOp::MulDoubleConstant:
    case RegOp::NegLong:
    case RegOp::IntegerOp:
    case RegOp::NegInteger:
    case RegOp::MathDouble:
    case RegOp::AbsLong:
    case RegOp::ToInteger:
    case RegOp::RoundCurrency: return true;
    default: return false;
    }
}

/// The step that applies a dyadic operator to two Doubles: +, - and * have their own, the rest share one.
constexpr RegOp DoubleArithmetic(DyadicOp op)
{
    return op == KV_OPNUM_ADD   ? RegOp::AddDouble
           : op == KV_OPNUM_SUB ? RegOp::SubDouble
           : op == KV_OPNUM_MUL ? RegOp::MulDouble
                                : RegOp::DoubleOp;
}

} // namespace

uint16_t RegBuilder::Emit(RegOp op, RegPlace a, RegPlace b, RegPlace c, uint16_t n)
{
    KeepOperandsInFrame(op, a, b, c, n);
    RegCode& code = *code_;
    if (code.instructions.size() >= kMaxInstructions) failed_ = outgrown_ = true;
    // The nodes may check other things first, such as an element's index: until something shows, they decide.
    const uint8_t x = MayRaise(op) && MayHandOver() ? kRetryByNode | (clauseTest_ ? kRegAsClause : 0) : 0;
    code.instructions.push_back({op, x, n, a, b, c});
    code.statementOf.push_back(static_cast<uint16_t>(statement_));
    return static_cast<uint16_t>(code.instructions.size() - 1);
}

uint16_t RegBuilder::AddSite(const RegSite& site)
{
    code_->sites.push_back(site);
    code_->sites.back().statement = static_cast<uint16_t>(statement_);
    if (code_->sites.size() > kMaxInstrNumber) failed_ = outgrown_ = true;
    return static_cast<uint16_t>(code_->sites.size() - 1);
}

RegValue RegBuilder::Place(RegType type, uint32_t offset)
{
    if (offset > kMaxFramePlace) return {};
    return {type, static_cast<RegPlace>(offset)};
}

RegValue RegBuilder::LongConstant(int32_t number)
{
    double slot = 0;
    std::memcpy(&slot, &number, sizeof number);
    const RegValue value = DoubleConstant(slot);
    return value ? RegValue{RegType::Long, value.place} : value;
}

RegValue RegBuilder::DoubleConstant(double number)
{
    std::vector<double>& constants = code_->constants;
    for (size_t i = 0; i < constants.size(); ++i)
        if (std::memcmp(&constants[i], &number, sizeof number) == 0) return {RegType::Double, ConstantPlaceOf(i)};
    if (constants.size() >= kMostConstantSlots) return {};
    constants.push_back(number);
    return {RegType::Double, ConstantPlaceOf(constants.size() - 1)};
}

RegValue RegBuilder::Constant(KV_Value& constant)
{
    // An Integer or a Byte works as a Long in typed code, and keeps its type in a Variant.
    const auto ofType = [](RegValue value, VARTYPE type) {
        if (value) value.constantType = type;
        return value;
    };
    switch (constant.NumberType()) {
    case VT_I4: return LongConstant(constant.Number<VT_I4>());
    case VT_I2: return ofType(LongConstant(constant.Number<VT_I2>()), VT_I2);
    case VT_UI1: return ofType(LongConstant(constant.Number<VT_UI1>()), VT_UI1);
    case VT_BOOL: {
        const RegValue value = LongConstant(ToVariantBool(constant.Number<VT_BOOL>() != 0));
        return value ? RegValue{RegType::Bool, value.place, VT_BOOL} : value;
    }
    case VT_R8: return DoubleConstant(constant.Number<VT_R8>());
    case VT_R4: return SingleConstant(constant.Number<VT_R4>());
    case VT_CY: return CurrencyConstant(constant.Number<VT_CY>().int64);
    default: return TextConstant(constant);
    }
}

RegValue RegBuilder::Variable(const KV_Var& variable)
{
    // Only this procedure's own frame: a Static local or a variable of the module lives elsewhere.
    if (variable.GetSlotAccess() != SlotAccess::FrameValue || !LivesInFrame(variable.Scope())) return {};
    if (variable.GetStorageKind() != StorageKind::Value) return {};
    if (const RegValue place = ShortPlace(variable)) {
        shortReadStatement_ = statement_;
        return LoadShort(place);
    }
    if (const RegValue place = BytePlace(variable)) return LoadByte(place);
    if (const RegValue place = SinglePlace(variable)) return place;
    if (const RegValue place = CurrencyPlace(variable)) return place;
    if (variable.GetTypeMask() == KV_VARIANT) {
        static const uint32_t variantOffset = VariantOffset();
        return AllowsVariants() ? Place(RegType::Variant, variable.StorageOffset() + variantOffset) : RegValue{};
    }
    static const uint32_t longOffset = NumberOffset<VT_I4>();
    static const uint32_t doubleOffset = NumberOffset<VT_R8>();
    switch (RegTypeOfNumber(variable.SlotNumberType())) {
    case RegType::Long: return Place(RegType::Long, variable.StorageOffset() + longOffset);
    case RegType::Double: return Place(RegType::Double, variable.StorageOffset() + doubleOffset);
    default: return {};
    }
}

RegValue RegBuilder::LocalNumberPlace(const KV_Var& variable, VARTYPE slotType, RegType type, uint32_t offset)
{
    if (variable.GetSlotAccess() != SlotAccess::FrameValue || !LivesInFrame(variable.Scope())) return {};
    if (variable.GetStorageKind() != StorageKind::Value || variable.SlotNumberType() != slotType) return {};
    return Place(type, variable.StorageOffset() + offset);
}

RegValue RegBuilder::Temp(RegType type)
{
    const uint32_t offset = code_->tempBase + tempTop_;
    tempTop_ += type == RegType::Variant ? sizeof(VARIANT) : 8;
    tempPeak_ = std::max(tempPeak_, tempTop_);
    return Place(type, offset);
}

RegValue RegBuilder::Convert(RegValue value, RegType type)
{
    if (!value || value.type == type) return value;
    if (value.type == RegType::Currency || type == RegType::Currency) return ConvertCurrency(value, type);
    if (value.type == RegType::Char || IsTextKind(value.type) || IsTextKind(type) || type == RegType::Single ||
        value.type == RegType::HandedText)
        return {};
    if (value.type == RegType::Single) {
        // Widened exactly to a Double first, whatever it becomes then.
        const RegValue real = Temp(RegType::Double);
        if (!real) return {};
        Emit(RegOp::SingleToDouble, real.place, value.place);
        return Convert(real, type);
    }
    // A Byte's register holds it as an Integer's would; a Variant would need its subtype.
    if (value.type == RegType::Byte) {
        if (type == RegType::Variant) return {};
        value = {RegType::Integer, value.place};
        if (type == RegType::Integer) return value;
    }
    if (type == RegType::Variant) return AsVariant(value);
    // An Integer is a Long in its register; the other way needs a check, which only a store makes.
    if (type == RegType::Integer) return {};
    if (value.type == RegType::Integer && type != RegType::Double) return {type, value.place};
    // A Variant becomes a typed number by the nodes' conversions.
    if (value.type == RegType::Variant) return FromVariant(value, type);
    if (type == RegType::Bool) {
        // As a condition: anything that is not zero is True.
        if (value.type == RegType::Long) return {RegType::Bool, value.place};
        const RegValue truth = Temp(RegType::Bool);
        const RegValue zero = DoubleConstant(0);
        if (!truth || !zero) return {};
        Emit(RegOp::CompareDouble, truth.place, value.place, zero.place, static_cast<uint8_t>(KV_OPNUM_NE));
        return truth;
    }
    if (type == RegType::Long) {
        if (value.type == RegType::Bool) return {RegType::Long, value.place};
        const RegValue whole = Temp(RegType::Long);
        if (whole) Emit(RegOp::DoubleToLong, whole.place, value.place);
        return whole;
    }
    if (value.place & kConstantPlace) return DoubleConstant(ConstantLong(value.place));
    const RegValue real = Temp(RegType::Double);
    if (real) Emit(RegOp::LongToDouble, real.place, value.place);
    return real;
}

RegValue RegBuilder::Dyadic(DyadicOp op, RegValue left, RegValue right)
{
    if (!left || !right) return {};
    if (op == KV_OPNUM_CAT || op == KV_OPNUM_LIKE || IsTextKind(left.type) || IsTextKind(right.type))
        return TextDyadic(op, left, right);
    if (left.type == RegType::Currency || right.type == RegType::Currency) return CurrencyDyadic(op, left, right);
    if (left.type == RegType::Single || right.type == RegType::Single) return SingleDyadic(op, left, right);
    if (left.type == RegType::Char || right.type == RegType::Char) return CompareChars(op, left, right);
    if (left.type == RegType::Byte || right.type == RegType::Byte) return ByteDyadic(op, left, right);
    if (left.type == RegType::Variant || right.type == RegType::Variant) return VariantDyadic(op, left, right);
    if (left.type == RegType::Integer || right.type == RegType::Integer || TakesBooleanAsInteger(op, left, right))
        return IntegerDyadic(op, left, right);
    const bool wholes = left.IsWhole() && right.IsWhole();
    const auto opByte = static_cast<uint8_t>(op);

    if (IsComparison(op)) {
        const RegValue truth = Temp(RegType::Bool);
        if (!truth) return {};
        if (wholes) {
            Emit(RegOp::CompareLong, truth.place, left.place, right.place, opByte);
        } else {
            left = Convert(left, RegType::Double);
            right = Convert(right, RegType::Double);
            if (!left || !right) return {};
            Emit(RegOp::CompareDouble, truth.place, left.place, right.place, opByte);
        }
        return truth;
    }

    // `\`, Mod, And, Or and Xor make Longs of Doubles first, rounded half to even, as the nodes make them: a power
    // of two (`v \ (2 ^ n)`) among them.
    const bool ofLongs =
        op == KV_OPNUM_IDV || op == KV_OPNUM_MOD || op == KV_OPNUM_AND || op == KV_OPNUM_OR || op == KV_OPNUM_XOR;
    if (ofLongs && !wholes && (left.type == RegType::Double || right.type == RegType::Double)) {
        left = Convert(left, RegType::Long);
        return left ? Dyadic(op, left, Convert(right, RegType::Long)) : RegValue{};
    }

    if (IsLogical(op) && op != KV_OPNUM_EQV && op != KV_OPNUM_IMP) {
        // Two Booleans stay one; a Long with either gives a Long. Doubles go through the kernels' rounding.
        if (!wholes) return {};
        const bool bothBool = left.type == RegType::Bool && right.type == RegType::Bool;
        const RegValue result = Temp(bothBool ? RegType::Bool : RegType::Long);
        if (!result) return {};
        const RegOp code = op == KV_OPNUM_AND ? RegOp::AndLong : op == KV_OPNUM_OR ? RegOp::OrLong : RegOp::XorLong;
        Emit(code, result.place, left.place, right.place);
        return result;
    }

    switch (op) {
    case KV_OPNUM_ADD:
    case KV_OPNUM_SUB:
    case KV_OPNUM_MUL:
        if (left.type == RegType::Long && right.type == RegType::Long) {
            const RegValue result = Temp(RegType::Long);
            if (!result) return {};
            const RegOp code = op == KV_OPNUM_ADD   ? RegOp::AddLong
                               : op == KV_OPNUM_SUB ? RegOp::SubLong
                                                    : RegOp::MulLong;
            Emit(code, result.place, left.place, right.place);
            return result;
        }
        [[fallthrough]];
    case KV_OPNUM_DIV:
    case KV_OPNUM_POW: {
        if (left.type == RegType::Bool || right.type == RegType::Bool) return {};
        left = Convert(left, RegType::Double);
        right = Convert(right, RegType::Double);
        const RegValue result = Temp(RegType::Double);
        if (!left || !right || !result) return {};
        Emit(DoubleArithmetic(op), result.place, left.place, right.place, opByte);
        return result;
    }
    case KV_OPNUM_SHL:
    case KV_OPNUM_SHR: {
        if (left.type != RegType::Long || right.type != RegType::Long) return {};
        const RegValue result = Temp(RegType::Long);
        if (result)
            Emit(op == KV_OPNUM_SHL ? RegOp::ShiftLeftLong : RegOp::ShiftRightLong, result.place, left.place,
                 right.place);
        return result;
    }
    case KV_OPNUM_IDV:
    case KV_OPNUM_MOD: {
        if (left.type != RegType::Long || right.type != RegType::Long) return {};
        const RegValue result = Temp(RegType::Long);
        if (result) Emit(RegOp::LongOp, result.place, left.place, right.place, opByte);
        return result;
    }
    default: return {};
    }
}

RegValue RegBuilder::Monadic(MonadicOp op, RegValue operand)
{
    if (!operand) return {};
    if (op == KV_OPNUM_LEN || op == KV_OPNUM_CSTR || IsTextFunction(op) || IsTextKind(operand.type))
        return TextMonadic(op, operand);
    // CLng and CDbl convert as a store into a Long or a Double does.
    if (op == KV_OPNUM_CLNG || op == KV_OPNUM_CDBL)
        return Convert(operand, op == KV_OPNUM_CLNG ? RegType::Long : RegType::Double);
    if (op == KV_OPNUM_CBYTE) return ToByte(operand);
    if (operand.type == RegType::Currency) {
        if (op == KV_OPNUM_CCUR) return operand;
        if (op == KV_OPNUM_INT || op == KV_OPNUM_FIX)
            return CurrencyStep(RegOp::RoundCurrency, RegType::Currency, operand, {}, static_cast<uint16_t>(op));
        return op == KV_OPNUM_NEG ? NegateCurrency(operand) : RegValue{};
    }
    if (op == KV_OPNUM_CCUR) return ConvertCurrency(operand, RegType::Currency);
    if (IsNumericFunction(op)) return NumericFunction(op, operand);
    if (operand.type == RegType::Variant) return VariantMonadic(op, operand);
    if (operand.type == RegType::Char || operand.type == RegType::Single || operand.type == RegType::Byte) return {};
    if (operand.type == RegType::Integer) {
        const RegValue result = op == KV_OPNUM_NEG || op == KV_OPNUM_NOT ? Temp(RegType::Integer) : RegValue{};
        if (result) Emit(op == KV_OPNUM_NEG ? RegOp::NegInteger : RegOp::NotLong, result.place, operand.place);
        return result;
    }
    // Minus a Boolean is an Integer to the nodes: 1 or 0.
    if (op == KV_OPNUM_NEG && operand.type == RegType::Bool) return Monadic(op, {RegType::Integer, operand.place});
    if (op == KV_OPNUM_NEG) {
        const RegValue result = Temp(operand.type);
        if (result)
            Emit(operand.type == RegType::Long ? RegOp::NegLong : RegOp::NegDouble, result.place, operand.place);
        return result;
    }
    if (op == KV_OPNUM_NOT && operand.IsWhole()) {
        const RegValue result = Temp(operand.type);
        if (result) Emit(RegOp::NotLong, result.place, operand.place);
        return result;
    }
    return {};
}

namespace {

/// The whole numbers up to this power of two are all exact in a Double.
constexpr int kExactDoubleBits = std::numeric_limits<double>::digits;

} // namespace

const double& RegBuilder::ConstantSlot(RegPlace place) const
{
    return code_->constants[(place - kConstantPlace) / sizeof(double)];
}

int32_t RegBuilder::ConstantLong(RegPlace place) const
{
    int32_t number;
    std::memcpy(&number, &ConstantSlot(place), sizeof number);
    return number;
}

int RegBuilder::MagnitudeBits(RegValue value) const
{
    if (value.wideBits) return value.wideBits;
    if (value.type == RegType::Integer) return std::numeric_limits<int16_t>::digits;
    if (value.type == RegType::Bool) return 1;
    if (value.type != RegType::Long) return 0;
    if (!IsConstant(value.place)) return std::numeric_limits<int32_t>::digits;
    const int32_t number = ConstantLong(value.place);
    return std::bit_width(Magnitude(number));
}

RegValue RegBuilder::WidenedArithmetic(DyadicOp op, RegValue left, RegValue right)
{
    const bool negation = !right;
    // Sums, differences and products alone are exact in a Double while their operands' magnitudes allow it.
    if (!negation && !IsSumDifferenceOrProduct(op)) return {};
    const int leftBits = MagnitudeBits(left);
    const int rightBits = negation ? 0 : MagnitudeBits(right);
    if (!leftBits || (!negation && !rightBits)) return {};
    const int bits = negation             ? leftBits
                     : op == KV_OPNUM_MUL ? leftBits + rightBits
                                          : std::max(leftBits, rightBits) + 1;
    if (bits > kExactDoubleBits) return {};
    left = Convert(left, RegType::Double);
    right = negation ? right : Convert(right, RegType::Double);
    RegValue result = Temp(RegType::Double);
    if (!left || (!negation && !right) || !result) return {};
    if (negation)
        Emit(RegOp::NegDouble, result.place, left.place);
    else
        Emit(DoubleArithmetic(op), result.place, left.place, right.place);
    result.wideBits = static_cast<uint8_t>(bits);
    result.untypedInNodes = true;
    return result;
}

RegValue RegBuilder::ValueToStore(const KV_Var& target, KV_Expr& source)
{
    const TypeMask type = NormalizeTypeMask(target.GetTypeMask());
    return WideValue(source, type == KV_INT32 || type == KV_INT16 || type == KV_DBL);
}

RegValue RegBuilder::WideValue(KV_Expr& expression, bool widens)
{
    if (widens) wideTarget_ = &expression;
    const RegValue value = Value(expression);
    wideTarget_ = nullptr;
    return value;
}

RegValue RegBuilder::Value(KV_Expr& expression)
{
    if (failed_) return {};
    return expression.EmitReg(*this);
}

RegValue RegBuilder::Call(KV_UserBlock& procedure, std::span<KV_* const> arguments, RegType result,
                          TypeMask arrayResult)
{
    // A String result goes only to a String that takes it at once (TakeHandedText).
    if (result == RegType::HandedText && (aim_.module || !AllowsTexts())) return {};
    if (aim_.module) return MethodCall(procedure, arguments, nullptr, result);
    // A module variable read earlier in the statement is read after the call by the nodes.
    if (moduleReads_ > 0 || aliasReads_ > 0 || !LentTextsSettled()) return {};
    // Only a procedure of a module, whose parameters are all Longs or Doubles by value, with every argument; a
    // Property Let's is its value.
    const VarList& parameters = procedure.Parameters();
    if (!procedure.Body()) return {};
    if (static_cast<int>(arguments.size()) != parameters.Count()) return {};
    if (procedure.HasResult() != (result != RegType::None || arrayResult.IsArray())) return {};
    if (result == RegType::Variant && !VariantCallsAllowed(procedure)) return {};

    HoldPendingResult();
    // The references that this call's arguments push are its own to pop, beside those of the call around it.
    const ScopeExit restorePushed([this, outer = std::exchange(pushedReferences_, 0)] { pushedReferences_ = outer; });
    std::vector<RegArgument> placed;
    bool byReference = false, byOperands = false;
    // Whether all that goes the operands' way is texts for Strings by value that cannot be refused, which a light
    // call may join and place in their slots itself.
    bool placesTexts = true;
    // The effects that the statement had shown once the first text for a String by value was computed.
    int textsAt = -1;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const KV_Var& parameter = *parameters[static_cast<int>(i)];
        if (!arguments[i] || parameter.GetArgKind() != ArgKind::Required) return {};
        if (const RegType narrow = NarrowParameterType(parameter); narrow != RegType::None) {
            // Converted before the next argument is worked out, as the nodes convert it. Such a number goes the way of
            // calls that bind references, which place each argument by its parameter, so that the plain calls' way
            // stays as short as it is.
            const uint32_t target = parameter.StorageOffset() + NarrowNumberOffset(narrow);
            if (target > kMaxFramePlace) return {};
            const RegValue value = Narrowed(Value(*static_cast<KV_Expr*>(arguments[i])), narrow);
            if (!value) return {};
            placed.push_back({value, static_cast<RegPlace>(target)});
            byReference = true;
            continue;
        }
        if (IsStringValue(parameter)) {
            KV_Expr& argument = *static_cast<KV_Expr*>(arguments[i]);
            // An untyped local is copied when the call pushes it and made a String there, as the nodes fit it to the
            // parameter; with nothing called in between, and only where what the arguments after it compute still
            // hands the statement over when it fails, for the nodes fit it before they compute those.
            if (const KV_Var* local = argument.GetVar(true); local && local->GetTypeMask() == KV_VARIANT &&
                                                             AllowsVariants() &&
                                                             (MayHandOver() || i + 1 == arguments.size())) {
                if (const RegValue value = Variable(*local); value.type == RegType::Variant) {
                    if (textsAt < 0) textsAt = effectsInStatement_;
                    // A text in it is copied into the parameter's slot by a light call, as the nodes would copy it.
                    placed.push_back(
                        {{RegType::UntypedText, value.place}, static_cast<RegPlace>(parameter.StorageOffset())});
                    placesTexts = placesTexts && parameter.StorageOffset() <= kMaxFramePlace;
                    byOperands = true;
                    continue;
                }
            }
            // Made when the call pushes it, the operands' way, for the nodes to bind, or into its slot by a light call.
            bool refusable = false;
            // A Property Let pushes its value first, before the arguments before it.
            const bool last = i + 1 == arguments.size() && procedure.Kind() != ProcKind::Let;
            bool settled = false;
            const RegValue text = TextArgument(argument, &refusable, last, &settled);
            if (!text) return {};
            // What calls have handed back stays as it is whatever is called after it.
            if (textsAt < 0 && !settled) textsAt = effectsInStatement_;
            placesTexts = placesTexts && !refusable && parameter.StorageOffset() <= kMaxFramePlace;
            placed.push_back({HandedOn(text), static_cast<RegPlace>(parameter.StorageOffset())});
            byOperands = true;
            continue;
        }
        if (NormalizeTypeMask(parameter.GetTypeMask()) == KV_VARIANT) {
            // A parameter by reference aliases the untyped local itself, as it would a typed one.
            RegPassing passing;
            const RegValue value = VariantArgument(parameter, *static_cast<KV_Expr*>(arguments[i]), passing);
            if (!value) return {};
            placed.push_back({value, 0, passing});
            continue;
        }
        if (parameter.GetTypeMask().IsArray()) {
            // The nodes bind an array parameter, which no frame of bare numbers holds.
            if (!PassArray(*static_cast<KV_Expr*>(arguments[i]), parameter, placed.emplace_back())) return {};
            byReference = byOperands = true;
            placesTexts = false;
            continue;
        }
        if (parameter.GetStorageKind() == StorageKind::ByRef && parameter.GetTypeMask().IsRecord()) {
            if (!PassRecordByReference(*static_cast<KV_Expr*>(arguments[i]), parameter, placed.emplace_back()))
                return {};
            byReference = true;
            continue;
        }
        if (parameter.GetStorageKind() == StorageKind::ByRef) {
            const RegType type = ReferencedParameterType(parameter);
            KV_Expr& argument = *static_cast<KV_Expr*>(arguments[i]);
            if (type == RegType::Text && argument.GetRefKind() != RefKind::Variable) {
                // What is no variable goes as a copy, which the nodes bind as they bind any, from the text that the
                // call pushes as it does for a String by value.
                const RegValue text = TextArgument(argument);
                if (!text) return {};
                if (textsAt < 0) textsAt = effectsInStatement_;
                placed.push_back({text, 0});
                byOperands = true;
                placesTexts = false;
                continue;
            }
            if (type == RegType::None || !PassByReference(argument, type, placed.emplace_back())) return {};
            byReference = true;
            continue;
        }
        const RegType type = RegTypeOfSlot(NumberTypeOf(NormalizeTypeMask(parameter.GetTypeMask())));
        if (type == RegType::None || parameter.GetStorageKind() != StorageKind::Value) return {};
        // The slot holds a number of the parameter's type, which the argument is placed in.
        if (RegTypeOfSlot(parameter.SlotNumberType()) != type) return {};
        const uint32_t target = parameter.StorageOffset() + RegNumberOffset(type);
        if (target > kMaxFramePlace) return {};
        const RegValue value = Convert(Value(*static_cast<KV_Expr*>(arguments[i])), type);
        if (!value) return {};
        placed.push_back({value, static_cast<RegPlace>(target)});
    }
    // A text is made when the call begins, which must be where the nodes would have copied it: no call after it.
    if (textsAt >= 0 && textsAt != effectsInStatement_) return {};
    for (size_t i = 0; i < placed.size(); ++i)
        if (placed[i].passing != RegPassing::Copy &&
            !placed[i].BindsAt(parameters[static_cast<int>(i)]->StorageOffset()))
            return {};
    // The arguments' own calls have placed theirs by now.
    RegSite site{&procedure, result, static_cast<uint16_t>(code_->arguments.size()),
                 static_cast<uint16_t>(placed.size())};
    site.copiesUntypedLocals = std::any_of(placed.begin(), placed.end(), [](const RegArgument& argument) {
        return argument.value.type == RegType::VariantRef && argument.passing == RegPassing::Copy;
    });
    site.byOperands = byOperands || arrayResult.IsArray();
    site.placesTexts = byOperands && placesTexts && !arrayResult.IsArray() && !regvarcalls::IsUntypedCall(site, placed);
    site.arrayResult = arrayResult;
    // The way of untyped calls passes numbers by value only; a Currency goes only where every slot of the callee is
    // made as a value of its own type, as the slots of a call that binds references are.
    if (byReference && regvarcalls::IsUntypedCall(site, placed)) return {};
    if (regvarcalls::IsUntypedCall(site, placed) && PlacesCurrency(placed)) return {};
    if (code_->arguments.size() + placed.size() > kMaxInstrNumber) return {};
    code_->arguments.insert(code_->arguments.end(), placed.begin(), placed.end());
    RegValue target;
    if (result == RegType::HandedText) {
        // The BSTR's four bytes.
        if (const RegValue slot = Temp(RegType::Long); slot && slot.place < kTextElement) target = {result, slot.place};
    } else if (result != RegType::None) {
        target = Temp(result);
    }
    if (result != RegType::None && !target) return {};
    ++effectsInStatement_;
    if (result == RegType::Variant) ++resultsToStore_;
    // A parameter by reference is bound as the nodes bind it, not placed as a bare number. The address of a local
    // must be that of its value, which a frame of bare numbers does not have.
    if (std::any_of(placed.begin(), placed.end(),
                    [](const RegArgument& argument) { return argument.passing == RegPassing::Frame; })) {
        passesLocals_ = true;
        NoteLocalChange(nullptr);
    }
    if (!ElementsStayAt()) return {};
    Emit(byReference ? RegOp::CallByReference : RegOp::Call, target.place, 0, 0, 0);
    code_->instructions.back().n = AddSite(site);
    if (regvarcalls::IsUntypedCall(site, placed)) code_->instructions.back().op = RegOp::CallUntyped;
    // What the arguments read through parameters by reference was taken before the call, as the nodes take it; a
    // later call of the statement cannot change it.
    aliasReads_ = 0;
    ReloadReferences();
    PopPushedReferences();
    // A String goes to the value stack at once, where an unwinding releases it, unless a store takes it right away.
    if (result == RegType::HandedText) {
        Emit(RegOp::HoldText, target.place);
        heldTexts_.push_back(target.place);
    }
    target.integerOfCall = result == RegType::Integer;
    return result == RegType::None ? RegValue{RegType::Long, 0} : target;
}

namespace {

/// The place of the array's value in the frame, or -1.
int LongArrayPlace(const KV_Var& array)
{
    const TypeMask type = array.GetTypeMask();
    const bool fits = array.GetSlotAccess() == SlotAccess::FrameValue && LivesInFrame(array.Scope()) &&
                      array.GetStorageKind() == StorageKind::Value &&
                      (type.GetRank() == 1 || type.GetRank() == KV_UNKDIM) &&
                      NormalizeTypeMask(type.Element()) == KV_INT32 && array.StorageOffset() <= kMaxFramePlace;
    return fits ? static_cast<int>(array.StorageOffset()) : -1;
}

} // namespace

RegValue RegBuilder::LoadElement(const KV_Var& array, RegValue index, bool copied)
{
    const int place = LongArrayPlace(array);
    if (place < 0) return LoadNumberElement(array, index, copied);
    index = Convert(index, RegType::Long);
    if (!index) return {};
    const RegValue result = Temp(RegType::Long);
    if (!result) return {};
    const uint8_t miss = ElementMiss();
    Emit(RegOp::LoadElementLong, result.place, index.place, 0, static_cast<uint16_t>(place));
    code_->instructions.back().x = miss;
    return result;
}

bool RegBuilder::StoreElement(const KV_Var& array, RegValue index, RegValue value)
{
    const int place = LongArrayPlace(array);
    if (place < 0) return StoreNumberElement(array, index, value);
    index = Convert(index, RegType::Long);
    if (!index || !value || !FindsElementFirst(array, index, value, RegType::Long)) return false;
    value = Convert(value, RegType::Long);
    if (!index || !value) return false;
    const uint8_t miss = ElementMiss() & ~kRegAsClause;
    ++effectsInStatement_;
    Emit(RegOp::StoreElementLong, value.place, index.place, 0, static_cast<uint16_t>(place));
    code_->instructions.back().x = miss;
    return true;
}

uint8_t RegBuilder::ElementMiss() const { return MayHandOver() ? (clauseTest_ ? kRegAsClause : 0) : kRegRaisesItself; }

bool RegBuilder::Store(const KV_Var& target, RegValue value)
{
    NoteLocalChange(&target);
    if (const RegValue text = TextVariable(target)) return StoreText(text, value);
    if (const RegValue single = SinglePlace(target)) return StoreSingle(single, value);
    if (const RegValue amount = CurrencyPlace(target)) return StoreCurrency(amount, value);
    if (const RegValue place = ShortPlace(target)) return StoreShort(place, value);
    if (const RegValue place = BytePlace(target)) return StoreByte(place, value);
    const RegValue place = Variable(target);
    if (!place) return StoreReference(target, value) || StoreRefVariant(target, value) || StoreModule(target, value);
    if (!value) return false;
    if (place.type == RegType::Variant) return StoreVariant(place, value);
    if (value.type == RegType::Variant && !MayHandOver()) return StoreVariantNumber(place, value);
    return MoveInto(place, value);
}

bool RegBuilder::MoveInto(RegValue place, RegValue value)
{
    // Converting comes before the store shows, so that a conversion may still leave the statement to its node.
    value = Convert(value, place.type);
    ++effectsInStatement_;
    if (!value) return false;
    if (value.place == place.place) return true;

    // The instruction that made a temporary may leave its result in the variable instead; not a call, whose
    // result a failing callee hands back all the same, for the statement to drop.
    RegCode& code = *code_;
    const bool isTemp = value.place >= code.tempBase && !(value.place & kConstantPlace);
    if (isTemp && code.instructions.size() > joinAt_ && code.instructions.back().a == value.place &&
        code.instructions.back().op != RegOp::Call && code.instructions.back().op != RegOp::CallByReference &&
        code.instructions.back().op != RegOp::CallUntyped && code.instructions.back().op != RegOp::CallOnInstance &&
        code.statementOf.back() == statement_) {
        code.instructions.back().a = place.place;
        return true;
    }
    Emit(place.type == RegType::Double ? RegOp::MoveDouble : RegOp::MoveLong, place.place, value.place);
    return true;
}

bool RegBuilder::Effect(KV_Expr& expression)
{
    if (failed_) return false;
    return expression.EmitRegEffect(*this);
}

RegValue RegBuilder::ErrorNumber()
{
    const RegValue number = Temp(RegType::Long);
    if (number) Emit(RegOp::ErrorNumber, number.place);
    return number;
}

bool RegBuilder::ClearError()
{
    if (failed_) return false;
    ++effectsInStatement_;
    Emit(RegOp::ClearError, 0);
    return true;
}

bool RegBuilder::NumbersAndTextReferencesOnly() const
{
    const std::span<const FrameSlot> slots = procedure_.FrameSlots();
    return std::all_of(slots.begin(), slots.end(), [](const FrameSlot& slot) {
        const KV_Var& variable = *slot.variable;
        if (slot.numberType != VT_EMPTY) return true;
        if (variable.Scope() != VarScope::Parameter || variable.GetStorageKind() != StorageKind::ByRef) return false;
        const RegType type = ReferencedParameterType(variable);
        return type == RegType::Text || (type != RegType::None && !variable.NeedsTeardown());
    });
}

bool RegBuilder::ReleasesOnlyTextLocals(bool untypedLocals) const
{
    // A record parameter by reference is never a copy, and so releases nothing; a String by value releases its text.
    const auto bindsAddress = [](const KV_Var& parameter) {
        const TypeMask type = parameter.GetTypeMask();
        return IsStringByReference(parameter) || IsStringValue(parameter) ||
               (parameter.Scope() == VarScope::Parameter && parameter.GetStorageKind() == StorageKind::ByRef &&
                type.IsRecord() && !type.IsArray() && !type.IsNet());
    };
    return TearsDownOnly(procedure_.Parameters(), bindsAddress) &&
           TearsDownOnly(procedure_.Body()->Locals(), [untypedLocals](const KV_Var& local) {
               const TypeMask type = local.GetTypeMask();
               if (untypedLocals && regvarcalls::IsUntypedLocal(local)) return true;
               return local.Scope() == VarScope::Local &&
                      (IsStringValue(local) || (!type.IsArray() && type.IsRecord() && CopiesWithoutCode(type)));
           });
}

void RegBuilder::MakeSlotsHere(RegCode& code) const
{
    for (const FrameSlot& slot : procedure_.FrameSlots()) {
        RegType type = RegTypeOfNumber(slot.numberType);
        const KV_Var& variable = *slot.variable;
        const TypeMask declared = variable.GetTypeMask();
        if (type == RegType::None && variable.GetStorageKind() == StorageKind::Value &&
            variable.SlotNumberType() == VT_CY && !variable.NeedsInit()) {
            // A Currency is a value of its own, which its count is placed in.
            type = RegType::Currency;
        } else if (type == RegType::None && variable.GetStorageKind() == StorageKind::ByRef && declared.IsRecord() &&
                   !declared.IsArray() && !declared.IsNet()) {
            // A record parameter by reference is only the address that the call binds.
            continue;
        } else if (const RegType narrow = NarrowParameterType(variable);
                   type == RegType::None && narrow != RegType::None) {
            // A Boolean, an Integer or a Byte is a value of its own too, which its number is placed in.
            type = narrow;
        } else if (type == RegType::None) {
            if (!AllowsVariants() || variable.GetTypeMask() != KV_VARIANT) return code.madeSlots.clear();
            type = variable.GetStorageKind() == StorageKind::ByRef ? RegType::VariantRef : RegType::Variant;
        }
        if (slot.offset > kMaxFramePlace) return code.madeSlots.clear();
        code.madeSlots.push_back({type, static_cast<RegPlace>(slot.offset)});
    }
    code.madeSlots.shrink_to_fit();
    code.slotsMadeHere = true;
}

std::unique_ptr<RegCode> RegBuilder::Finish()
{
    RegCode& code = *code_;
    if (failed_) return nullptr;
    for (const Fixup& fixup : fixups_) {
        if (fixup.statement < 0 || static_cast<size_t>(fixup.statement) >= code.statementStart.size()) return nullptr;
        code.instructions[fixup.instruction].a =
            static_cast<RegPlace>(code.statementStart[fixup.statement] + fixup.offset);
    }
    code.isStart.assign(code.instructions.size() + 1, false);
    for (const uint16_t start : code.statementStart) code.isStart[start] = true;
    code.tempSize = tempPeak_;
    code.lastStatement = static_cast<int>(code.statementStart.size()) - 1;
    if (code.tempBase + code.tempSize > kMaxFramePlace) return nullptr;
    code.storageClass = FramePool::SizeClassOf(code.tempBase + code.tempSize);
    // A With block lives in a frame object, and so do the reference that a field's node pushes for a call, the texts
    // held on the value stack, which the end of a frame object made in the middle of the call would not find above its
    // own base, and the call of a Declare and Debug.Print, which the function called and the host may see.
    code.selfContained =
        std::none_of(code.instructions.begin(), code.instructions.end(), [](const RegInstr& instruction) {
            return instruction.op == RegOp::BeginWith || instruction.op == RegOp::EndWith ||
                   instruction.op == RegOp::PushFieldReference || instruction.op == RegOp::PushHeldFieldReference ||
                   instruction.op == RegOp::HoldText || instruction.op == RegOp::JoinArray ||
                   instruction.op == RegOp::CallDeclared || instruction.op == RegOp::PrintText ||
                   instruction.op == RegOp::HoldJoin;
        });
    // A result is handed back from the frame's storage: an Integer's or a Boolean's 16 bits are widened then.
    if (const KV_Var* result = procedure_.GetResultVar()) {
        const RegValue place = ShortPlace(*result) ? ShortPlace(*result) : Variable(*result);
        if (place.type == RegType::Long || place.type == RegType::Double || place.type == RegType::Variant ||
            place.type == RegType::Integer || place.type == RegType::Bool || place.type == RegType::Currency)
            code.result = place;
    }
    // A String result's BSTR is moved out of its value.
    if (const KV_Var* result = procedure_.GetResultVar();
        result && IsStringValue(*result) && result->StorageOffset() <= kMaxFramePlace)
        code.result = {RegType::Text, static_cast<RegPlace>(result->StorageOffset())};
    if (RegNumberSize(code.result.type) == sizeof(double))
        code.resultCopy = RegResultCopy::Wide;
    else if (code.result.type == RegType::Text)
        code.resultCopy = RegResultCopy::Text;
    else if (code.result.type == RegType::Variant)
        code.resultCopy = RegResultCopy::Variant;
    else if (code.result.type == RegType::Integer || code.result.type == RegType::Bool)
        code.resultCopy = RegResultCopy::Short;
    const KV_Userbody& body = *procedure_.Body();
    code.variantTeardown = regvarcalls::TearsDownVariantsOnly(procedure_.Parameters(), body.Locals());
    // A light call hands back its result from its slot; one of an untyped site takes an untyped result as well, and
    // drops its untyped values when they own nothing.
    const bool light = code.selfContained && (!procedure_.HasResult() || code.result);
    code.untypedLightCalls = light && (!body.NeedsTeardown() || code.variantTeardown);
    // A String parameter by reference that a call from registers binds holds the address of the caller's String,
    // never a copy, so that such a call leaves nothing to release.
    // So does one whose String locals are all it releases beside those: the call releases their texts at its end.
    const bool onlyTextLocals = body.NeedsTeardown() && !body.ReleasesOnlyTexts() && ReleasesOnlyTextLocals(false);
    // Untyped locals beside them are dropped when they own nothing at the end, as an untyped call drops its own;
    // otherwise the frame object's end tears them down.
    const bool untypedLocalsToo = body.NeedsTeardown() && !body.ReleasesOnlyTexts() && !onlyTextLocals &&
                                  !code.variantTeardown && ReleasesOnlyTextLocals(true);
    code.lightCalls = light && code.result.type != RegType::Variant &&
                      (!body.NeedsTeardown() || body.ReleasesOnlyTexts() || onlyTextLocals || untypedLocalsToo);
    if (code.lightCalls && (onlyTextLocals || untypedLocalsToo)) {
        for (KV_Var* local : body.Locals())
            if (local->NeedsTeardown() && !regvarcalls::IsUntypedLocal(*local)) code.textLocals.push_back(local);
        for (KV_Var* parameter : procedure_.Parameters())
            if (IsStringValue(*parameter) && parameter->NeedsTeardown()) code.textLocals.push_back(parameter);
        code.textLocals.shrink_to_fit();
    }
    if (code.untypedLightCalls && body.NeedsTeardown()) code.variants = regvarcalls::TornDownVariants(procedure_);
    if (code.lightCalls && untypedLocalsToo) {
        code.variants = regvarcalls::TornDownVariants(procedure_, true);
        code.typedCallsDropVariants = true;
    }
    code.lightEndWork = !code.textLocals.empty() || code.typedCallsDropVariants;
    // The locals whose addresses are passed must be values. A parameter by reference of a frame that holds only
    // numbers is a number's address, which the call binds in the slot as the nodes do, with nothing to make.
    const std::span<const FrameSlot> slots = procedure_.FrameSlots();
    code.bareSlots = (procedure_.FrameHoldsOnlyNumbers() || (code.lightCalls && NumbersAndTextReferencesOnly())) &&
                     !body.NeedsInit() && !passesLocals_;
    // A String parameter by reference of a light call holds only the address that the call binds; the copy that
    // could follow it stays unmade, which is how the frame object's end finds it.
    for (int index = 0; code.bareSlots && index < procedure_.Parameters().Count(); ++index) {
        if (ReferencedParameterType(*slots[index].variable) != RegType::Text) continue;
        if (const RegValue copy = Place(RegType::Long, slots[index].offset + kByrefCopyOffset))
            code.zeroedWords.push_back(copy.place);
        else
            code.bareSlots = false;
    }
    for (size_t index = procedure_.Parameters().Count(); code.bareSlots && index < slots.size(); ++index) {
        const RegType type = RegTypeOfNumber(slots[index].numberType);
        const RegValue place = Place(type, slots[index].offset + RegNumberOffset(type));
        if (place) {
            code.zeroedWords.push_back(place.place);
            if (RegNumberSize(type) == sizeof(double)) code.zeroedWords.push_back(place.place + sizeof(int32_t));
        } else
            code.bareSlots = false;
    }
    code.zeroedWords.shrink_to_fit();
    if ((code.lightCalls || code.untypedLightCalls) && !code.bareSlots && !body.NeedsInit()) MakeSlotsHere(code);
    code.compactEntry = code.lightCalls && code.bareSlots && BeginsCompactly(code);
    code.untypedCompactEntry =
        code.untypedLightCalls && (code.bareSlots || code.slotsMadeHere) && BeginsCompactly(code);
    code.instructions.shrink_to_fit();
    code.constants.shrink_to_fit();
    code.statementOf.shrink_to_fit();
    return std::move(code_);
}

} // namespace kvb
