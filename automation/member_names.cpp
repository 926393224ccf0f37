// The names and the help of a type's members.
#include "automation/member_names.h"

#include "automation/strings.h"
#include "automation/types.h"
#include "base/boundary.h"
#include "base/type_descriptions.h"

#include <algorithm>

namespace kvb {
namespace {

/// OpenMode, OpenAccess and OpenShare of our own type library, which stand in for .NET enumerations.
bool IsOpenEnumeration(GUID id)
{
    constexpr GUID kOpenMode{0xB20ABCC0, 0x3858, 0x11D6, {0x8F, 0x7F, 0x00, 0x00, 0x86, 0x1E, 0xF0, 0x1D}};
    constexpr unsigned long kCount = 3;
    // Accepts three consecutive values of Data1. A smaller one wraps to a huge number and fails,
    // and once Data1 has been replaced the comparison checks the rest of the id.
    return std::exchange(id.Data1, kOpenMode.Data1) - kOpenMode.Data1 < kCount && id == kOpenMode;
}

bool DropsEnumerationPrefix(ITypeInfo* type, const MemberStyle& style)
{
    const TypeAttr attributes(type);
    if (!attributes || attributes->typekind != TKIND_ENUM) return false;
    // Only the existence of the name counts; adopting it makes sure that it is freed.
    return (style.netNames && Bstr::Adopt(OA_GetNetTypeName(type))) ||
           (style.dialect == MemberStyle::Net && IsOpenEnumeration(attributes->guid));
}

// Functions come before variables and every name ends with a space, as in "x.Add x.Count " for the
// prefix "x.". A property with a get and a put has two function descriptions and is therefore
// listed twice.
std::wstring ListVisibleMembers(ITypeInfo* type, const std::wstring& prefix)
{
    std::wstring list;
    const TypeAttr attributes(type);
    if (!attributes) return list;
    for (UINT index = 0; index < attributes->cFuncs; ++index) {
        const FuncDesc function(type, index);
        if (!function) continue;
        const Bstr name = GetMemberName(type, function->memid);
        if (!IsHiddenFunction(*function, name)) list += prefix + name.Text() + L' ';
    }
    for (UINT index = 0; index < attributes->cVars; ++index) {
        const VarDesc variable(type, index);
        if (!variable) continue;
        const Bstr name = GetMemberName(type, variable->memid);
        if (!IsHiddenVariable(*variable, name)) list += prefix + name.Text() + L' ';
    }
    return list;
}

} // namespace

Bstr GetMemberName(ITypeInfo* type, MEMBERID member, const MemberStyle& style)
{
    Bstr name = NameOf(type, member);
    if (!name) {
        constexpr wchar_t kDefaultProperty[] = L"_DefaultProperty_";
        // A nameless value member still gets a name if the type knows this one, so that a default
        // property can be shown.
        const bool isDefault =
            member == DISPID_VALUE && OA_GetTypeDispatchIDW(type, kDefaultProperty) != DISPID_UNKNOWN;
        return isDefault ? Bstr(kDefaultProperty) : Bstr();
    }
    // MEMBERID_NIL stands for the type itself, whose own name must stay whole.
    if (member == MEMBERID_NIL || !DropsEnumerationPrefix(type, style)) return name;
    const Bstr prefix = NameOf(type);
    const std::wstring_view whole = name.View();
    // In an enumeration Color, "Color_Red" becomes "Red". "ColorRed" has no underscore after the
    // prefix and "Color_" would leave nothing, so both stay as they are.
    if (whole.size() <= prefix.Length() + 1 || !whole.starts_with(prefix.View()) || whole[prefix.Length()] != L'_')
        return name;
    return Bstr(whole.substr(prefix.Length() + 1));
}

// The default member stays visible even when it is flagged hidden, but the restricted flag hides
// that one too. A nameless function counts as hidden, which lets callers use the name without a
// further test.
bool IsHiddenFunction(const FUNCDESC& function, const Bstr& name)
{
    constexpr const wchar_t* kLifeCycle[] = {L"Class_Initialize", L"Class_Terminate", L"Form_Initialize",
                                             L"Form_Terminate"};
    return (function.wFuncFlags & FUNCFLAG_FRESTRICTED) ||
           ((function.wFuncFlags & FUNCFLAG_FHIDDEN) && function.memid != DISPID_VALUE) || name.IsEmpty() ||
           std::ranges::any_of(kLifeCycle, [&](const wchar_t* hidden) { return OA_StrCmpi(name.Text(), hidden) == 0; });
}

bool IsHiddenVariable(const VARDESC& variable, const Bstr& name)
{
    return ((variable.wVarFlags & VARFLAG_FHIDDEN) && variable.memid != DISPID_VALUE) || name.IsEmpty();
}

KVB_API(BSTR) OA_GetDispatchNameW(ITypeInfo* type, MEMBERID member)
{
    // The type's own name is read from the type as given; member ids are looked up in the resolved
    // dispatch type.
    return (member == MEMBERID_NIL ? NameOf(type) : GetMemberName(ResolveDispatchType(type).Get(), member)).Detach();
}

KVB_API(BSTR) OA_GetDispatchNameA(ITypeInfo* type, MEMBERID member)
{
    return OA_2BSTRA(OA_GetDispatchNameW(type, member));
}

KVB_API(BSTR) OA_GetDispatchNamesW(ITypeInfo* type, LPCWSTR prefix)
{
    if (!type) return nullptr;
    return Boundary(nullptr, [&] {
        return Bstr(ListVisibleMembers(ResolveDispatchType(type).Get(), prefix ? prefix : L"")).Detach();
    });
}

KVB_API(BSTR) OA_GetDispatchNamesA(ITypeInfo* type, LPCSTR prefix)
{
    return OA_2BSTRA(OA_GetDispatchNamesW(type, ToWide(prefix).Text()));
}

KVB_API(BSTR) OA_GetTypeHelpFileW(ITypeInfo* type, MEMBERID member, DWORD* helpContext, BSTR* documentation)
{
    // Cleared before any return, since OA_GetTypeHelpFileA converts whatever is found here even
    // after a failure.
    if (documentation) *documentation = nullptr;
    if (!type) return nullptr;
    // Help on the type itself comes from the type as given, help on a member from its dispatch
    // type if there is one. The owner has to outlive `source`, which refers to it.
    const auto dispatchType = Adopt(member == MEMBERID_NIL ? nullptr : OA_GetDispatchType(type));
    ITypeInfo& source = dispatchType ? *dispatchType : *type;
    Bstr helpFile;
    return SUCCEEDED(source.GetDocumentation(member, nullptr, documentation, helpContext, helpFile.Put()))
               ? helpFile.Detach()
               : nullptr;
}

KVB_API(BSTR) OA_GetTypeHelpFileA(ITypeInfo* type, MEMBERID member, DWORD* helpContext, BSTR* documentation)
{
    BSTR helpFile = OA_GetTypeHelpFileW(type, member, helpContext, documentation);
    if (documentation) *documentation = OA_2BSTRA(*documentation);
    return OA_2BSTRA(helpFile);
}

} // namespace kvb
