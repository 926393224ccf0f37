// Which types go together, and what type an operator gives.
#include "engine/core/type_mask.h"

#include "engine/core/operators.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/type.h"

#include <optional>

namespace kvb {
namespace {

/// One kind can hold all that the other can: number and Variant, String and Variant, String and fixed string.
bool HaveNestedKinds(TypeMask source, TypeMask target)
{
    if (source.IsArray() || target.IsArray()) return false;
    const TypeMask both(source.GetKind().Bits() | target.GetKind().Bits());
    return (both == source.GetKind() || both == target.GetKind()) && (!both.IsDeclared() || both.IsFixedString());
}

bool IsAssignableToObject(TypeMask source, TypeMask target)
{
    if (target == KV_UNKNOWN || target == KV_OBJECT || source == KV_OBJECT) return true;
    if (!source.IsObject()) return source.IsLateBound();
    CodeUnit& code = SelectedUnit();
    const KV_Type* type = source.GetType(code);
    return type && type->IsAssignableFrom(code, target);
}

bool IsAssignableToArray(TypeMask source, TypeMask target)
{
    if (source.IsScalar())
        return (source.IsLateBound() && !source.IsObjectReference()) ||
               (source.CanHoldText() && target.IsByteOrCharArray());

    if (source.GetDims() != target.GetDims() && source.GetDims() != KV_UNKDIM && target.GetDims() != KV_UNKDIM)
        return false;
    if (source.Kind() != TypeKind::Object || target.Kind() != TypeKind::Object) return false;
    CodeUnit& code = SelectedUnit();
    return source.GetTypeGuid(code) == target.GetTypeGuid(code);
}

bool IsAssignableToScalar(TypeMask source, TypeMask target)
{
    if (target.IsLateBound()) return !source.IsNone();
    if (source.IsSpecificObjectType() && source.IsObject()) {
        const TypeMask value = source.GetValueType();
        return !value.IsObject() && value.IsAssignableTo(target);
    }
    if (target.IsNet() && source == KV_VARIANT) return true;
    if (source.IsArray()) return target.IsString() && source.GetDims() <= 1 && source.WithDims(1).IsByteOrCharArray();
    return (source.CanHoldNumber() && target.CanHoldNumber()) || (source.CanHoldText() && target.CanHoldText());
}

/// Of a sum or difference in the .NET dialect; nothing where the ordinary rules hold.
std::optional<TypeMask> NetTimeResultType(DyadicOp op, TypeMask left, TypeMask right)
{
    const auto isUntyped = [](TypeMask type) { return type == KV_VARIANT || type == KV_BOX; };
    if (isUntyped(left)) return KV_VARIANT;
    if (left != KV_DAT && left != KV_NETTIMESPAN) return std::nullopt;
    if (isUntyped(right)) return KV_VARIANT;
    if (right == KV_NETTIMESPAN) return left;
    if (left == KV_DAT && right == KV_DAT && op == KV_OPNUM_SUB) return KV_NETTIMESPAN;
    return std::nullopt;
}

bool GivesBoolean(DyadicOp op)
{
    return IsComparison(op) || op == KV_OPNUM_ANDALSO || op == KV_OPNUM_ORELSE || op == KV_OPNUM_IS ||
           op == KV_OPNUM_ISNOT || op == KV_OPNUM_LIKE;
}

} // namespace

bool TypeMasksCompatible(TypeMask left, TypeMask right)
{
    if (left.IsEnum()) left = KV_INT32;
    if (right.IsEnum()) right = KV_INT32;
    if (left.Element() != right.Element() || left.IsArray() != right.IsArray()) return false;
    return left.GetRank() == right.GetRank() || left.GetRank() == KV_UNKDIM || right.GetRank() == KV_UNKDIM;
}

bool TypeMask::Differs(TypeMask other) const { return !TypeMasksCompatible(*this, other); }

bool TypeMask::IsAssignableTo(TypeMask target) const
{
    if (target == KV_WIDEINT) target = NormalizeTypeMask(target);
    if (TypeMasksCompatible(*this, target) || HaveNestedKinds(*this, target)) return true;
    if (target == KV_ANYARRAY) return IsLateBound() || IsArray();
    if (IsRecord() || target.IsRecord()) return g_platform.records && (IsLateBound() || target.IsLateBound());
    if (target.IsObjectReference() && IsScalar()) return IsAssignableToObject(*this, target);
    return target.IsArray() ? IsAssignableToArray(*this, target) : IsAssignableToScalar(*this, target);
}

TypeMask TypeMask::GetMonadicResultType(CodeUnit& code, MonadicOp op) const
{
    const bool isFractional = *this == KV_SNG || *this == KV_DBL || *this == KV_CUR || *this == KV_DAT;
    return op == KV_OPNUM_NOT && isFractional ? FromVarType(DefaultIntegerType(code.GetDialect())) : *this;
}

TypeMask TypeMask::GetDyadicResultType(CodeUnit& code, DyadicOp op, TypeMask right) const
{
    if (code.IsNetDialect() && (op == KV_OPNUM_ADD || op == KV_OPNUM_SUB))
        if (const std::optional<TypeMask> type = NetTimeResultType(op, *this, right)) return *type;
    if (op == KV_OPNUM_CAT) return right == KV_VARIANT ? KV_VARIANT : KV_STR;

    const VARTYPE type = DyadicResultVarType(code.GetDialect(), op, TypeMaskToVarType(*this), TypeMaskToVarType(right));
    return type != VT_VARIANT && GivesBoolean(op) ? KV_BOOL : FromVarType(type);
}

} // namespace kvb
