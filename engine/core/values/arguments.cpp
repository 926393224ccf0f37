// Bringing the argument on top of the stack to the type of its parameter.
#include "engine/core/arrays/array_ops.h"
#include "engine/core/boxes/boxed_values.h"
#include "engine/core/errors.h"
#include "engine/core/root.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/array_values.h"
#include "engine/core/values/object_values.h"
#include "engine/core/values/storage.h"
#include "engine/core/values/variant_value.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/value_bridge.h"

namespace kvb {

namespace {

/// False when `type` is no number.
bool ConvertTopToNumber(CodeUnit& unit, TypeMask type)
{
    return VisitNumberType(NumberTypeOf(type), [&]<VARTYPE Type>() {
        const NumberOf<Type> number = unit.PopAs<Type>();
        if constexpr (Type == VT_DECIMAL)
            unit.NewTempDecimal(number);
        else
            unit.NewTemp<Type>(number);
    });
}

Variant WithoutReference(Variant contents)
{
    if (IsByRef(contents)) VariantDerefInPlace(contents);
    return contents;
}

void ConvertTopToVariant(CodeUnit& unit, bool copy)
{
    KV_Value& top = unit.TopValue();
    if (!copy && top.GetVariantPtr() && !top.IsConstantValue()) return;
    if (copy && top.GetTypeMask().IsString() && top.HasNullText()) {
        // A copy has no need of the reference that would give the String a text.
        Variant empty = OperandToVariant(top);
        unit.PopValue();
        unit.NewTempVariant(std::move(empty));
        return;
    }
    ValueAnchor anchor = AnchorOf(top);
    Variant contents = unit.PopAsUnboxedVariant();
    unit.NewTempVariant(copy ? WithoutReference(std::move(contents)) : std::move(contents));
    if (!copy) unit.Values().AnchorTop(std::move(anchor));
}

void ConvertTopToBox(CodeUnit& unit, TypeMask type, bool copy)
{
    KV_Value& top = unit.TopValue();
    if (!copy && type == KV_BOX && top.GetBoxPtr() && !top.IsConstantValue()) return;
    ComPtr<_Box> box = copy ? VariantGetBoxed(unit.PopAsVariant()) : unit.PopAsBox();
    unit.NewTempBoxedTyped(nullptr, type).SetBoxedObject(std::move(box));
}

void ConvertTopToObject(CodeUnit& unit, TypeMask type)
{
    if (type != KV_OBJECT || !unit.IsNetDialect()) {
        ComPtr<IDispatch> object = ObjectForPlace(unit.TopValue(), type);
        unit.PopValue();
        unit.NewTempTypedObject(std::move(object), type);
        return;
    }
    Variant contents = unit.PopAsVariant();
    VariantUnbox(contents);
    unit.NewTempTypedObject(VariantGetDispatchRef(contents), type);
}

bool IsSameRecordType(TypeMask first, TypeMask second)
{
    return first.Kind() == TypeKind::Record && second.Kind() == TypeKind::Record &&
           first.Element().GetRecDefType() == second.Element().GetRecDefType();
}

/// The coercion of one argument. `argument_` is gone as soon as a step has replaced the top of the stack.
class ArgumentCoercion {
public:
    ArgumentCoercion(CodeUnit& unit, TypeMask type, bool byValue, ArgKind kind, KV_* defaultValue)
        : unit_(unit), argument_(unit.TopValue()), argumentType_(argument_.GetTypeMask()), type_(type),
          byValue_(byValue), kind_(kind), defaultValue_(defaultValue)
    {
    }

