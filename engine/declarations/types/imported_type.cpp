// The classes, interfaces and enumerations of type libraries and extensions.
#include "engine/declarations/types/imported_type.h"

#include "base/type_descriptions.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/dump_writer.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/module/block.h"
#include "engine/declarations/types/record_type.h"
#include "engine/declarations/types/type_table.h"
#include "engine/interop/extensions/def_const.h"
#include "engine/interop/typelib_import/member_check.h"
#include "engine/interop/typelib_import/member_import.h"
#include "engine/interop/typelib_import/type_queries.h"

#include <algorithm>

namespace kvb {

namespace {

// Wraps the object types, interfaces and enumerations of type libraries as types of the language.
// NewExtType chooses between a record and an object wrapper; the latter works out its GUIDs and
// interfaces in Describe, links itself to a class or interface of the same GUID and enters the
// type table. Members, constants and the default member are looked up on demand and then kept in
// the object. Type checks compare the GUIDs collected at the start, and creating an object may end
// with a call to a registered initializer.
bool ContainsGuid(std::span<const GUID> guids, const GUID& wanted)
{
    return std::ranges::find(guids, wanted) != guids.end();
}

void WriteGuids(DumpWriter& parent, std::wstring_view title, std::span<const GUID> guids)
{
    DumpWriter section(parent, title);
    for (const GUID& guid : guids) section.Field(L"guid").AppendGuid(guid);
}

/// No type when reading the default member is not possible.
TypeMask DefaultMemberTypeOf(KV_Macrosite* site, ITypeInfo* type)
{
    const TypeAttr attributes(type);
    if (!attributes) return {};
    for (UINT i = 0; i < attributes->cFuncs; ++i) {
        const FuncDesc function(type, i);
        // The default member is the one with DISPID_VALUE. A function that only sets the property
        // is passed over, as its type says nothing about reading.
        if (!function || function->memid != DISPID_VALUE || !(function->invkind & (INVOKE_FUNC | INVOKE_PROPERTYGET)))
            continue;
        const ELEMDESC* result = &function->elemdescFunc;
        // A function that returns HRESULT hands its real result to the last parameter, marked as
        // retval. For `HRESULT get_Value(long i, BSTR* result)` that is parameter 1 of 2. Without
        // parameters, or without the mark, there is nothing to read.
        if (result->tdesc.vt == VT_HRESULT) {
            if (function->cParams == 0) return {};
            result = &function->lprgelemdescParam[function->cParams - 1];
            if (!(result->paramdesc.wParamFlags & PARAMFLAG_FRETVAL)) return {};
        }
        return TypeDescToTypeMask(site, type, result->tdesc, 0, true).mask;
    }
    for (UINT i = 0; i < attributes->cVars; ++i)
        if (const VarDesc variable(type, i); variable && variable->memid == DISPID_VALUE)
            return TypeDescToTypeMask(site, type, variable->elemdescVar.tdesc, 0, true).mask;
    return {};
}

} // namespace

ComPtr<KV_Type> NewExtType(CodeUnit& code, std::wstring_view name, KV_Macrosite* site, ITypeInfo* description,
                           Flags<ImportFlag> flags, ImportedKind kind)
{
    // Tested before construction, because both constructors add the new type to the table. The
    // caller gets null when the table is full.
    if (!code.Types().HasRoom()) return nullptr;
    if (kind == ImportedKind::Record) return Adopt<KV_Type>(new KV_ExtRecDefType(code, name, site, description));
    return Adopt<KV_Type>(new KV_ExtObjectType(code, name, site, description, flags, kind));
}

void AppendImportedNames(TextBuffer& out, WideText typeName, ITypeInfo* members)
{
    out.Append(typeName).AppendChar(L' ');
    const TypeAttr attributes(members);
    if (!attributes) return;
    // Shared by both loops and compared with the direct neighbour only: ids 1, 1, 2 write two
    // names, but 1, 2, 1 would write three.
    MEMBERID previous = MEMBERID_NIL;
    const auto append = [&](MEMBERID member) {
        // The accessors of a property follow each other.
        if (std::exchange(previous, member) != member)
            out.AppendChar(L'.').Append(GetTypeMemberName(members, member)).AppendChar(L' ');
    };
    for (UINT i = 0; i < attributes->cFuncs; ++i)
        if (const FuncDesc function(members, i); function && !IsUnusableFunction(members, *function))
            append(function->memid);
    for (UINT i = 0; i < attributes->cVars; ++i)
        if (const VarDesc variable(members, i); variable && !IsUnusableVariable(members, *variable))
            append(variable->memid);
}

KV_ExtObjectType::KV_ExtObjectType(CodeUnit& code, std::wstring_view name, KV_Macrosite* site, ITypeInfo* description,
                                   Flags<ImportFlag> flags, ImportedKind kind)
    : KV_ObjectType(code.Types(), GUID{}), code_(code), name_(name), site_(site), flags_(flags), kind_(kind),
      description_(description)
{
    // Describe comes first, so that the GUIDs and links are set when the type enters the table.
    if (IsNamed() && description) Describe();
    code.Types().AddImported(*this);
}

KV_ExtObjectType::~KV_ExtObjectType()
{
    // Class and interface hold plain pointers to each other. Whichever goes first must clear the
    // other's pointer, or it would be left pointing to a destroyed object.
    if (coclass_) coclass_->defaultInterface_ = nullptr;
    if (defaultInterface_) defaultInterface_->coclass_ = nullptr;
}

void KV_ExtObjectType::Describe()
{
    actualGuid_ = GetTypeInfoGuid(description_.Get());
    TypeMask builtIn;
    const ComPtr<ITypeInfo> resolved = ResolveAliasTypeInfo(description_.Get(), &builtIn);
    // An alias of a built-in type, such as a typedef of long, needs no type of its own: from here
    // on GetTypeMask answers with the built-in mask.
    if (!builtIn.IsNone()) {
        kind_ = ImportedKind::Alias;
        aliasMask_ = builtIn;
    }
    dispatchType_ = GetDefaultDispatchOfType(resolved.Get());
    const TypeAttr held(dispatchType_.Get());
    // Bare means that the interface cannot be called through IDispatch: it is neither a dispatch
    // interface nor marked dispatchable, or none was found.
    bareInterface_ = !held || (held->typekind != TKIND_DISPATCH && !(held->wTypeFlags & TYPEFLAG_FDISPATCHABLE));
    // With early binding off there is no vtable type. Then FindMember gives null and
    // LoadDefaultMember imports nothing.
    if (code_.GetFeatures().earlybindingoptimized_ != EarlyBinding::Off)
        vtableType_ = GetDualVtblTypeInfo(dispatchType_.Get());
    membersPending_ = static_cast<bool>(vtableType_);
    // For a class this is the GUID of its default interface, while actualGuid_ stays that of the
    // class. LinkToNamesake tells the two apart by that difference, so both must be set before it
    // runs.
    typeGuid_ = dispatchType_ ? GetTypeInfoGuid(dispatchType_.Get()) : actualGuid_;
    LinkToNamesake();
    interfaces_ = CollectInterfaceIds(resolved.Get(), typeGuid_);
    ancestors_ = CollectBaseInterfaceIds(dispatchType_.Get());
}

/// A class and its default interface share their type GUID, and so do an enumeration and its aliases.
void KV_ExtObjectType::LinkToNamesake()
{
    KV_Type* found = Table()->FindByGuid(typeGuid_, this);
    KV_ExtObjectType* other = found ? found->AsExtObjectType() : nullptr;
    // An equal name means the same type met again, not its counterpart, so there is nothing to
    // link.
    if (!other || EqualsNoCase(other->name_, name_)) return;
    const bool isInterface = typeGuid_ == actualGuid_;
    if (!isInterface && IsEnumType() && other->IsEnumType()) {
        kind_ = ImportedKind::Alias;
        aliasMask_ = other->GetTypeMask();
    } else if (!other->GetTypeMask().IsSpecificObjectType()) {
        // Only object types are paired as class and interface.
        return;
    } else if (isInterface && !other->defaultInterface_) {
        // Either side may be imported first, so each case sets both pointers. The first pair
        // stands: a type that already has a partner is not linked again.
        coclass_ = other;
        other->defaultInterface_ = this;
    } else if (!isInterface && !other->coclass_) {
        defaultInterface_ = other;
        other->coclass_ = this;
    }
}

TypeMask KV_ExtObjectType::GetTypeMask() const
{
    if (kind_ == ImportedKind::Alias) return aliasMask_;
    return TypeMask(IsEnumType() ? TypeKind::Enum : TypeKind::Object, Id());
}

bool KV_ExtObjectType::IsNamed() const
{
    // A name that ends in a dot, an exclamation mark or a space does not count as a name, and such
    // a type is neither described nor listed.
    return !name_.empty() && name_.back() != L'.' && name_.back() != L'!' && name_.back() != L' ';
}

ITypeComp* KV_ExtObjectType::GetDispTypeComp() const
{
    // Fetched on first use and kept. A failed fetch leaves null, so the next call tries again.
    if (!dispatchComp_) dispatchComp_ = GetTypeCompOf(dispatchType_.Get());
    return dispatchComp_.Get();
}

ITypeComp* KV_ExtObjectType::GetVtblTypeComp() const
{
    if (!vtableComp_) vtableComp_ = GetTypeCompOf(vtableType_.Get());
    return vtableComp_.Get();
}

KV_* KV_ExtObjectType::FindMember(WideText name)
{
    if (!vtableType_) return nullptr;
    // The import adds what it finds to members_, which is why the list is searched again below. An
    // empty name asks for the default member, for which no result is returned here.
    if (!members_.FindByName(name)) ImportMemberByName(*this, memberPool_, site_.Get(), name);
    if (name.empty()) return nullptr;
    KV_* member = members_.FindByName(name);
    // A text with the missing name takes its place in the list, so that the next lookup finds it
    // and does not search the library again.
    if (!member) members_.Append(memberPool_.Make<KV_MyText>(name));
    return AsBlock(member);
}

void KV_ExtObjectType::AddMember(KV_& member)
{
    members_.Append(&member);
    KV_Block* block = AsBlock(&member);
    if (!block || !block->IsDefaultMember()) return;
    // Only a getter without arguments and a Let with just the value can stand for the object
    // itself. A default member with an index, such as Item(i), is listed but not used here.
    if (block->HasResult() && block->GetArgCount() == 0) defaultGetter_ = block;
    if (block->GetProcKind() == ProcKind::Let && block->GetArgCount() == 1) defaultSetter_ = block;
}

void KV_ExtObjectType::LoadDefaultMember()
{
    // The flag is cleared before the import, so the import runs at most once, even if it leads
    // back here.
    if (std::exchange(membersPending_, false)) ImportMemberByName(*this, memberPool_, site_.Get(), {});
}

KV_* KV_ExtObjectType::FindMemberConst(WideText name)
{
    if (!IsEnumType()) return nullptr;
    if (KV_* known = constants_.FindByName(name)) return known;
    const ComPtr<ITypeInfo> resolved = ResolveAliasTypeInfo(description_.Get());
    std::optional<Variant> value = FindConstInTypeInfo(resolved.Get(), name);
    // That is how .NET exports the members of an enumeration.
    if (!value) value = FindConstInTypeInfo(resolved.Get(), Concat(name_, L"_", name));
    // The value is kept under the name asked for. For an enumeration Color, asking for Red tries
    // Red, then Color_Red, and stores the result as Red.
    if (!value) return nullptr;
    constants_.Append(memberPool_.Make<KV_DefVariant>(name, std::move(*value)));
    return constants_.Last();
}

TypeMask KV_ExtObjectType::ResolveMemberType(CodeUnit& code, const MemberUse& member)
{
    return ResolveComMemberUse(code, site_.Get(), dispatchType_.Get(), GetDispTypeComp(), member, GetTypeMask());
}

TypeMask KV_ExtObjectType::GetDefaultMemberTypeMask() const
{
    // The optional also keeps the answer that there is no type, so the library is searched only
    // once.
    if (!defaultMemberType_) defaultMemberType_ = DefaultMemberTypeOf(site_.Get(), dispatchType_.Get());
    return *defaultMemberType_;
}

void KV_ExtObjectType::GetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, VARIANT& result)
{
    // Must come before the test: defaultGetter_ is set only when the default member has been
    // added. Without a getter the base class reads the value.
    LoadDefaultMember();
    if (defaultGetter_) return defaultGetter_->GetPropertyValue(code, object, direct, result);
    KV_ObjectType::GetPropertyValue(code, object, direct, result);
}

