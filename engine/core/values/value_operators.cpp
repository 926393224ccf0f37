// The default operators of values, which use the Variant evaluators, and the cast operators.
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/value.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/evaluators.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/value_bridge.h"

namespace kvb {

namespace {

/// A copy of the number that a value holds, the commonest operand; Empty for everything else.
Variant PlainNumber(KV_Value& value)
{
    if (value.NumberType() != VT_EMPTY) return value.GetVariant();
    if (const VARIANT* held = value.GetVariantPtr()) {
        const VARIANT& contents = LastInChain(*held);
        if (IsNumberVarType(contents.vt)) return Variant::Adopt(contents);
    }
    return {};
}

Variant ReadOperand(KV_Value& value)
{
    if (Variant number = PlainNumber(value); number.vt != VT_EMPTY) return number;
    // A copy keeps a String variable's address to itself, and with it its fast appends.
    if (value.GetTypeMask().IsString()) return value.GetVariant();
    return ValueToVariant(value);
}

Variant PopOperand(CodeUnit& unit)
{
    KV_Value& top = unit.TopValue();
    Variant number = PlainNumber(top);
    if (number.vt == VT_EMPTY && top.GetTypeMask().IsString() && top.HasNullText()) number = OperandToVariant(top);
    if (number.vt == VT_EMPTY) return unit.PopAsVariant();
    unit.PopValue();
    return number;
}

/// Stores the result of an operator, or puts it in the place of the top value.
void DeliverResult(CodeUnit& unit, Variant result, KV_Value* destination)
{
    if (IsByRef(result)) VariantDerefInPlace(result);
    if (!destination) {
        unit.PopValue();
        unit.NewTempUntyped(std::move(result));
    } else if (!unit.StopRequested()) {
        destination->AssignFromVariant(result);
    }
}

/// Ends an update of the VARIANT form of `target`. What was a reference has been written through already.
void StoreBack(CodeUnit& unit, const VARIANT& updated, KV_Value& target)
{
    if (!IsByRef(updated) && !unit.StopRequested()) target.AssignFromVariant(updated);
}

void CastTopToObject(CodeUnit& unit, CastKind kind, TypeMask type)
{
    const ComPtr<IDispatch> object = unit.PopAsDispatchQI();
    ComPtr<IDispatch> cast = Query<IDispatch>(object, type == KV_OBJECT ? IID_IDispatch : type.GetTypeGuid(unit));
    if (object && !cast && kind != CastKind::Try) RaiseError(Error::TypeMismatch);
    unit.NewTempObject(std::move(cast), type);
}

void ConvertTopToPlainType(CodeUnit& unit, TypeMask type)
{
    if (type == KV_CHAR) {
        const wchar_t first = unit.TopValue().GetFirstChar();
        unit.PopValue();
        unit.NewTempStringCopy({&first, 1});
        return;
    }
    Variant contents = unit.TopValue().GetVariant();
    unit.PopValue();
    if (!type.IsVariant()) VariantConvertInPlace(contents, TypeMaskToVarType(type));
    unit.NewTempVariant(std::move(contents));
}

} // namespace

void KV_Value::BinaryOp(CodeUnit& unit, DyadicOp op, KV_Value* destination, bool folding)
{
    Variant right = PopOperand(unit);
    // In the .NET dialect an untyped result has to become a box.
    VARIANT* held = destination || unit.IsNetDialect() ? nullptr : GetVariantPtr();
    if (held && IsOwnedValue()) return VariantDyadicOp(*held, unit, op, right, folding);

    Variant left = ReadOperand(*this);
    VariantDyadicOp(left, unit, op, right, folding);
    DeliverResult(unit, std::move(left), destination);
}

void KV_Value::UnaryOp(CodeUnit& unit, MonadicOp op, KV_Value* destination)
{
    Variant operand = ReadOperand(*this);
    VariantMonadicOp(operand, unit, op, numberType_ == VT_EMPTY ? OperandKind::Variant : OperandKind::Typed);
    DeliverResult(unit, std::move(operand), destination);
}

bool KV_Value::Compare(CodeUnit& unit, DyadicOp op, KV_Value& other, bool nullIsFalse)
{
    return VariantCompare(ReadOperand(*this), unit, op, other, nullIsFalse);
}

void KV_Value::DyadicAssign(CodeUnit& unit, DyadicOp op, KV_Value& source)
{
    Variant target = ValueToVariant(*this);
    VariantDyadicAssign(target, unit, op, source);
    StoreBack(unit, target, *this);
}

void KV_Value::DyadicStore(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right)
{
    Variant result;
    VariantDyadicStore(result, unit, op, left, right);
    StoreBack(unit, result, *this);
}

void KV_Value::Increment(CodeUnit& unit)
{
    Variant target = ValueToVariant(*this);
    VariantIncrement(target, unit);
    StoreBack(unit, target, *this);
}

void KV_Value::CastOnStack(CodeUnit& unit, CastKind kind, TypeMask type)
{
    if (type.IsNet()) {
        const ComPtr<_Box> box = unit.PopAsBox();
        unit.NewTempBoxed(NetBoxCast(box.Get(), kind, type));
    } else if (type.IsObject()) {
        CastTopToObject(unit, kind, type);
    } else if (kind == CastKind::CType) {
        ConvertTopToPlainType(unit, type);
    } else {
        RaiseError(Error::TypeMismatch);
    }
}

} // namespace kvb
