// Operators on typed numbers: which kernel runs, in which type, and where its result goes.
#include "engine/core/values/numeric_values.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/boxes/boxed_values.h"

#include "engine/core/arithmetic/kernels.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/strings.h"
#include "engine/core/variant/text_forms.h"

namespace kvb {

namespace {

/// Stores the result of an operator, or puts it in the place of the top value.
template <VARTYPE Type>
[[gnu::always_inline]] inline void DeliverNumber(CodeUnit& unit, NumberOf<Type> result, KV_Value* destination)
{
    if (destination) {
        if (!unit.StopRequested()) destination->Set<Type>(result);
        return;
    }
    unit.PopValue();
    if constexpr (Type == VT_DECIMAL)
        unit.NewTempDecimal(result);
    else
        unit.NewTemp<Type>(result);
}

/// Only the bridge can add a time span to a date.
void CombineInBridge(CodeUnit& unit, KV_Value& left, DyadicOp op, KV_Value* destination)
{
    const ComPtr<_Box> right = unit.PopAsBox();
    DeliverBox(unit, BoxDyadicOp(left.GetBoxedObject().Get(), op, right.Get()), destination);
}

template <VARTYPE Type>
void CompareWithTop(CodeUnit& unit, KV_Value& left, DyadicOp op, KV_Value* destination)
{
    const NumberOf<Type> right = unit.PopAs<Type>();
    DeliverNumber<VT_BOOL>(unit, ToVariantBool(CompareKernel<Type>(op, left.Get<Type>(), right)), destination);
}

template <VARTYPE Type>
void CombineWithTop(CodeUnit& unit, KV_Value& leftValue, DyadicOp op, KV_Value* destination)
{
    // A number that is added to a date need not be a date itself.
    constexpr VARTYPE kOperand = Type == VT_DATE ? VARTYPE{VT_R8} : Type;
    const NumberOf<Type> right = unit.PopAs<kOperand>();
    const NumberOf<Type> left = leftValue.Get<kOperand>();
    if constexpr (Type == VT_R4) {
        bool overflow = false;
        const float result = OpKernel<Type>(op, left, right, op == KV_OPNUM_DIV ? &overflow : nullptr);
        if (overflow) return DeliverNumber<VT_R8>(unit, OpKernel<VT_R8>(op, left, right), destination);
        DeliverNumber<Type>(unit, result, destination);
    } else {
        DeliverNumber<Type>(unit, OpKernel<Type>(op, left, right), destination);
    }
}

void ConcatenateWithTop(CodeUnit& unit, KV_Value& left, KV_Value* destination)
{
    Bstr tail = unit.PopAsBstr(TextMode::NullAsEmpty);
    Bstr joined = BstrConcat(left.GetBSTR(TextMode::NullAsEmpty), std::move(tail));
    if (!destination) {
        unit.PopValue();
        unit.NewTempString(std::move(joined));
    } else if (!unit.StopRequested()) {
        destination->SetBSTRMove(std::move(joined));
    }
}

/// The type that an operator converts its operand to; VT_EMPTY when it is no conversion between numbers.
VARTYPE ConversionTarget(MonadicOp op, bool netDialect)
{
    switch (op) {
    case KV_OPNUM_CBYTE: return VT_UI1;
    case KV_OPNUM_CSBYTE: return VT_I1;
    case KV_OPNUM_CSHORT: return VT_I2;
    case KV_OPNUM_CUSHORT: return VT_UI2;
    case KV_OPNUM_CINT: return netDialect ? VT_I4 : VT_I2;
    case KV_OPNUM_CUINT: return netDialect ? VT_UI4 : VT_UI2;
    case KV_OPNUM_CLNG: return netDialect ? VT_I8 : VT_I4;
    case KV_OPNUM_CULNG: return netDialect ? VT_UI8 : VT_UI4;
    case KV_OPNUM_CHUGE: return VT_I8;
    case KV_OPNUM_CUHUGE: return VT_UI8;
    case KV_OPNUM_CSNG: return VT_R4;
    case KV_OPNUM_CDBL: return VT_R8;
    case KV_OPNUM_CCUR: return VT_CY;
    case KV_OPNUM_CDATE:
    case KV_OPNUM_CVDATE: return VT_DATE;
    case KV_OPNUM_CDEC: return VT_DECIMAL;
    default: return VT_EMPTY;
    }
}

} // namespace

Bstr KV_NumValue::GetBSTR(TextMode mode)
{
    if (mode == TextMode::Locale) return Failure<Bstr>(Error::TypeMismatch);
    return VariantToBSTR(GetVariant(), mode);
}

void KV_NumValue::BinaryOp(CodeUnit& unit, DyadicOp op, KV_Value* destination, bool folding)
{
    if (op == KV_OPNUM_CAT) return ConcatenateWithTop(unit, *this, destination);
    const VARTYPE rightType = unit.TopValue().NumberType();
    if (NumberType() == VT_DATE) {
        const bool makesTimeSpan = op == KV_OPNUM_SUB && rightType == VT_DATE && unit.IsNetDialect();
        if (makesTimeSpan || unit.TopValue().IsBoxed()) return CombineInBridge(unit, *this, op, destination);
    }
    const bool worksOnNumbers = op <= KV_OPNUM_XOR;
    if (rightType == VT_EMPTY || !worksOnNumbers) return KV_Value::BinaryOp(unit, op, destination, folding);

    const VARTYPE type = DyadicResultVarType(unit.GetDialect(), op, NumberType(), rightType);
    if (IsComparison(op))
        VisitNumberType(ComparisonType(type),
                        [&]<VARTYPE Type>() { CompareWithTop<Type>(unit, *this, op, destination); });
    else
        VisitNumberType(type, [&]<VARTYPE Type>() { CombineWithTop<Type>(unit, *this, op, destination); });
}

void KV_NumValue::UnaryOp(CodeUnit& unit, MonadicOp op, KV_Value* destination)
{
    if (destination && IsMathFunction(op)) {
        if (const std::optional<double> result = MathFunction(op, GetDouble())) destination->SetDouble(*result);
        return;
    }
    const VARTYPE target = destination ? ConversionTarget(op, unit.IsNetDialect()) : VARTYPE{VT_EMPTY};
    const bool converted = VisitNumberType(target, [&]<VARTYPE Type>() {
        if (const auto number = TryGet<Type>()) destination->Set<Type>(*number);
    });
    if (!converted) KV_Value::UnaryOp(unit, op, destination);
}

template <VARTYPE Type>
bool TypedNumValue<Type>::IsNegative()
{
    return IsNegativeNumber<Type>(Number<Type>());
}

template <VARTYPE Type>
Variant TypedNumValue<Type>::GetVariant()
{
    NumberOf<Type> number = Number<Type>();
    if constexpr (Type == VT_BOOL) number = FixBooleanValue(number);
    return Variant::Adopt(NumberAsVariant<Type>(number));
}

template <VARTYPE Type>
void TypedNumValue<Type>::AssignFrom(KV_Value& source)
{
    if (const auto number = source.TryGet<Type>()) StoreNumber<Type>(Number<Type>(), *number);
}

template <VARTYPE Type>
void TypedNumValue<Type>::AssignFromVariant(const VARIANT& source)
{
    if (const auto number = TryVariantTo<Type>(source)) StoreNumber<Type>(Number<Type>(), *number);
}

template <VARTYPE Type>
KV_Value* TypedNumValue<Type>::CloneTemp(CodeUnit& unit)
{
    return &unit.NewTemp<Type>(Number<Type>());
}

template <VARTYPE Type>
bool TypedNumValue<Type>::Compare(CodeUnit& unit, DyadicOp op, KV_Value& other, bool nullIsFalse)
{
    // These types bring the other operand to their own; the rest compare as Variants do, which for equals is the same.
    constexpr bool kConvertsOther = kIsIntegerType<Type> || Type == VT_R4 || Type == VT_R8;
    if (kConvertsOther || (Type != VT_BOOL && other.NumberType() == Type))
        return CompareKernel<Type>(op, Number<Type>(), other.Get<Type>());
    return KV_Value::Compare(unit, op, other, nullIsFalse);
}

template <VARTYPE Type>
bool TypedNumValue<Type>::HasKernelFor(DyadicOp op, KV_Value& left, KV_Value& right)
{
    const bool isArithmetic = op >= KV_OPNUM_POW && op <= KV_OPNUM_SUB;
    if constexpr (Type == VT_BOOL) return false;
    if constexpr (Type == VT_DATE) return isArithmetic && !left.IsBoxed() && !right.IsBoxed();
    if constexpr (kIsIntegerType<Type>)
        return isArithmetic || op == KV_OPNUM_SHL || op == KV_OPNUM_SHR || IsLogical(op);
    return isArithmetic;
}

template <VARTYPE Type>
void TypedNumValue<Type>::StoreWithoutKernel(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right)
{
    const bool bothNumbers = left.NumberType() != VT_EMPTY && right.NumberType() != VT_EMPTY;
    // Two texts compare as they are, without a VARIANT that would give a String without text an empty one.
    const bool bothTexts = left.PeekString() && right.PeekString();
    if (IsComparison(op) && (bothNumbers || bothTexts)) {
        unit.PushValue(right);
        left.BinaryOp(unit, op, this, false);
    } else if (Type == VT_DATE && (left.IsBoxed() || right.IsBoxed())) {
        unit.PushValue(right);
        CombineInBridge(unit, left, op, this);
    } else {
        KV_Value::DyadicStore(unit, op, left, right);
    }
}

template <VARTYPE Type>
void TypedNumValue<Type>::DyadicAssign(CodeUnit& unit, DyadicOp op, KV_Value& source)
{
    DyadicStore(unit, op, *this, source);
}

template <VARTYPE Type>
void TypedNumValue<Type>::DyadicStore(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right)
{
    if (!HasKernelFor(op, left, right)) return StoreWithoutKernel(unit, op, left, right);
    constexpr VARTYPE kOperand = Type == VT_DATE ? VARTYPE{VT_R8} : Type;
    const auto leftNumber = left.TryGet<kOperand>();
    if (!leftNumber) return;
    const auto rightNumber = right.TryGet<kOperand>();
    if (!rightNumber) return;
    const NumberOf<Type> result = OpKernel<Type>(op, *leftNumber, *rightNumber);
    if (!unit.StopRequested()) StoreNumber<Type>(Number<Type>(), result);
}

template <VARTYPE Type>
void TypedNumValue<Type>::Increment(CodeUnit& unit)
{
    if constexpr (kIsIntegerType<Type>) {
        NumberOf<Type>& number = Number<Type>();
        if (!CheckedArithmetic<KV_OPNUM_ADD>(number, NumberOf<Type>{1}, number)) return RaiseError(Error::Overflow);
    } else if constexpr (Type == VT_R4 || Type == VT_R8) {
        Number<Type>() += 1;
    } else {
        KV_Value::Increment(unit);
    }
}

#define KVB_INSTANTIATE_NUMBER(name, type, cpp, mask) template class TypedNumValue<type>;
KVB_NUMBER_TYPES(KVB_INSTANTIATE_NUMBER)
#undef KVB_INSTANTIATE_NUMBER

} // namespace kvb
