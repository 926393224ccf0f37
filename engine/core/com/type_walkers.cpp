// Finding coclasses, event interfaces, bases and members in type information.
#include "engine/core/com/type_walkers.h"

#include "engine/core/com/com_utilities.h"
#include "engine/core/com/typelib_marks.h"

#include <korvane/automation.h>

#include <olectl.h>

namespace kvb {

/// What an extender object that wraps a control answers.
struct IObjectWrapper : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetWrappedObject(REFIID iid, void** out) = 0;

    static constexpr IID kId = {0x8A701DA0, 0x4FEB, 0x101B, {0xA8, 0x2E, 0x08, 0x00, 0x2B, 0x2B, 0x23, 0x37}};
};

namespace {

constexpr int kOtherHalfOfDual = -1;
constexpr INT kImplementationRole = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE | IMPLTYPEFLAG_FRESTRICTED;

template <class Interface>
ComPtr<Interface> QueryWrapped(IUnknown* object, bool throughWrapper = true)
{
    if (const auto wrapper = throughWrapper ? Query<IObjectWrapper>(object, IObjectWrapper::kId) : nullptr) {
        void* wrapped = nullptr;
        if (SUCCEEDED(wrapper->GetWrappedObject(__uuidof(Interface), &wrapped)) && wrapped)
            return Adopt(static_cast<Interface*>(wrapped));
    }
    return Query<Interface>(object);
}

ComPtr<ITypeInfo> ClassInfoOf(IProvideClassInfo& provider)
{
    ITypeInfo* coclass = nullptr;
    return SUCCEEDED(provider.GetClassInfo(&coclass)) ? Adopt(coclass) : nullptr;
}

INT ImplementationRole(ITypeInfo* coclass, UINT index)
{
    INT flags = 0;
    return SUCCEEDED(coclass->GetImplTypeFlags(index, &flags)) ? flags & kImplementationRole : IMPLTYPEFLAG_FRESTRICTED;
}

/// Zero for anything but a coclass.
UINT ImplementedCount(ITypeInfo* coclass)
{
    const TypeAttr attributes(coclass);
    return attributes && attributes->typekind == TKIND_COCLASS ? attributes->cImplTypes : 0;
}

template <class Matches>
ComPtr<ITypeInfo> FindCoclass(ITypeLib* library, Matches matches)
{
    const UINT count = library ? library->GetTypeInfoCount() : 0;
    for (UINT index = 0; index < count; ++index) {
        TYPEKIND kind;
        if (FAILED(library->GetTypeInfoType(index, &kind)) || kind != TKIND_COCLASS) continue;
        ComPtr<ITypeInfo> coclass = TypeLibTypeInfoAt(library, index);
        if (coclass && matches(coclass.Get())) return coclass;
    }
    return nullptr;
}

bool IsUnusableMember(ITypeInfo* type, MEMBERID member, bool hidden)
{
    if (hidden && member != DISPID_VALUE) return true;
    const Bstr name = Bstr::Adopt(OA_GetDispatchNameW(type, member));
    const wchar_t* const names[] = {name.Text()};
    MEMBERID found;
    return name.IsEmpty() || !GetIdsOfNamesInType(type, names, &found);
}

/// False when the name is nothing of those kinds, so that others are worth a try.
bool Bind(ITypeComp& members, WideText name, ULONG hash, WORD invokeKinds, BoundMember& bound)
{
    ITypeInfo* owner = nullptr;
    DESCKIND kind = DESCKIND_NONE;
    BINDPTR found{};
    if (FAILED(members.Bind(const_cast<LPOLESTR>(name.c_str()), hash, invokeKinds, &owner, &kind, &found)))
        return false;
    ComPtr<ITypeInfo> type = Adopt(owner);
    switch (kind) {
    case DESCKIND_FUNCDESC: bound.function = FuncDesc(owner, *found.lpfuncdesc); break;
    case DESCKIND_VARDESC:
    case DESCKIND_IMPLICITAPPOBJ: bound.variable = VarDesc(owner, *found.lpvardesc); break;
    case DESCKIND_TYPECOMP: Adopt(found.lptcomp).Reset(); return true;
    default: return false;
    }
    bound.type = std::move(type);
    return true;
}

/// The invoke kinds to try first and second.
std::pair<WORD, WORD> InvokeKindsFor(AssignKind use)
{
    constexpr WORD kRead = INVOKE_FUNC | INVOKE_PROPERTYGET;
    switch (use) {
    case AssignKind::Call: return {INVOKE_FUNC, INVOKE_PROPERTYGET};
    case AssignKind::Read: return {kRead, INVOKE_PROPERTYPUT};
    case AssignKind::Set: return {INVOKE_PROPERTYPUTREF, kRead};
    default: return {INVOKE_PROPERTYPUT, kRead};
    }
}

int DigitValue(wchar_t character)
{
    if (character >= L'0' && character <= L'9') return character - L'0';
    if (character >= L'A' && character <= L'F') return character - L'A' + 10;
    if (character >= L'a' && character <= L'f') return character - L'a' + 10;
    return INT_MAX;
}

} // namespace

