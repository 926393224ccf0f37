// Loading type libraries, and going from one type to a related one.
#include "automation/types.h"

#include "automation/binder.h"
#include "automation/strings.h"
#include "automation/type_info.h"
#include "base/boundary.h"
#include "base/type_descriptions.h"
#include "base/variant.h"
#include "resources/resource_ids.h"

namespace kvb {
namespace {

/// A binder for a type that has none of its own.
class OA_TypeComp2 final : public MemberBinder {
public:
    OA_TypeComp2(ITypeInfo* reported, ComPtr<ITypeInfo2> members) : MemberBinder(reported), members_(std::move(members))
    {
    }

private:
    HRESULT Find(wchar_t* name, WORD flags, DESCKIND& kind, BINDPTR& found) override
    {
        MEMBERID member = MEMBERID_NIL;
        HRESULT status = members_->GetIDsOfNames(&name, 1, &member);
        if (FAILED(status)) return status;
        UINT index = 0;
        if (SUCCEEDED(members_->GetFuncIndexOfMemId(member, static_cast<INVOKEKIND>(flags), &index))) {
            kind = DESCKIND_FUNCDESC;
            return members_->GetFuncDesc(index, &found.lpfuncdesc);
        }
        kind = DESCKIND_VARDESC;
        status = members_->GetVarIndexOfMemId(member, &index);
        return FAILED(status) ? status : members_->GetVarDesc(index, &found.lpvardesc);
    }