    void Run()
    {
        if (type_ == KV_ANYNUM) return ToAnyNumber();
        if (type_ == KV_ANYARRAY)
            return Require(argument_.IsBoxed() || argumentType_.IsLateBound() || argument_.GetArrayDims() != 0);
        if (IsVariantForRecord(argument_, type_)) return ReplaceTopByItsRecord(unit_, type_);
        if (FitsAsItIs()) return;
        if (argumentType_.IsObject() && !type_.IsLateBound() && type_ != KV_UNKNOWN) return ToDefaultMember();
        if (type_.IsObject() && (argumentType_.IsObject() || argumentType_ == KV_BOX)) return ToObject();
        if (type_.IsArray()) return ToArray();
        if (type_.IsRecord()) return Require(argumentType_.IsRecord() && IsSameRecordType(argumentType_, type_));
        if (argumentType_.IsRecord()) return RecordToVariant();
        if (IsOmitted()) return ToDefault();
        if (argument_.IsOwnedValue() && (argument_.GetVariantPtr() || argument_.GetBoxPtr())) return FromUntyped();
        if (!byValue_ && !argument_.IsConstantValue() && PassUntypedByRef()) return;
        unit_.ConvertTop(type_, byValue_);
    }

private:
    static void Require(bool fits)
    {
        if (!fits) RaiseError(Error::TypeMismatch);
    }

    bool IsOmitted() const { return kind_ != ArgKind::Required && argument_.IsMissing(); }

    bool FitsAsItIs() const
    {
        if (argument_.GetContentVarType() != TypeMaskToVarType(type_)) return false;
        // The callee may change its parameter.
        if (argument_.IsConstantValue() && !byValue_) return false;
        // All declared records share one VARTYPE.
        if (argumentType_.Kind() == TypeKind::Record && argumentType_.Id() != 0 && type_.Id() != 0)
            return IsSameRecordType(argumentType_, type_);
        return !(type_ == KV_OBJECT && argumentType_ == KV_BOX);
    }

    void ToAnyNumber()
    {
        const VARTYPE contents = argument_.GetContentVarType();
        if (contents == VT_EMPTY || contents == VT_NULL || IsNumberVarType(contents)) return;
        Variant number = WithoutReference(unit_.PopAsVariant());
        VariantMakeNumeric(number, unit_, Error::TypeMismatch);
        unit_.NewTempUntyped(std::move(number));
    }

    void ToDefaultMember()
    {
        Variant contents = VariantCopyResolved(ValueToVariant(argument_));
        unit_.PopValue();
        unit_.NewTempUntyped(std::move(contents)).CoerceOnStack(unit_, type_, byValue_, kind_, defaultValue_);
    }

    void ToObject()
    {
        if (argumentType_ != KV_BOX) return void(unit_.NewTempTypedObject(unit_.PopAsDispatch(), type_));
        const bool isNothing = argument_.IsNothing();
        ComPtr<IDispatch> object = unit_.PopAsDispatchQI();
        Require(object || isNothing);
        unit_.NewTempTypedObject(std::move(object), type_);
    }

    void ToArray()
    {
        if (IsOmitted()) {
            unit_.PopValue();
            auto& empty = unit_.Values().Emplace<KV_TempArrayValue>(type_.WithDims(KV_UNKDIM));
            RedimArray(empty.Array(), ArrayBounds::NoElements());
        } else if (type_.Kind() == TypeKind::Record) {
            Require(argumentType_.IsArray() && IsSameRecordType(argumentType_, type_));
        } else if (type_ == KV_STR.WithDims(1) && argument_.GetDeclaredVarType() != TypeMaskToVarType(type_)) {
            Require(argument_.GetArrayDims() == 1 && argumentType_.Element().CanHoldText());
        } else {
            Require(argument_.GetDeclaredVarType() == TypeMaskToVarType(type_) ||
                    (type_.GetDims() == -1 && argumentType_.Element() == type_.Element()));
        }
    }

    void RecordToVariant()
    {
        if (!type_.IsVariant() || !g_platform.records) return RaiseError(Error::TypeMismatch);
        ConvertTopToVariant(unit_, false);
    }

    void ToDefault()
    {
        if (defaultValue_) {
            unit_.PopValue();
            defaultValue_->GetConstValue()->CloneTemp(unit_);
        } else if (kind_ == ArgKind::OptionalDefaulted && !type_.IsVariant()) {
            unit_.PopValue();
            unit_.NewTempDefault(type_);
        }
    }

