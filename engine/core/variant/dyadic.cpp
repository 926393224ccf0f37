// The dyadic operators on Variants: Null and Empty, text against numbers, and widening instead of overflow.
#include "engine/core/variant/evaluators.h"

#include "engine/core/arithmetic/kernels.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/strings.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/value_bridge.h"

namespace kvb {
namespace {

/// The type to try after an overflow.
constexpr VARTYPE WiderType(VARTYPE type)
{
    switch (type) {
    case VT_I1:
    case VT_UI1: return VT_I2;
    case VT_I2:
    case VT_UI2: return VT_I4;
    case VT_I4:
    case VT_UI4: return VT_I8;
    default: return VT_R8;
    }
}

/// Stores the result in `left`; false when it needs a wider type.
template <VARTYPE Type>
bool ComputeAs(VARIANT& left, DyadicOp op, const VARIANT& right)
{
    const auto leftNumber = TryVariantTo<Type>(left);
    const auto rightNumber = leftNumber ? TryVariantTo<Type>(right) : std::nullopt;
    if (!rightNumber) {
        left = NumberAsVariant<Type>({});
    } else if (IsComparison(op)) {
        left = NumberAsVariant<VT_BOOL>(ToVariantBool(CompareKernel<Type>(op, *leftNumber, *rightNumber)));
    } else {
        bool overflow = false;
        const NumberOf<Type> result = OpKernel<Type>(op, *leftNumber, *rightNumber, &overflow);
        if (overflow) return false;
        left = NumberAsVariant<Type>(result);
    }
    return true;
}

/// Both are numbers.
void ComputeNumbers(VARIANT& left, Dialect dialect, DyadicOp op, const VARIANT& right)
{
    VARTYPE type = DyadicResultVarType(dialect, op, left.vt, right.vt);
    if (IsComparison(op)) type = ComparisonType(type);
    // A date that takes part in a sum need not itself lie in the calendar.
    if (type == VT_DATE) {
        left = NumberAsVariant<VT_DATE>(OpKernel<VT_DATE>(op, VariantToDouble(left), VariantToDouble(right)));
        return;
    }
    for (bool done = false; !done; type = WiderType(type)) {
        if ((type == VT_I8 || type == VT_UI8) && !g_platform.int64Variants && !IsComparison(op)) type = VT_R8;
        if (!VisitNumberType(type, [&]<VARTYPE Type>() { done = ComputeAs<Type>(left, op, right); }))
            return RaiseError(Error::TypeMismatch);
    }
}

/// One operation on two working copies.
class DyadicEvaluation {
public:
    DyadicEvaluation(VARIANT& left, CodeUnit& unit, DyadicOp op, VARIANT& right, bool folding)
        : left_(left), right_(right), unit_(unit), op_(op), folding_(folding)
    {
    }

    void Run()
    {
        if (op_ == KV_OPNUM_ANDALSO || op_ == KV_OPNUM_ORELSE) return ShortCircuit();
        if (op_ == KV_OPNUM_IS || op_ == KV_OPNUM_ISNOT) return CompareIdentity();
        if (AreStrings() && TryTextOperator()) return;

        ResolveDefaultMember(left_, unit_);
        ResolveDefaultMember(right_, unit_);
        const bool leftPassesNull = left_.vt == VT_NULL && !unit_.IsNetDialect();
        if (leftPassesNull && right_.vt == VT_NULL) return;
        if (op_ == KV_OPNUM_CAT) return Concatenate();
        if (leftPassesNull || (right_.vt == VT_NULL && !(IsComparison(op_) && unit_.IsNetDialect()))) {
            if (op_ == KV_OPNUM_AND || op_ == KV_OPNUM_OR || op_ == KV_OPNUM_IMP) return ThreeValuedLogic();
            return VariantSetNull(left_);
        }

        if (IsComparison(op_)) return CompareValues();
        if (op_ == KV_OPNUM_LIKE) return MatchPattern();
        if (op_ == KV_OPNUM_ADD && IsTextOrEmpty(left_) && IsTextOrEmpty(right_)) {
            if (left_.vt == VT_EMPTY && right_.vt == VT_EMPTY) return VariantSetInt16(left_, 0);
            return Concatenate();
        }
        Compute();
    }

private:
    static bool IsTextOrEmpty(const VARIANT& operand)
    {
        return operand.vt == VT_EMPTY || operand.vt == VT_BSTR || operand.vt == (VT_ARRAY | VT_UI1);
    }

