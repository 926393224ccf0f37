// The engine's type for the type of a COM parameter, result or field.
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/type.h"

namespace kvb {

namespace {

/// A description with its pointers and arrays peeled off.
struct PeeledType {
    const TYPEDESC* element;
    int pointerLevels = 0;
    bool isArray = false;
    const ARRAYDESC* fixedArray = nullptr;
    bool supported = true;
};

PeeledType Peel(const TYPEDESC& description)
{
    for (PeeledType peeled{&description};;) {
        const TYPEDESC& outer = *peeled.element;
        if (outer.vt == VT_PTR) {
            ++peeled.pointerLevels;
            peeled.element = outer.lptdesc;
            if (peeled.isArray && peeled.element->vt != VT_USERDEFINED) peeled.supported = false;
        } else if (outer.vt == VT_SAFEARRAY) {
            peeled.isArray = true;
            peeled.element = outer.lptdesc;
        } else if (outer.vt == VT_CARRAY) {
            peeled.isArray = true;
            peeled.fixedArray = outer.lpadesc;
            peeled.element = &outer.lpadesc->tdescElem;
        } else {
            return peeled;
        }
    }
}

bool IsSupportedBaseType(VARTYPE type)
{
    return (type >= VT_I2 && type <= VT_UNKNOWN) || (type >= VT_I1 && type <= VT_I8) || type == VT_INT ||
           type == VT_UINT;
}

std::optional<DescribedType> DescribeUserType(KV_Macrosite* site, ITypeInfo* owner, const PeeledType& peeled)
{
    const ComPtr<ITypeInfo> referenced = owner ? ReferencedType(owner, peeled.element->hreftype) : nullptr;
    if (!referenced) return std::nullopt;
    CodeUnit& code = SelectedUnit();
    const KV_Type* imported = code.FindExtTypeForTypeInfo(site, referenced.Get());
    if (!imported) {
        const ComPtr<ITypeInfo> dispatchType = GetDispatchTypeOf(referenced.Get());
        if (dispatchType && dispatchType != referenced)
            imported = code.FindExtTypeForTypeInfo(site, dispatchType.Get());
    }
    if (!imported) return std::nullopt;
    const TypeMask type = imported->GetTypeMask();
    const int impliedLevels = type.IsObject() ? 1 : 0;
    return DescribedType{type.WithDims(peeled.isArray ? KV_UNKDIM : 0), peeled.pointerLevels > impliedLevels};
}

std::optional<DescribedType> DescribeBaseType(const PeeledType& peeled, int maxDims)
{
    const VARTYPE type = peeled.element->vt & ~(VT_BYREF | VT_ARRAY);
    if (type == VT_EMPTY || type == VT_VOID) return DescribedType{};
    if (!IsSupportedBaseType(type)) return std::nullopt;

    DescribedType described{TypeMask::FromVarType(type).WithDims(peeled.isArray ? KV_UNKDIM : 0),
                            peeled.pointerLevels > 0};
    if (const ARRAYDESC* array = peeled.fixedArray) {
        if (array->cDims > maxDims || array->cDims > KV_MAXDIM) return std::nullopt;
        described.mask = described.mask.WithDims(array->cDims);
        described.bounds.dims = array->cDims;
        const SAFEARRAYBOUND* bound = array->rgbounds;
        for (int dimension = 0; dimension < array->cDims; ++dimension, ++bound) {
            described.bounds.lower[dimension] = bound->lLbound;
            described.bounds.upper[dimension] = bound->lLbound + bound->cElements - 1;
        }
    }
    return described;
}

} // namespace

DescribedType TypeDescToTypeMask(KV_Macrosite* site, ITypeInfo* type, const TYPEDESC& description, int maxDims,
                                 bool variantAllowed)
{
    const PeeledType peeled = Peel(description);
    if (peeled.supported) {
        const bool isUserType = peeled.element->vt == VT_USERDEFINED;
        if (const auto described =
                isUserType ? DescribeUserType(site, type, peeled) : DescribeBaseType(peeled, maxDims))
            return *described;
    }
    return {variantAllowed && maxDims == 0 && !peeled.isArray ? KV_VARIANT : TypeMask()};
}

} // namespace kvb
