#include "engine/interop/typelib_import/function_shape.h"

#include "automation/strings.h"

namespace kvb {

FunctionShape::FunctionShape(const FUNCDESC& function)
    : function_(function), listed_(function.lprgelemdescParam, function.cParams)
{
    const TYPEDESC& declared = function.elemdescFunc.tdesc;
    const bool lastIsValue =
        !listed_.empty() &&
        (IsSetter() || (declared.vt == VT_HRESULT && (listed_.back().paramdesc.wParamFlags & PARAMFLAG_FRETVAL)));
    if (lastIsValue) {
        value_ = &listed_.back().tdesc;
        listed_ = listed_.first(listed_.size() - 1);
    } else if (declared.vt != VT_HRESULT && declared.vt != VT_VOID && declared.vt != VT_EMPTY) {
        value_ = &declared;
    }
}

bool FunctionShape::IsOptional(size_t position) const
{
    const size_t trailing = HasParamArray() ? 1 : function_.cParamsOpt > 0 ? function_.cParamsOpt : 0;
    return position + trailing >= listed_.size() ||
           (listed_[position].paramdesc.wParamFlags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT | PARAMFLAG_FLCID));
}

std::vector<OwnedWString> FunctionShape::Names(ITypeInfo* type) const
{
    static_assert(sizeof(Bstr) == sizeof(BSTR));
    std::vector<Bstr> given(function_.cParams + 1);
    UINT count = 0;
    type->GetNames(function_.memid, given.front().Address(), given.size(), &count);

    std::vector<OwnedWString> names;
    for (const Bstr& name : given) {
        if (name.IsEmpty() && !names.empty())
            names.push_back(TextBuffer().Append(L"Param").AppendNumber(names.size(), 10, -2).ToOwnedWString());
        else
            names.emplace_back(name.View());
    }
    return names;
}

ULONG BindingHashOf(WideText name) { return LHashValOfNameSys(SYS_WIN32, kEnglishLocale, name.c_str()); }

} // namespace kvb