    ComPtr<ITypeInfo2> members_;
};

/// What a call gives through its last argument; null when it fails.
template <class T, class Call>
ComPtr<T> Obtain(Call call)
{
    T* result = nullptr;
    return SUCCEEDED(call(&result)) ? Adopt(result) : nullptr;
}

ComPtr<ITypeInfo> DefaultInterface(ITypeInfo* coclass, UINT interfaceCount)
{
    constexpr INT kRelevant = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE | IMPLTYPEFLAG_FRESTRICTED;
    for (UINT index = 0; index < interfaceCount; ++index) {
        INT flags = 0;
        if (coclass->GetImplTypeFlags(index, &flags) == E_NOTIMPL && index == 0) flags = IMPLTYPEFLAG_FDEFAULT;
        if ((flags & kRelevant) != IMPLTYPEFLAG_FDEFAULT) continue;
        ComPtr<ITypeInfo> candidate = ImplementedType(coclass, index);
        const TypeAttr attributes(candidate.Get());
        if (attributes && (attributes->typekind == TKIND_INTERFACE || attributes->typekind == TKIND_DISPATCH))
            return candidate;
    }
    return nullptr;
}

} // namespace

ComPtr<ITypeLib> LoadModuleTypeLib(HINSTANCE module, std::wstring& path)
{
    if (!module) module = ThisModule();
    wchar_t file[2 * MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, file, std::size(file));
    if (length == 0 || length >= std::size(file)) return nullptr;

    const auto load = [&](ITypeLib** out) { return LoadTypeLib(path.c_str(), out); };
    path = file;
    if (module == ThisModule()) path += L'\\' + std::to_wstring(KVB_TYPELIB_RESOURCE);
    if (auto library = Obtain<ITypeLib>(load)) return library;

    const size_t dot = path.rfind(L'.');
    if (dot == path.npos) return nullptr;
    path = path.substr(0, dot) + L".TLB";
    return Obtain<ITypeLib>(load);
}

ComPtr<ITypeInfo> ResolveTypeAlias(ITypeInfo* type, VARTYPE& builtIn)
{
    constexpr int kLongestChain = 64; // a damaged library may hold a circle
    builtIn = VT_EMPTY;
    ComPtr<ITypeInfo> current(type);
    for (int step = 0; current && step < kLongestChain; ++step) {
        const TypeAttr attributes(current.Get());
        if (!attributes || attributes->typekind != TKIND_ALIAS) return current;
        const TYPEDESC& target = attributes->tdescAlias;
        if (target.vt != VT_USERDEFINED) {
            if (target.vt != VT_PTR && target.vt != VT_SAFEARRAY && target.vt != VT_CARRAY) builtIn = target.vt;
            break;
        }
        current = ReferencedType(current.Get(), target.hreftype);
    }
    return nullptr;
}

ComPtr<ITypeInfo> ResolveDispatchType(ITypeInfo* type)
{
    if (const OA_TypeInfo* own = OA_TypeInfo::Recognise(type)) return ComPtr(own->InterfaceType());
    VARTYPE builtIn;
    ComPtr<ITypeInfo> resolved = ResolveTypeAlias(type, builtIn);
    if (!resolved) resolved = ComPtr(type);
    const auto dispatchType = Adopt(OA_GetDispatchType(resolved.Get()));
    return dispatchType ? dispatchType : resolved;
}

GUID GuidOfType(ITypeInfo* type)
{
    const TypeAttr attributes(type);
    return attributes ? attributes->guid : GUID_NULL;
}

bool GuidFromText(const wchar_t* text, GUID& id)
{
    return text && *text && SUCCEEDED(*text == L'{' ? IIDFromString(text, &id) : CLSIDFromString(text, &id));
}

std::wstring GuidToText(const GUID& id)
{
    wchar_t text[40];
    StringFromGUID2(id, text, std::size(text));
    return text;
}

KVB_API(ITypeLib*) OA_LoadLib(HINSTANCE module)
{
    std::wstring path;
    return Boundary(nullptr, [&] { return LoadModuleTypeLib(module, path).Detach(); });
}

KVB_API(ITypeInfo*) OA_LoadType(ITypeLib* library, const GUID* id)
{
    if (!library || !id) return nullptr;
    return Obtain<ITypeInfo>([&](auto out) { return library->GetTypeInfoOfGuid(*id, out); }).Detach();
}

KVB_API(ITypeInfo*) OA_GetType(IDispatch* object)
{
    if (!object) return nullptr;
    auto type = Obtain<ITypeInfo>([&](auto out) { return object->GetTypeInfo(0, kEnglishLocale, out); });
    return (type ? type : Query<ITypeInfo>(object)).Detach();
}

KVB_API(ITypeLib*) OA_GetTypeLib(ITypeInfo* type, UINT* index)
{
    UINT position = 0;
    auto library =
        Obtain<ITypeLib>([&](auto out) { return type ? type->GetContainingTypeLib(out, &position) : E_POINTER; });
    if (index) *index = library ? position : UINT_MAX;
    return library.Detach();
}

KVB_API(ITypeInfo*) OA_GetDispatchType(ITypeInfo* type)
{
    if (!type) return nullptr;
    TYPEATTR* lent = nullptr;
    const HRESULT status = type->GetTypeAttr(&lent);
    if (FAILED(status)) return status == E_NOTIMPL ? ComPtr(type).Detach() : nullptr;
    const TYPEATTR attributes = *lent;
    type->ReleaseTypeAttr(lent);

    switch (attributes.typekind) {
    case TKIND_MODULE:
    case TKIND_ALIAS:
    case TKIND_UNION: return nullptr;
    case TKIND_COCLASS: return DefaultInterface(type, attributes.cImplTypes).Detach();
    default: return ComPtr(type).Detach();
    }
}

KVB_API(ITypeInfo*) OA_GetCoclassType(ITypeInfo* type)
{
    const auto library = Adopt(OA_GetTypeLib(type, nullptr));
    const GUID wanted = GuidOfType(type);
    const UINT count = library && wanted != GUID_NULL ? library->GetTypeInfoCount() : 0;
    for (UINT index = 0; index < count; ++index) {
        auto candidate = Obtain<ITypeInfo>([&](auto out) { return library->GetTypeInfo(index, out); });
        const auto served = Adopt(OA_GetDispatchType(candidate.Get()));
        if (served != candidate && GuidOfType(served.Get()) == wanted) return candidate.Detach();
    }
    return ComPtr(type).Detach();
}

KVB_API(BSTR) OA_GetNetTypeName(ITypeInfo* type)
{
    constexpr GUID kManagedName{0x0F21F359, 0xAB84, 0x41E8, {0x9A, 0x78, 0x36, 0xD1, 0x10, 0xE6, 0xD2, 0xF9}};
    Variant name;
    if (const auto extended = Query<ITypeInfo2>(type)) extended->GetCustData(kManagedName, &name);
    return name.vt == VT_BSTR ? name.Detach().bstrVal : nullptr;
}

KVB_API(ITypeComp*) OA_GetComp(ITypeInfo* type)
{
    if (!type) return nullptr;
    if (auto binder = Obtain<ITypeComp>([&](auto out) { return type->GetTypeComp(out); })) return binder.Detach();
    auto members = Query<ITypeInfo2>(ResolveDispatchType(type));
    return members ? new (std::nothrow) OA_TypeComp2(type, std::move(members)) : nullptr;
}

} // namespace kvb