bool SameTypeGuid(ITypeInfo* first, ITypeInfo* second)
{
    const TypeAttr one(first), other(second);
    return one && other && one->guid == other->guid;
}

bool IsHiddenType(ITypeInfo* type)
{
    const TypeAttr attributes(type);
    return attributes && (attributes->wTypeFlags & (TYPEFLAG_FHIDDEN | TYPEFLAG_FRESTRICTED));
}

ComPtr<ITypeInfo> TypeLibTypeInfoAt(ITypeLib* library, UINT index)
{
    ITypeInfo* type = nullptr;
    return library && SUCCEEDED(library->GetTypeInfo(index, &type)) ? Adopt(type) : nullptr;
}

ComPtr<ITypeInfo> CoclassDefaultInterface(ITypeInfo* coclass, bool source)
{
    const INT wanted = IMPLTYPEFLAG_FDEFAULT | (source ? IMPLTYPEFLAG_FSOURCE : 0);
    for (UINT index = 0, count = ImplementedCount(coclass); index < count; ++index) {
        if (ImplementationRole(coclass, index) == wanted) return ImplementedType(coclass, index);
    }
    return nullptr;
}

ComPtr<ITypeInfo> FindCoclassOfInterface(ITypeInfo* type)
{
    return FindCoclass(GetTypeLibOf(type).Get(), [&](ITypeInfo* coclass) {
        return SameTypeGuid(CoclassDefaultInterface(coclass, false).Get(), type);
    });
}

ComPtr<ITypeInfo> FindCoclassByName(ITypeLib* library, std::wstring_view name)
{
    return FindCoclass(library, [&](ITypeInfo* coclass) { return EqualsNoCase(NameOf(coclass).View(), name); });
}

ComPtr<ITypeInfo> CoclassOf(ITypeInfo* type)
{
    const TypeAttr attributes(type);
    return !attributes || attributes->typekind == TKIND_COCLASS ? ComPtr(type) : FindCoclassOfInterface(type);
}

ComPtr<ITypeInfo> ObjectCoclass(IUnknown* object, bool throughWrapper)
{
    if (const auto provider = QueryWrapped<IProvideClassInfo>(object, throughWrapper)) return ClassInfoOf(*provider);
    return FindCoclassOfInterface(GetDispatchTypeInfo(Query<IDispatch>(object).Get()).Get());
}

ComPtr<ITypeInfo> ObjectSourceInterface(IUnknown* object, bool throughWrapper)
{
    const auto provider = QueryWrapped<IProvideClassInfo2>(object, throughWrapper);
    if (!provider) return CoclassDefaultInterface(ObjectCoclass(object, throughWrapper).Get(), true);

    const ComPtr<ITypeLib> library = GetTypeLibOf(ClassInfoOf(*provider).Get());
    GUID iid;
    ITypeInfo* events = nullptr;
    const bool found = library && SUCCEEDED(provider->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &iid)) &&
                       SUCCEEDED(library->GetTypeInfoOfGuid(iid, &events));
    return found ? Adopt(events) : nullptr;
}

ComPtr<ITypeInfo> GetDualVtblTypeInfo(ITypeInfo* type)
{
    const TypeAttr attributes(type);
    return attributes && (attributes->wTypeFlags & TYPEFLAG_FDUAL) ? ImplementedType(type, kOtherHalfOfDual) : nullptr;
}

ComPtr<ITypeInfo> BaseInterfaceOf(ITypeInfo* type)
{
    ComPtr<ITypeInfo> table(type);
    if (const TypeAttr attributes(type); attributes && attributes->typekind == TKIND_DISPATCH)
        table = ImplementedType(type, kOtherHalfOfDual);
    const TypeAttr attributes(table.Get());
    const bool isDual =
        attributes && attributes->typekind == TKIND_INTERFACE && (attributes->wTypeFlags & TYPEFLAG_FDUAL);
    return isDual ? ImplementedType(table.Get(), 0) : nullptr;
}