void KV_ExtObjectType::LetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, const VARIANT& source)
{
    LoadDefaultMember();
    if (defaultSetter_) return defaultSetter_->LetPropertyValue(code, object, direct, source);
    KV_ObjectType::LetPropertyValue(code, object, direct, source);
}

bool KV_ExtObjectType::AcceptsTypeMask(TypeMask mask)
{
    if (!mask.IsObject()) return false;
    // This changes the type: from now on IsGuid accepts the GUID of `mask`, and so do the
    // assignment checks built on it.
    interfaces_.push_back(mask.GetTypeGuid(code_));
    return true;
}

bool KV_ExtObjectType::HasAncestor(const GUID& guid) const { return ContainsGuid(ancestors_, guid); }

bool KV_ExtObjectType::IsGuid(const GUID& guid) const { return guid == typeGuid_ || ContainsGuid(interfaces_, guid); }

bool KV_ExtObjectType::Implements(const GUID& guid) const
{
    const auto implements = [&](const KV_ExtObjectType& type) { return type.IsGuid(guid) || type.HasAncestor(guid); };
    // An interface also answers for the class it is the default of, so a variable declared by the
    // interface accepts what the class implements.
    return implements(*this) || (coclass_ && implements(*coclass_));
}

bool KV_ExtObjectType::IsAssignableFrom(CodeUnit& code, TypeMask source) const
{
    const KV_Type* other = source.GetType(code);
    // A match in either direction is enough: this type may implement the source's, or the source's
    // may implement this one. A source without a type is refused.
    return other && (Implements(other->TypeGuid()) || other->Implements(typeGuid_));
}