    bool AreStrings() const { return VariantIsString(left_) && VariantIsString(right_); }
    void Answer(Variant result) { ReplaceContents(left_, result.Detach()); }
    void MakeNumeric(VARIANT& operand) { VariantMakeNumeric(operand, unit_, Error::OperandTypeMismatch); }

    /// Works on two strings where they lie, also behind references.
    bool TryTextOperator()
    {
        BSTR left = VariantData<BSTR>(left_);
        BSTR right = VariantData<BSTR>(right_);
        if (op_ == KV_OPNUM_CAT || op_ == KV_OPNUM_ADD)
            Answer(Variant(JoinBytes(BstrBytes(left), BstrBytes(right))));
        else if (IsComparison(op_) || op_ == KV_OPNUM_LIKE)
            Answer(Variant(StringOpKernel(op_, BstrView(left), BstrView(right), unit_, folding_)));
        else
            return false;
        return true;
    }

    void ShortCircuit()
    {
        const bool decisive = op_ == KV_OPNUM_ORELSE;
        const bool first = VariantToBool(left_);
        Answer(Variant(first == decisive || unit_.StopRequested() ? first : VariantToBool(right_) != 0));
    }

    void CompareIdentity()
    {
        const ComPtr<IUnknown> left = Query<IUnknown>(VariantGetUnknown(left_));
        const ComPtr<IUnknown> right = Query<IUnknown>(VariantGetUnknown(right_));
        Answer(Variant((left == right) == (op_ == KV_OPNUM_IS)));
    }

    void Concatenate()
    {
        Bstr left = VariantDetachString(left_, TextMode::NullAsEmpty);
        Answer(Variant(BstrConcat(std::move(left), VariantDetachString(right_, TextMode::NullAsEmpty))));
    }

    void MatchPattern()
    {
        VariantConvertInPlace(left_, VT_BSTR);
        VariantConvertInPlace(right_, VT_BSTR);
        TryTextOperator();
    }

    void CompareValues()
    {
        if (left_.vt == VT_ERROR && right_.vt == VT_ERROR)
            return Answer(Variant(Compare(op_, left_.scode, right_.scode)));
        if (left_.vt != VT_BSTR && right_.vt != VT_BSTR) return Compute();

        const bool textIsLeft = left_.vt == VT_BSTR;
        VARIANT& text = textIsLeft ? left_ : right_;
        VARIANT& other = textIsLeft ? right_ : left_;
        if (other.vt == VT_EMPTY) VariantSetBstrMove(other, {});
        if (other.vt == VT_BSTR) return void(TryTextOperator());
        if (VariantTryNumeric(text, unit_)) return Compute();

        // Text that is no number is greater than every number.
        MakeNumeric(other);
        Answer(Variant(Compare(op_, textIsLeft, !textIsLeft)));
    }

    /// Null stands for bits that are not known, so the other operand may decide alone.
    void ThreeValuedLogic()
    {
        VARIANT& known = left_.vt == VT_NULL ? right_ : left_;
        if (known.vt == VT_NULL) return;
        MakeNumeric(known);
        if (known.vt != VT_BOOL && !IsIntegerVarType(known.vt))
            VariantConvertInPlace(known, DefaultIntegerType(unit_.GetDialect()));
        if (known.vt == VT_UI1) VariantConvertInPlace(known, VT_UI2);

        VARIANT result = known;
        if (op_ == KV_OPNUM_IMP && &known == &left_) result.ullVal = ~result.ullVal;
        if (VariantIsZero(result) != (op_ == KV_OPNUM_AND)) result.vt = VT_NULL;
        left_ = result;
    }