std::vector<GUID> CollectBaseInterfaceIds(ITypeInfo* type)
{
    // A damaged library could make an interface its own base.
    constexpr size_t kDeepestChain = 256;
    std::vector<GUID> ids;
    for (auto base = BaseInterfaceOf(type); base && ids.size() < kDeepestChain; base = BaseInterfaceOf(base.Get())) {
        const GUID id = GetTypeInfoGuid(base.Get());
        if (id == IID_IDispatch) break;
        ids.push_back(id);
    }
    return ids;
}

std::vector<GUID> CollectInterfaceIds(ITypeInfo* coclass, const GUID& skipped)
{
    std::vector<GUID> ids;
    for (UINT index = 0, count = ImplementedCount(coclass); index < count; ++index) {
        if (ImplementationRole(coclass, index) & (IMPLTYPEFLAG_FSOURCE | IMPLTYPEFLAG_FRESTRICTED)) continue;
        const ComPtr<ITypeInfo> type = GetDispatchTypeOf(ImplementedType(coclass, index).Get());
        const GUID id = GetTypeInfoGuid(type.Get());
        if (id == IID_IDispatch || id == skipped) continue;
        ids.push_back(id);
        for (const GUID& base : CollectBaseInterfaceIds(type.Get())) ids.push_back(base);
    }
    return ids;
}

ComPtr<IConnectionPoint> FindEventConnectionPoint(IUnknown* object, ITypeInfo* eventInterface)
{
    const auto container = QueryWrapped<IConnectionPointContainer>(object);
    IConnectionPoint* point = nullptr;
    const bool found = container && SUCCEEDED(container->FindConnectionPoint(GetTypeInfoGuid(eventInterface), &point));
    return found ? Adopt(point) : nullptr;
}

std::optional<POINTF> TransformHimetricToContainer(IUnknown* object, LONG x, LONG y)
{
    ComPtr<IOleClientSite> client;
    if (const auto control = QueryWrapped<IOleObject>(object)) control->GetClientSite(client.Put());
    const auto site = Query<IOleControlSite>(client);
    POINTL himetric = {x, y};
    POINTF position = {};
    if (!site ||
        FAILED(site->TransformCoords(&himetric, &position, XFORMCOORDS_POSITION | XFORMCOORDS_HIMETRICTOCONTAINER)))
        return std::nullopt;
    return position;
}

bool IsUnusableFunction(ITypeInfo* type, const FUNCDESC& function)
{
    return (function.wFuncFlags & FUNCFLAG_FRESTRICTED) ||
           IsUnusableMember(type, function.memid, function.wFuncFlags & FUNCFLAG_FHIDDEN);
}

bool IsUnusableVariable(ITypeInfo* type, const VARDESC& variable)
{
    return IsUnusableMember(type, variable.memid, variable.wVarFlags & VARFLAG_FHIDDEN);
}

BoundMember BindMemberForAccess(ITypeComp* members, WideText name, ULONG hash, AssignKind use)
{
    BoundMember bound;
    const auto [first, second] = InvokeKindsFor(use);
    if (members && !Bind(*members, name, hash, first, bound)) Bind(*members, name, hash, second, bound);
    return bound;
}

uint16_t ParseUnsignedWord(const wchar_t*& cursor, wchar_t separator, int radix)
{
    if (!cursor || !*cursor || (separator && *cursor++ != separator)) return 0;
    uint16_t word = 0;
    for (; DigitValue(*cursor) < radix; ++cursor) word = word * radix + DigitValue(*cursor);
    return word;
}

std::optional<TYPEKIND> TypeLibMarks::TypeKindAt(UINT index) const
{
    TYPEKIND kind;
    if (FAILED(library_->GetTypeInfoType(index, &kind))) return std::nullopt;
    return kind;
}

std::optional<UINT> TypeLibMarks::IndexOfType(ITypeInfo* type) const
{
    UINT index = 0;
    if (!type || Adopt(OA_GetTypeLib(type, &index)) != library_ || index >= TypeCount()) return std::nullopt;
    return index;
}

void TypeLibMarks::MarkReferenced(UINT index)
{
    const UINT examined = FollowRedirect(index);
    if (MarkAt(examined) != TypeMark::Available) return;
    SetMark(examined, TypeMark::Waiting);
    marksChanged_ = true;
}

} // namespace kvb
