#include "engine/interop/module_objects/descriptions.h"

#include "engine/core/variant/stores.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/declarations/module/block.h"
#include "engine/declarations/types/def_type.h"

namespace kvb {

namespace {

TYPEDESC Wrapped(NodePool& pool, VARTYPE wrapper, const TYPEDESC& inner)
{
    TYPEDESC outer{};
    outer.vt = wrapper;
    outer.lptdesc = pool.Make<TYPEDESC>(inner);
    return outer;
}

/// A declared type is referred to by its mask.
TYPEDESC DescribeMask(NodePool& pool, TypeMask type)
{
    if (type.IsArray()) return Wrapped(pool, VT_SAFEARRAY, DescribeMask(pool, type.Element()));

    TYPEDESC description{};
    if ((type.IsRecord() || type.IsEnum() || type.IsObject()) && type.Id() != 0) {
        description.vt = VT_USERDEFINED;
        description.hreftype = type.Bits();
    } else {
        description.vt = type.IsNone() ? VARTYPE{VT_VOID} : TypeMaskToVarType(type);
    }
    return description;
}

TYPEDESC DescribeStorage(NodePool& pool, const KV_& symbol)
{
    const TypeMask element = symbol.GetTypeMask().Element();
    TYPEDESC description = DescribeMask(pool, element);
    if (element.IsSpecificObjectType() && element.IsObject()) description = Wrapped(pool, VT_PTR, description);
    if (symbol.GetTypeMask().IsScalar()) return description;

    const std::span<const int32_t> lower = symbol.GetLowerBounds();
    const std::span<const int32_t> upper = symbol.GetUpperBounds();
    if (lower.empty()) return Wrapped(pool, VT_SAFEARRAY, description);

    auto* array = static_cast<ARRAYDESC*>(pool.Alloc(sizeof(ARRAYDESC) + lower.size() * sizeof(SAFEARRAYBOUND)));
    array->tdescElem = description;
    array->cDims = lower.size();
    SAFEARRAYBOUND* bound = array->rgbounds;
    for (size_t dimension = 0; dimension < lower.size(); ++dimension)
        *bound++ = {static_cast<ULONG>(upper[dimension] - lower[dimension] + 1), lower[dimension]};
    description.vt = VT_CARRAY;
    description.lpadesc = array;
    return description;
}

KV_Value* DefaultOf(const KV_Block& procedure, int parameter)
{
    KV_* declaration = procedure.GetArgDefault(parameter);
    return declaration ? declaration->GetConstValue() : nullptr;
}

Variant& KeepConstant(NodePool& pool, KV_Value& constant)
{
    return *pool.Make<Variant>(VariantCopyByValue(ValueToVariant(constant)));
}

short CountOptionalParameters(const KV_Block& procedure)
{
    short count = 0;
    for (int index = procedure.GetListedArgCount(); index-- > 0; ++count) {
        if (procedure.GetArgKind(index) == ArgKind::ParamArray) return -1;
        if (procedure.GetArgKind(index) == ArgKind::Required || DefaultOf(procedure, index)) break;
    }
    return count;
}

} // namespace

INVOKEKIND InvokeKindOf(const KV_Block& procedure)
{
    switch (procedure.GetProcKind()) {
    case ProcKind::Get: return INVOKE_PROPERTYGET;
    case ProcKind::Let: return INVOKE_PROPERTYPUT;
    case ProcKind::Set: return INVOKE_PROPERTYPUTREF;
    default: return INVOKE_FUNC;
    }
}

FunctionDescription::FunctionDescription(const KV_Block& procedure, MEMBERID member) : FUNCDESC{}
{
    memid = member;
    funckind = FUNC_DISPATCH;
    invkind = InvokeKindOf(procedure);
    callconv = CC_STDCALL;
    cParams = procedure.GetArgCount();
    cParamsOpt = CountOptionalParameters(procedure);
    elemdescFunc.tdesc = DescribeMask(pool_, procedure.GetTypeMask());
    if (procedure.GetAccess() == Access::Private || procedure.GetAccess() == Access::Friend)
        wFuncFlags = FUNCFLAG_FRESTRICTED;

    if (cParams != 0) lprgelemdescParam = static_cast<ELEMDESC*>(pool_.Alloc(cParams * sizeof(ELEMDESC)));
    for (int index = 0; index < cParams; ++index) {
        ELEMDESC& parameter = lprgelemdescParam[index] = {};
        parameter.tdesc = DescribeMask(pool_, procedure.GetArgType(index));
        if (procedure.IsArgByRef(index)) parameter.tdesc = Wrapped(pool_, VT_PTR, parameter.tdesc);
        if (KV_Value* constant = DefaultOf(procedure, index)) {
            parameter.paramdesc.wParamFlags = PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT;
            parameter.paramdesc.pparamdescex =
                pool_.Make<PARAMDESCEX>(PARAMDESCEX{sizeof(PARAMDESCEX), KeepConstant(pool_, *constant)});
        }
    }
}

VariableDescription::VariableDescription(KV_& symbol, MEMBERID member) : VARDESC{}
{
    memid = member;
    elemdescVar.tdesc = DescribeStorage(pool_, symbol);
    if (KV_Value* constant = symbol.IsConstant() == Constness::Constant ? symbol.GetConstValue() : nullptr) {
        varkind = VAR_CONST;
        lpvarValue = &KeepConstant(pool_, *constant);
    } else if (symbol.IsConstant() == Constness::RecordField) {
        varkind = VAR_PERINSTANCE;
        oInst = static_cast<KV_Elem&>(symbol).GetOffset();
    } else {
        varkind = VAR_DISPATCH;
    }
}

} // namespace kvb
