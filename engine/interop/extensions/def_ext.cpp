#include "engine/interop/extensions/def_ext.h"

#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/unit/trace.h"
#include "engine/declarations/module/block.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/extensions/def_lib.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/module_objects/module_object.h"
#include "engine/interop/net/net_calls.h"
#include "engine/interop/typelib_import/member_import.h"
#include "engine/interop/typelib_import/type_queries.h"

#include <korvane/automation.h>

namespace kvb {

namespace {

/// The members of a box are called by name, so any id that is not special serves.
constexpr DISPID kNetMemberId = 1;

/// The built-in object's members are keywords already.
constexpr std::wstring_view kBuiltinObjectName = L"KVB";

ITypeComp* FetchBinder(ComPtr<ITypeComp>& binder, const ComPtr<ITypeInfo>& type)
{
    if (!binder && type) binder = GetTypeCompOf(type.Get());
    return binder.Get();
}

} // namespace

KV_DefExt::KV_DefExt(CodeUnit& code, KV_Project& project, const ExtensionObject& definition)
    : KV_Ext(code, project, definition.site, definition.ownerMacro), library_(definition.library),
      prefix_(definition.name), qualified_(definition.qualified), flags_(definition.flags), type_(definition.type)
{
    if (const TypeAttr attributes(type_.Get()); attributes && attributes->typekind == TKIND_COCLASS) coclass_ = type_;
    if (type_) dispatchType_ = GetDefaultDispatchOfType(type_.Get());
    if (!dispatchType_) dispatchType_ = GetDispatchTypeInfo(definition.object);

    if (code.GetFeatures().earlybindingoptimized_ != EarlyBinding::Off && dispatchType_)
        vtableType_ = GetDualVtblTypeInfo(dispatchType_.Get());
    // An object may describe itself by an interface that it does not hand out, as a wrapper does.
    const GUID dual = GetTypeInfoGuid(vtableType_.Get());
    if (definition.object && !Query<IUnknown>(definition.object, dual)) vtableType_.Reset();
    if (vtableType_) guid_ = dual;
    defaultMemberPending_ = vtableType_ && !code.IsNetDialect();

    if (definition.box)
        SetBox(definition.box);
    else
        SetDispatch(definition.object);
}

KV_DefExt::~KV_DefExt() = default;

ExtensionObject KV_DefExt::Definition() const
{
    return {Site(), library_, prefix_, qualified_, GetDispatch(), GetBox(), GetOwnerMacro(), type_.Get(), flags_};
}

void KV_DefExt::SetDispatch(IDispatch* object)
{
    if (box_) return;
    KV_Ext::SetDispatch(vtableType_ ? object : nullptr);
    if (!vtableType_) object_ = ComPtr(object);
    inProcess_ = vtableType_ && object_ && IsAgileObject(object_.Get());
}

IDispatch* KV_DefExt::EnsureObject()
{
    if (flags_.Has(Scan::TypeInfoOnly) && !object_ && coclass_) CreateObjectOfCoclass();

    KV_Macro* macro = site_ && !library_ ? site_->GetMacro() : nullptr;
    KV_Macroobject* instance = macro ? code_.GetMacroobjectFor(*macro) : nullptr;
    if (!instance || &instance->Macro() != macro || instance->IsDefaultInstance()) return object_.Get();
    IDispatch* own = instance->MapExtension(*this).GetDispatch();
    return own || !flags_.Has(Scan::TypeInfoOnly) ? own : object_.Get();
}

void KV_DefExt::CreateObjectOfCoclass()
{
    object_ = Query<IDispatch>(CreateInstanceOfTypeInfo(code_, coclass_.Get(), KV_OBJECT), guid_);
    if (!object_) return RaiseError(Error::AutomationCannotCreate);
    inProcess_ = vtableType_ && IsAgileObject(object_.Get());
    Readvise();
}

void KV_DefExt::DropObject()
{
    if (!flags_.Has(Scan::TypeInfoOnly) || !coclass_) return;
    Unadvise();
    object_.Reset();
}

bool KV_DefExt::Execute(CodeUnit& code)
{
    if (box_)
        code.NewTempBoxed(box_);
    else
        code.NewTempObject(ComPtr(EnsureObject()), KV_OBJECT);
    return !code.HasPending();
}

void KV_DefExt::LoadDefaultMember()
{
    if (std::exchange(defaultMemberPending_, false)) ImportMemberByName(*this, blockPool_, Site(), {});
}

void KV_DefExt::GetPropertyValue(CodeUnit& code, IDispatch* object, bool, VARIANT& result)
{
    LoadDefaultMember();
    if (defaultGet_) return defaultGet_->GetPropertyValue(code, object, inProcess_, result);
    KV_::GetPropertyValue(code, object, inProcess_, result);
}

void KV_DefExt::LetPropertyValue(CodeUnit& code, IDispatch* object, bool, const VARIANT& source)
{
    LoadDefaultMember();
    if (defaultLet_) return defaultLet_->LetPropertyValue(code, object, inProcess_, source);
    KV_::LetPropertyValue(code, object, inProcess_, source);
}

NameMatch KV_DefExt::LookupName(WideText identifier)
{
    if (flags_.Has(Scan::System) && prefix_.empty()) return {};
    if (qualified_) return EqualsNoCase(identifier, prefix_) ? NameMatch{this, kObjectItself} : NameMatch{};
    if (identifier.size() <= prefix_.size() || !StartsWithNoCase(identifier, prefix_)) return {};
    return LookupMember(identifier.c_str() + prefix_.size());
}

NameMatch KV_DefExt::LookupMember(WideText name)
{
    if (box_) {
        if (qualified_) return {this, kNetMemberId};
        LoadNetMemberNames();
    } else if (!code_.GetFeatures().extensioncache_) {
        return SearchMember(name);
    }
    return matches_.Lookup(name, [&] { return SearchMember(name); });
}

NameMatch KV_DefExt::SearchMember(WideText name)
{
    const DISPID member = flags_.Has(Scan::TypeInfoOnly) ? FindTypeMemberId(dispatchType_.Get(), name)
                                                         : FindDispatchId(object_.Get(), name);
    return member == DISPID_UNKNOWN ? NameMatch{} : NameMatch{this, member, FindMember(name)};
}

void KV_DefExt::LoadNetMemberNames()
{
    if (std::exchange(netNamesLoaded_, true)) return;
    _NetContext* context = ScopeOf(project_, Site()).NetContext();
    const OwnedWString lines = NetContextNames(context, kNetMemberNames, BoxTypeName(box_.Get(), true), {});
    // Each line is a name, a blank and a letter for its kind.
    ForEachPiece(lines, L"\r\n", [&](std::wstring_view line) {
        matches_.Add(line.substr(0, line.rfind(L' ')), {this, kNetMemberId});
    });
}

void KV_DefExt::FillMemberCache()
{
    if (box_ || !dispatchType_) return;
    const Bstr names = Bstr::Adopt(OA_GetDispatchNamesW(dispatchType_.Get(), L""));
    ForEachPiece(names.View(), L" ", [&](std::wstring_view name) { LookupMember(OwnedWString(name)); });
}

void KV_DefExt::ClearMemberCache()
{
    matches_.Clear();
    netNamesLoaded_ = false;
}

KV_* KV_DefExt::FindMember(WideText name)
{
    // The module is known to exist only while its object is still connected to it.
    if (GetOwnerMacro()) {
        const KV_Macroobject* instance = MacroObjectFromDispatch(code_, object_.Get());
        return instance ? instance->FindPublicMember(name) : nullptr;
    }
    if (!vtableType_) return nullptr;
    if (!blocks_.FindByName(name)) ImportMemberByName(*this, blockPool_, Site(), name);
    return blocks_.FindByName(name);
}

void KV_DefExt::AddMember(KV_& member)
{
    auto& block = static_cast<KV_Block&>(member);
    blocks_.Append(&block);
    if (block.IsDefaultMember() && block.HasResult() && block.GetArgCount() == 0) {
        defaultGet_ = &block;
    } else if (block.IsDefaultMember() && block.GetProcKind() == ProcKind::Let && block.GetArgCount() == 1) {
        defaultLet_ = &block;
    } else if (TraceScope& trace = CurrentTrace(code_); trace.IsActive()) {
        TextBuffer line;
        WriteSource(line.Append(L"*EarlyBinding["));
        line.Append(block.GetName()).Append(inProcess_ ? L"/InProcess]" : L"/OutOfProcess]");
        trace.Event(TraceVerb::None, line.View());
    }
}

TypeMask KV_DefExt::MemberResultType(const MemberUse& use)
{
    if (box_) return KV_BOX;
    if (!use.name.empty() || !use.arguments.empty())
        return ResolveComMemberUse(code_, Site(), dispatchType_.Get(), GetDispTypeComp(), use, KV_VARIANT);

    // The object itself. A type promises its interface, which only an object that is bound early is known to have.
    const KV_Type* type = vtableType_ ? code_.FindExtTypeForTypeInfo(Site(), dispatchType_.Get()) : nullptr;
    return type && type->IsNamed() && type->GetTypeMask().IsObject() ? type->GetTypeMask() : KV_OBJECT;
}

ITypeComp* KV_DefExt::GetDispTypeComp() const { return FetchBinder(dispatchBinder_, dispatchType_); }

ITypeComp* KV_DefExt::GetVtblTypeComp() const { return FetchBinder(vtableBinder_, vtableType_); }

void KV_DefExt::DropTypeComps()
{
    dispatchBinder_.Reset();
    vtableBinder_.Reset();
}

void KV_DefExt::WriteSource(TextBuffer& out) const
{
    if (library_) out.Append(library_->GetName()).AppendChar(L'.');
    out.Append(prefix_);
    if (qualified_) out.AppendChar(L'.');
}

void KV_DefExt::AppendNames(TextBuffer& out) const
{
    if (flags_.Has(Scan::System) && prefix_.empty()) return;
    if (qualified_) out.Append(prefix_).AppendChar(L' ');
    if (library_)
        out.Append(library_->GetName()).AppendChar(L' ');
    else if (dispatchType_ && !EqualsNoCase(prefix_, kBuiltinObjectName))
        out.Append(Bstr::Adopt(OA_GetDispatchNamesW(dispatchType_.Get(), qualified_ ? L"." : prefix_.c_str())).View());
}

void KV_DefExt::AppendCompletionNames(TextBuffer& out, _NetContext* context, int32_t kind) const
{
    if (!box_) return;
    if (qualified_)
        out.Append(prefix_).Append(L" B\r\n");
    else if (kind == kNetMemberNames)
        out.Append(NetContextNames(context, kind, BoxTypeName(box_.Get(), true), {}));
}

void KV_DefExt::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"DefExt");
    if (library_) section.Field(L"DefLib", library_->GetName());
    section.Field(L"prefix", prefix_);
    section.Field(L"object", qualified_);
    section.Field(L"scanmode").AppendPrefixedHex(flags_.Bits());
    section.Field(L"tinfo").AppendTypeInfoRef(type_.Get());
    section.Field(L"coclasstinfo").AppendTypeInfoRef(coclass_.Get());
    section.Field(L"tinfodisp").AppendTypeInfoRef(dispatchType_.Get());
    section.Field(L"tinfodual").AppendTypeInfoRef(vtableType_.Get());
    section.Field(L"inprocess", inProcess_);
    section.Field(L"initialized", object_ || box_);
    section.Field(L"defaultpropertyblockinfo", defaultMemberPending_);
    section.Field(L"defaultpropertygetblock.id").AppendObjectName(defaultGet_, L"(none)");
    section.Field(L"defaultpropertyletblock.id").AppendObjectName(defaultLet_, L"(none)");
    KV_Ext::Dump(section);
}

} // namespace kvb