bool KV_ExtObjectType::IsCreatable() const { return description_ && IsCoclassCreatable(description_.Get()); }

ComPtr<IUnknown> KV_ExtObjectType::NewObject(CodeUnit& code)
{
    ComPtr<IDispatch> object = CreateInstanceOfTypeInfo(code, description_.Get(), GetTypeMask());
    // If the initializer raises an exception, the new object is released and the caller gets null.
    if (object && initializer_ && !RunInitializer(object.Get())) return nullptr;
    return object;
}

bool KV_ExtObjectType::RunInitializer(IDispatch* object) const
{
    Variant argument(object);
    DISPPARAMS arguments{&argument, nullptr, 1, 0};
    ExcepInfo exception;
    // Only an exception counts as failure; with another error code the object is still handed out.
    return initializer_->Invoke(initializerMember_, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &arguments, nullptr,
                                &exception, nullptr) != DISP_E_EXCEPTION;
}

bool KV_ExtObjectType::SetClassFactory(IDispatch* initializer, DISPID member)
{
    // A type that cannot be created never runs an initializer, so it refuses one. Passing null for
    // a creatable type removes the one set before.
    if (!IsCreatable()) return false;
    initializer_ = ComPtr(initializer);
    initializerMember_ = member;
    return true;
}

void KV_ExtObjectType::AppendNames(TextBuffer& out) const
{
    if (IsNamed() && !EqualsNoCase(name_, L"KVB"))
        AppendImportedNames(out, name_, dispatchType_ ? dispatchType_.Get() : description_.Get());
}

void KV_ExtObjectType::WriteInfo(DumpWriter& writer) const
{
    KV_ObjectType::WriteInfo(writer);
    writer.Field(L"coclasstype.id").AppendObjectName(coclass_);
    writer.Field(L"defaulttype.id").AppendObjectName(defaultInterface_);
    WriteGuids(writer, L"Ancestors", ancestors_);
    WriteGuids(writer, L"Implements", interfaces_);
}

} // namespace kvb
