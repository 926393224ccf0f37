// The types of class modules, delegates and .NET classes.
#include "engine/declarations/types/object_types.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/parsing.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/module/block.h"
#include "engine/interop/module_objects/module_object.h"
#include "engine/interop/net/net_calls.h"
#include "engine/interop/typelib_import/member_check.h"

#include <korvane/interfaces.h>

namespace kvb {

void StoreNewObject(CodeUnit& code, KV_Type& type, KV_Value& target)
{
    const ComPtr<IUnknown> object = type.NewObject(code);
    if (!object) {
        // A failed initialiser has said what went wrong.
        if (!code.StopRequested()) RaiseError(Error::AutomationCannotCreate);
    } else if (type.GetTypeMask().IsNet()) {
        target.SetBoxedObject(QueryBox(object.Get()));
    } else {
        target.SetDispatch(static_cast<IDispatch*>(object.Get()));
    }
}

KV_MacroObjectType::KV_MacroObjectType(KV_Macro& macro)
    : KV_ObjectType(macro.Code().Types(), NewGuid(), &macro), name_(macro.ObjectName()), classId_(NewGuid())
{
}

bool KV_MacroObjectType::IsCreatable() const { return GetMacro() && GetMacro()->HasInstanceKind(); }

ComPtr<IUnknown> KV_MacroObjectType::NewObject(CodeUnit&)
{
    return IsCreatable() ? CreateModuleObject(*GetMacro()->DefaultInstance()) : nullptr;
}

TypeMask KV_MacroObjectType::GetDefaultMemberTypeMask() const
{
    return GetMacro() ? GetMacro()->GetDefaultTypeMask() : GetTypeMask();
}

KV_DelegateObjectType::KV_DelegateObjectType(Parsing& parsing, std::wstring_view name, KV_Block& declaration)
    : KV_ObjectType(parsing.Code().Types(), NewGuid(), &parsing.Macro()), name_(name), declaration_(&declaration)
{
}

bool KV_DelegateObjectType::IsPublic() const { return Declaration() && Declaration()->IsPublic(); }

KV_* KV_DelegateObjectType::FindMember(WideText name)
{
    return EqualsNoCase(name, L"Invoke") ? Declaration() : nullptr;
}

bool KV_DelegateObjectType::IsAssignableFrom(CodeUnit& code, TypeMask source) const
{
    KV_Type* type = source.GetType(code);
    const KV_DelegateObjectType* delegate = type ? type->AsDelegateObjectType() : nullptr;
    const KV_Block* other = delegate ? delegate->Declaration() : nullptr;
    const KV_Block* own = Declaration();
    if (!own || !other || own->GetArgCount() != other->GetArgCount()) return false;
    for (int i = 0; i < own->GetArgCount(); ++i)
        if (own->GetArgType(i).Differs(other->GetArgType(i)) || own->IsArgByRef(i) != other->IsArgByRef(i))
            return false;
    return TypeMasksCompatible(own->GetTypeMask(), other->GetTypeMask());
}

TypeMask KV_DelegateObjectType::ResolveMemberType(CodeUnit&, const MemberUse&)
{
    return Declaration() ? Declaration()->GetTypeMask() : TypeMask();
}

ComPtr<KV_Type> KV_NetObjectType::Of(_NetType& netType, TypeMask mask)
{
    if (const int32_t cookie = NetCookieFromTypeMask(mask)) return ComPtr(reinterpret_cast<KV_Type*>(cookie));
    return Adopt<KV_Type>(new KV_NetObjectType(netType, mask));
}

KV_NetObjectType::KV_NetObjectType(_NetType& netType, TypeMask mask)
    : name_(NetTypeGetName(&netType)), netType_(&netType), mask_(mask)
{
    netType.Connect(reinterpret_cast<long>(static_cast<KV_Type*>(this)));
}

KV_NetObjectType::~KV_NetObjectType() { netType_->Disconnect(); }

bool KV_NetObjectType::IsCreatable() const
{
    VARIANT_BOOL creatable = VARIANT_FALSE;
    return SUCCEEDED(netType_->Createable(&creatable)) && creatable;
}

ComPtr<IUnknown> KV_NetObjectType::NewObject(CodeUnit& code)
{
    return NetTypeInvokeMember(code, *netType_, nullptr, {.name = {}, .throughType = true});
}

bool KV_NetObjectType::IsAssignableFrom(CodeUnit&, TypeMask source) const
{
    return NetTypeIsAVT(netType_.Get(), source);
}

TypeMask KV_NetObjectType::ResolveMemberType(CodeUnit&, const MemberUse& member)
{
    std::vector<TypeMask> types;
    for (const KV_* argument : member.arguments) types.push_back(argument ? argument->GetTypeMask() : TypeMask());
    return NetValidate(mask_, member.name, member.kind, member.throughType, types, member.argumentNames);
}

void KV_NetObjectType::AppendNames(TextBuffer& out) const { out.Append(NetTypeKeywords(netType_.Get())); }

void KV_NetObjectType::WriteInfo(DumpWriter& writer) const
{
    KV_ObjectType::WriteInfo(writer);
    writer.Field(L"nettypename", NetTypeGetName(netType_.Get()));
}

} // namespace kvb