    void Compute()
    {
        MakeNumeric(left_);
        MakeNumeric(right_);
        if (!unit_.StopRequested()) ComputeNumbers(left_, unit_.GetDialect(), op_, right_);
    }

    VARIANT& left_;
    VARIANT& right_;
    CodeUnit& unit_;
    DyadicOp op_;
    bool folding_;
};

void StoreResult(VARIANT& target, CodeUnit& unit, Variant result)
{
    if (unit.StopRequested()) return;
    if (LastInChain(target).vt == (VT_BYREF | VT_DISPATCH)) return VariantAssign(target, result);
    VariantStore(target, std::move(result));
}

Variant WorkingReference(const VARIANT& variable)
{
    return Variant::Adopt(VariantMakeByRef(VT_VARIANT, const_cast<VARIANT*>(&variable)));
}

} // namespace

void VariantDyadicOp(VARIANT& left, CodeUnit& unit, DyadicOp op, VARIANT& right, bool folding)
{
    const VARIANT& leftValue = LastInChain(left);
    const VARIANT& rightValue = LastInChain(right);
    if ((op < KV_OPNUM_AND || IsLogical(op)) && IsNumberVarType(leftValue.vt) && IsNumberVarType(rightValue.vt)) {
        left = leftValue;
        return ComputeNumbers(left, unit.GetDialect(), op, rightValue);
    }
    DyadicEvaluation(left, unit, op, right, folding).Run();
}

void VariantDyadicOpWriteBack(VARIANT& target, CodeUnit& unit, DyadicOp op, VARIANT& right)
{
    Variant result = WorkingReference(target);
    VariantDyadicOp(result, unit, op, right);
    StoreResult(target, unit, std::move(result));
}

bool VariantCompare(const VARIANT& left, CodeUnit& unit, DyadicOp op, KV_Value& right, bool nullIsFalse)
{
    Variant result = WorkingReference(left);
    Variant other = OperandToVariant(right);
    VariantDyadicOp(result, unit, op, other);
    return VariantToBoolNullFalse(result, unit, nullIsFalse);
}

void VariantDyadicAssign(VARIANT& target, CodeUnit& unit, DyadicOp op, KV_Value& source)
{
    if ((op == KV_OPNUM_CAT || op == KV_OPNUM_ADD) && VariantIsString(target)) {
        if (const auto tail = source.PeekString()) return AppendToBstr(VariantData<BSTR>(target), *tail);
    }
    Variant right = OperandToVariant(source);
    VariantDyadicOpWriteBack(target, unit, op, right);
}

void VariantDyadicStore(VARIANT& target, CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right)
{
    Variant result = OperandToVariant(left);
    Variant other = OperandToVariant(right);
    VariantDyadicOp(result, unit, op, other);
    StoreResult(target, unit, std::move(result));
}

void VariantIncrement(VARIANT& target, CodeUnit& unit)
{
    const VARTYPE type = VariantContentType(target);
    if (type == VT_EMPTY) return VariantSetInt16(target, 1);
    bool incremented = false;
    VisitNumberType(type, [&]<VARTYPE Type>() {
        if constexpr (kIsIntegerType<Type>) {
            auto& number = VariantData<NumberOf<Type>>(target);
            incremented = CheckedArithmetic<KV_OPNUM_ADD>(number, NumberOf<Type>{1}, number);
        }
    });
    if (incremented) return;
    if (type == VT_I8 || type == VT_UI8) return RaiseError(Error::Overflow);
    VARIANT one = NumberAsVariant<VT_I2>(1);
    VariantDyadicOpWriteBack(target, unit, KV_OPNUM_ADD, one);
}

} // namespace kvb