    /// From a temporary Variant or box.
    void FromUntyped()
    {
        const TypeMask type = NormalizeTypeMask(type_);
        if (ConvertTopToNumber(unit_, type)) return;
        if (type == KV_ERRORCODE) {
            unit_.NewTempError(unit_.PopAsErrorCode());
        } else if (type.IsObject()) {
            const GUID wanted = type == KV_OBJECT ? IID_IDispatch : type.GetTypeGuid(unit_);
            unit_.NewTempObject(Query<IDispatch>(unit_.PopAsUnknown(), wanted), type);
        } else if (type == KV_UNKNOWN || type.IsString() || type.IsVariant() || type == KV_BOX) {
            unit_.ConvertTop(type, false);
        }
    }

    /// Lets a Variant serve a box parameter and the other way round; false when the argument is neither.
    bool PassUntypedByRef()
    {
        VARIANT* variant = argument_.GetVariantPtr();
        _Box** box = argument_.GetBoxPtr();
        if (type_.IsVariant() && box) {
            unit_.PopValue();
            unit_.Values().Emplace<KV_ByrefVariantValue>(box);
            return true;
        }
        if (type_ == KV_BOX && variant) {
            ReplaceTopByByrefBox(unit_);
            return true;
        }
        return (type_.IsVariant() && variant) || (type_ == KV_BOX && box);
    }

    CodeUnit& unit_;
    KV_Value& argument_;
    const TypeMask argumentType_;
    const TypeMask type_;
    const bool byValue_;
    const ArgKind kind_;
    KV_* const defaultValue_;
};

} // namespace

void CodeUnit::ConvertTop(TypeMask type, bool copy)
{
    if (type.IsArray() || type.IsRecord()) {
        Variant contents = PopAsVariant();
        NewTempUntyped(copy ? WithoutReference(std::move(contents)) : std::move(contents));
        return;
    }
    type = NormalizeTypeMask(type);
    if (ConvertTopToNumber(*this, type) || type == KV_ANYNUM) return;
    if (type.IsVariant()) return ConvertTopToVariant(*this, copy);
    if (type.IsNet()) return ConvertTopToBox(*this, type, copy);
    if (type.IsObject()) return ConvertTopToObject(*this, type);
    if (type.IsString() || type == KV_CHAR) return void(NewTempString(PopAsBstr(TextMode::Locale)));
    if (type == KV_UNKNOWN) return void(NewTempUnknown(PopAsUnknown()));
    RaiseError(Error::TypeMismatch);
}

void CodeUnit::CopyTopByValue()
{
    const TypeMask type = TopValue().GetTypeMask();
    ConvertTop(type.IsFixedString() ? KV_STR : type, true);
}

void KV_Value::CoerceOnStack(CodeUnit& unit, TypeMask type, bool byValue, ArgKind kind, KV_* defaultValue)
{
    if (type.IsNone()) return;
    const bool isFittingNumber = numberType_ != VT_EMPTY && numberType_ == NumberTypeOf(type);
    if (isFittingNumber && (byValue || !IsConstantValue())) return;
    unit.Values().ReplaceKeepingAnchors(1, [&] { ArgumentCoercion(unit, type, byValue, kind, defaultValue).Run(); });
}

bool KV_Value::CanBindByRef(TypeMask parameterType, bool acceptTemporaries)
{
    if (acceptTemporaries ? IsConstantValue() : !IsRef()) return false;
    const TypeMask type = GetTypeMask();
    if (parameterType.IsNone() || TypeMasksCompatible(type, parameterType)) return true;
    if (parameterType == KV_VARIANT || parameterType == KV_BOX) return type.CanBeInVariant();
    if (GetVariantPtr()) return GetContentVarType() == TypeMaskToVarType(parameterType);
    if (type.IsFixedString()) return parameterType == KV_STR;
    return parameterType == KV_OBJECT && type.IsObject();
}

} // namespace kvb
