// The type information that is generated for a module and for the types that it declares.
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/com/type_walkers.h"
#include "engine/declarations/frames/user_body.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/imported_type.h"
#include "engine/declarations/types/record_type.h"
#include "engine/interop/module_objects/descriptions.h"
#include "engine/interop/module_objects/generated_object.h"
#include "engine/interop/typelib_import/type_queries.h"

#include <korvane/automation.h>

namespace kvb {

namespace {

// References to types. Any other is the type's mask.
constexpr HREFTYPE kEventsReference = static_cast<HREFTYPE>(-2);
constexpr HREFTYPE kCoclassReference = static_cast<HREFTYPE>(-1);
/// Beside a module's own mask, asks for its class.
constexpr HREFTYPE kCoclassBit = 0x80000000;

/// In place of a parameter's position.
constexpr UINT kResultPosition = static_cast<UINT>(-1);

size_t CacheSlot(TypeInfoKind kind) { return ToNumber(kind) - ToNumber(TypeInfoKind::Declared); }

/// Private to the code unit like that of its module objects, for which a type must never be taken.
GUID TypeInfoIdentity(const CodeUnit& code)
{
    GUID identity = code.Owner().Identities().moduleObject;
    identity.Data1 = ~identity.Data1;
    return identity;
}

HRESULT ReturnNetTypeName(TypeMask type, VARIANT* value)
{
    return ReturnVariant(Variant(type.IsNet() ? GetNetTypeName(type) : Bstr()), value);
}

} // namespace

class KV_TypeInfo final : public GeneratedObject<ITypeInfo, ITypeInfo2> {
public:
    static ComPtr<KV_TypeInfo> Of(KV_Type& type, TypeInfoKind kind)
    {
        KV_TypeInfo* existing = type.Generated().described_[CacheSlot(kind)];
        return existing ? ComPtr(existing) : Adopt(new KV_TypeInfo(type, kind));
    }

    /// The module, when this describes its events.
    KV_Macro* EventSource() const { return type_ && kind_ == TypeInfoKind::Events ? type_->GetMacro() : nullptr; }

    STDMETHODIMP GetTypeAttr(TYPEATTR** attributes) override { return ReturnValue(&attributes_, attributes); }
    STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR*) override {}
    STDMETHODIMP GetTypeKind(TYPEKIND* kind) override { return ReturnValue(attributes_.typekind, kind); }
    STDMETHODIMP GetTypeFlags(ULONG* flags) override { return ReturnValue(attributes_.wTypeFlags, flags); }

    STDMETHODIMP GetTypeComp(ITypeComp** binder) override
    {
        if (FAILED(ReturnValue(nullptr, binder))) return E_POINTER;
        // The general binder first asks whether the type has one of its own.
        if (makingBinder_) return E_NOTIMPL;
        const ScopedValue making(makingBinder_, true);
        *binder = OA_GetComp(this);
        return *binder ? S_OK : E_OUTOFMEMORY;
    }

    STDMETHODIMP GetFuncDesc(UINT index, FUNCDESC** description) override
    {
        if (FAILED(ReturnValue(nullptr, description))) return E_POINTER;
        return WithModule([&](KV_Macro&) {
            if (index >= functions_.size()) return E_INVALIDARG;
            return ReturnValue(new FunctionDescription(*functions_[index].block, functions_[index].id), description);
        });
    }
    STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC* lent) override { delete static_cast<FunctionDescription*>(lent); }

    STDMETHODIMP GetVarDesc(UINT index, VARDESC** description) override
    {
        if (FAILED(ReturnValue(nullptr, description))) return E_POINTER;
        return WithModule([&](KV_Macro&) {
            if (index >= variables_.size()) return E_INVALIDARG;
            return ReturnValue(new VariableDescription(*variables_[index].symbol, variables_[index].id), description);
        });
    }
    STDMETHODIMP_(void) ReleaseVarDesc(VARDESC* lent) override { delete static_cast<VariableDescription*>(lent); }

    STDMETHODIMP GetNames(MEMBERID id, BSTR* names, UINT room, UINT* count) override
    {
        if (!names || room == 0 || FAILED(ReturnValue(0, count))) return E_INVALIDARG;
        return WithModule([&](KV_Macro& macro) {
            KV_* member = FindMember(macro, id);
            if (!member) return E_INVALIDARG;
            names[(*count)++] = Bstr(member->GetName()).Detach();
            const KV_Block* procedure = AsBlock(member);
            for (int index = 0; procedure && index < procedure->GetArgCount() && *count < room; ++index)
                names[(*count)++] = Bstr(procedure->GetArgName(index)).Detach();
            return S_OK;
        });
    }

    STDMETHODIMP GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override
    {
        if (!names || !ids || count == 0) return E_INVALIDARG;
        return WithModule([&](KV_Macro& macro) {
            if (kind_ == TypeInfoKind::Events) return E_FAIL;
            if (kind_ != TypeInfoKind::Declared)
                return MacroGetIdsOfNames(macro.Code().Owner(), *macro.DefaultInstance(), DelegateMember(),
                                          {names, count}, ids);
            if (count != 1) return E_FAIL;
            for (const Variable& variable : variables_)
                if (EqualsNoCase(variable.symbol->GetName(), WideText(*names))) return ReturnValue(variable.id, ids);
            *ids = MEMBERID_NIL;
            return DISP_E_MEMBERNOTFOUND;
        });
    }

    STDMETHODIMP GetDocumentation(MEMBERID id, BSTR* name, BSTR* description, DWORD* context, BSTR* file) override
    {
        return WithModule([&](KV_Macro& macro) {
            const Documentation out{name, description, context, file};
            if (id == MEMBERID_NIL) return out.FillForModule(macro, GetTypeInfoName({type_, kind_}));

            KV_* member = FindMember(macro, id);
            if (!member) return E_INVALIDARG;
            if (const KV_Var* variable = AsVariable(member))
                return out.Fill(macro, member->GetName(), variable->GetAttributeText(), variable->GetHelpContext());
            const KV_UserBlock* procedure = AsBlock(member) ? AsBlock(member)->AsUserBlock() : nullptr;
            if (const KV_Userbody* body = procedure ? procedure->Body() : nullptr)
                return out.Fill(macro, member->GetName(), body->GetDescription(), body->GetHelpContext());
            return out.Fill(macro, member->GetName(), {}, 0);
        });
    }

    STDMETHODIMP GetFuncIndexOfMemId(MEMBERID id, INVOKEKIND kinds, UINT* index) override
    {
        return WithModule([&](KV_Macro&) {
            std::optional<UINT> found;
            for (UINT position = 0; position < functions_.size(); ++position) {
                const KV_Block& block = *functions_[position].block;
                if (functions_[position].id != id || (block.IsProperty() && !(InvokeKindOf(block) & kinds))) continue;
                if (found) return TYPE_E_AMBIGUOUSNAME;
                found = position;
            }
            return found ? ReturnValue(*found, index) : DISP_E_MEMBERNOTFOUND;
        });
    }

    STDMETHODIMP GetVarIndexOfMemId(MEMBERID id, UINT* index) override
    {
        return WithModule([&](KV_Macro&) {
            if (attributes_.typekind == TKIND_ENUM) return E_INVALIDARG;
            for (UINT position = 0; position < variables_.size(); ++position)
                if (variables_[position].id == id) return ReturnValue(position, index);
            return DISP_E_MEMBERNOTFOUND;
        });
    }

    STDMETHODIMP GetRefTypeOfImplType(UINT index, HREFTYPE* reference) override
    {
        return WithModule([&](KV_Macro&) {
            if (kind_ != TypeInfoKind::Coclass) return E_FAIL;
            if (index >= attributes_.cImplTypes) return TYPE_E_ELEMENTNOTFOUND;
            return ReturnValue(index == 0 ? type_->GetTypeMask().Bits() : kEventsReference, reference);
        });
    }

    STDMETHODIMP GetImplTypeFlags(UINT index, INT* flags) override
    {
        if (kind_ != TypeInfoKind::Coclass) return E_FAIL;
        return ReturnValue(IMPLTYPEFLAG_FDEFAULT | (index == 1 ? IMPLTYPEFLAG_FSOURCE : 0), flags);
    }

    STDMETHODIMP GetRefTypeInfo(HREFTYPE reference, ITypeInfo** type) override
    {
        if (FAILED(ReturnValue(nullptr, type))) return E_POINTER;
        return WithModule([&](KV_Macro& macro) {
            const TypeMask mask(reference & ~kCoclassBit);
            const bool own = reference == kEventsReference || reference == kCoclassReference;
            if (!own && !mask.IsObject() && !mask.IsRecord() && !mask.IsEnum()) return E_INVALIDARG;

            *type = (own ? TypeInfoFor(*macro.ObjectType(),
                                       reference == kEventsReference ? TypeInfoKind::Events : TypeInfoKind::Coclass)
                         : Describe(mask.GetType(macro.Code()), reference & kCoclassBit))
                        .Detach();
            return *type ? S_OK : E_FAIL;
        });
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (FAILED(ReturnValue(nullptr, object))) return E_POINTER;
        if (kind_ != TypeInfoKind::Coclass || outer) return E_FAIL;
        return WithModule([&](KV_Macro& macro) {
            const ProjectSelection selection(&macro.Project());
            const ComPtr<IUnknown> created = type_->NewObject(macro.Code());
            return created ? created->QueryInterface(iid, object) : E_FAIL;
        });
    }

    STDMETHODIMP GetContainingTypeLib(ITypeLib** library, UINT* index) override
    {
        return WithModule([&](KV_Macro& macro) {
            // What has no entry of its own goes by the entry of the same type.
            const std::vector<LibraryEntry> entries = LibraryEntriesOf(macro);
            for (UINT position = entries.size(); index && position-- > 0;) {
                if (entries[position].type != type_) continue;
                *index = position;
                if (entries[position].kind == kind_) break;
            }
            if (library) *library = KV_TypeLib::Of(macro).Detach();
            return S_OK;
        });
    }

    STDMETHODIMP GetImplTypeCustData(UINT, REFGUID guid, VARIANT* value) override { return GetCustData(guid, value); }

    STDMETHODIMP GetFuncCustData(UINT index, REFGUID guid, VARIANT* value) override
    {
        return GetParamCustData(index, kResultPosition, guid, value);
    }

    STDMETHODIMP GetParamCustData(UINT index, UINT parameter, REFGUID guid, VARIANT* value) override
    {
        return WithModule([&](KV_Macro& macro) {
            if (SUCCEEDED(GetModuleCustomData(macro, guid, value))) return S_OK;
            if (index >= functions_.size()) return E_INVALIDARG;
            const KV_Block& procedure = *functions_[index].block;
            switch (CustomDataOf(guid)) {
            case CustomData::FirstLine:
                return ReturnVariant(Variant(static_cast<short>(procedure.GetFirstLine())), value);
            case CustomData::LineCount:
                return ReturnVariant(Variant(static_cast<short>(procedure.GetLineCount())), value);
            case CustomData::NetTypeName:
                if (parameter == kResultPosition) return ReturnNetTypeName(procedure.GetTypeMask(), value);
                if (parameter >= static_cast<UINT>(procedure.GetArgCount())) return E_INVALIDARG;
                return ReturnNetTypeName(procedure.GetArgType(parameter), value);
            default: return E_INVALIDARG;
            }
        });
    }

    STDMETHODIMP GetVarCustData(UINT index, REFGUID guid, VARIANT* value) override
    {
        return WithModule([&](KV_Macro& macro) {
            if (SUCCEEDED(GetModuleCustomData(macro, guid, value))) return S_OK;
            if (index >= variables_.size()) return E_INVALIDARG;
            if (CustomDataOf(guid) != CustomData::NetTypeName) return E_NOTIMPL;
            return ReturnNetTypeName(variables_[index].symbol->GetTypeMask(), value);
        });
    }

    STDMETHODIMP Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return WithModule([&](KV_Macro&) { return kind_ == TypeInfoKind::Interface ? E_NOTIMPL : E_FAIL; });
    }
    STDMETHODIMP GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP AddressOfMember(MEMBERID, INVOKEKIND, void**) override { return E_NOTIMPL; }
    STDMETHODIMP GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDocumentation2(MEMBERID, LCID, BSTR*, DWORD*, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllFuncCustData(UINT, CUSTDATA*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllParamCustData(UINT, UINT, CUSTDATA*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllVarCustData(UINT, CUSTDATA*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllImplTypeCustData(UINT, CUSTDATA*) override { return E_NOTIMPL; }

private:
    struct Function {
        KV_Block* block;
        MEMBERID id;
    };
    struct Variable {
        KV_* symbol;
        MEMBERID id;
    };

    KV_TypeInfo(KV_Type& type, TypeInfoKind kind)
        : GeneratedObject(type), kind_(kind), identity_(TypeInfoIdentity(type.GetMacro()->Code()))
    {
        CollectMembers(*type.GetMacro());
        FillAttributes(*type.GetMacro());
        type.Generated().described_[CacheSlot(kind)] = this;
    }

    ~KV_TypeInfo() override
    {
        const Lock lock(ActionQueueLock());
        if (type_) type_->Generated().described_[CacheSlot(kind_)] = nullptr;
    }

    IUnknown* FindInterface(REFIID iid) override
    {
        return iid == identity_ ? this : GeneratedObject::FindInterface(iid);
    }

    KV_Block* DelegateMember() const
    {
        const KV_DelegateObjectType* delegate = type_->AsDelegateObjectType();
        return delegate ? delegate->Declaration() : nullptr;
    }

    void CollectMembers(const KV_Macro& macro)
    {
        if (kind_ == TypeInfoKind::Events) {
            for (int index = 0; index < macro.GetEventCount(); ++index)
                functions_.push_back({macro.GetEventByIndex(index), index + 1});
        } else if (const KV_DefType* declared = type_->AsDefType()) {
            for (KV_Elem* element : declared->CollectTypedElems())
                variables_.push_back({element, kFirstElementId + declared->IndexOfElem(*element)});
        } else if (kind_ == TypeInfoKind::Interface && DelegateMember()) {
            functions_.push_back({DelegateMember(), kDelegateInvokeId});
        } else if (kind_ == TypeInfoKind::Interface) {
            std::vector<KV_Block*> procedures;
            std::vector<KV_Var*> fields;
            macro.CollectPublicData(procedures, fields);
            // By name, so that the accessors of a property have one id.
            for (KV_Block* block : procedures)
                functions_.push_back({block, macro.GetMemberIndex(block->GetName()) + 1});
            for (KV_Var* field : fields) variables_.push_back({field, macro.GetMemberIndex(field->GetName()) + 1});
        }
    }

    void FillAttributes(const KV_Macro& macro)
    {
        attributes_.guid = GuidOfEntry({type_, kind_});
        attributes_.typekind = TypeKindOf({type_, kind_});
        attributes_.memidConstructor = attributes_.memidDestructor = MEMBERID_NIL;
        attributes_.cFuncs = functions_.size();
        attributes_.cVars = variables_.size();

        if (kind_ == TypeInfoKind::Coclass) {
            attributes_.cImplTypes = macro.HasEvents() ? 2 : 1;
            if (type_->IsCreatable()) attributes_.wTypeFlags |= TYPEFLAG_FCANCREATE;
            if (macro.GetInstanceKind() == InstanceKind::Designed) attributes_.wTypeFlags |= TYPEFLAG_FPREDECLID;
            return;
        }

        const KV_RecDefType* record = type_->AsRecDefType();
        attributes_.cbSizeInstance = record ? record->GetSize() : sizeof(void*);
        attributes_.cbAlignment = record ? record->GetAlignment() : alignof(void*);
        if (attributes_.typekind == TKIND_ALIAS) attributes_.tdescAlias.vt = VT_DISPATCH;
        if (attributes_.typekind == TKIND_DISPATCH) attributes_.wTypeFlags |= TYPEFLAG_FNONEXTENSIBLE;
        if (!type_->IsPublic()) attributes_.wTypeFlags |= TYPEFLAG_FRESTRICTED;
    }

    KV_* FindMember(const KV_Macro& macro, MEMBERID id) const
    {
        for (const Function& function : functions_)
            if (function.id == id) return function.block;
        for (const Variable& variable : variables_)
            if (variable.id == id) return variable.symbol;
        KV_* member = kind_ == TypeInfoKind::Coclass && id >= 0 ? macro.GetMemberByIndex(id - 1) : nullptr;
        return member && member->IsPublic() ? member : nullptr;
    }

    /// A type that one of the members uses.
    ComPtr<ITypeInfo> Describe(KV_Type* used, bool asCoclass) const
    {
        if (!used) return nullptr;
        if (used == type_ && !used->AsDefType())
            return TypeInfoFor(*used, asCoclass ? TypeInfoKind::Coclass : TypeInfoKind::Interface);
        if (used->GetMacro()) return TypeInfoFor(*used, TypeInfoKind::Declared);
        const bool byInterface = kind_ == TypeInfoKind::Declared && used->GetTypeMask().IsObject();
        return byInterface ? GetDefaultDispatchOfType(used->GetTypeInfo()) : ComPtr(used->GetTypeInfo());
    }

    TypeInfoKind kind_;
    GUID identity_;
    TYPEATTR attributes_{};
    bool makingBinder_ = false;
    std::vector<Function> functions_;
    std::vector<Variable> variables_;
};

void GeneratedTypes::Detach()
{
    const Lock lock(ActionQueueLock());
    for (KV_TypeInfo*& described : described_)
        if (described) std::exchange(described, nullptr)->Detach();
    if (library_) std::exchange(library_, nullptr)->Detach();
}

ComPtr<ITypeInfo> TypeInfoFor(KV_Type& type, TypeInfoKind kind)
{
    return type.GetMacro() ? KV_TypeInfo::Of(type, kind) : nullptr;
}

ComPtr<ITypeInfo> TypeInfoOfType(KV_Type& type)
{
    if (const KV_Macro* macro = type.GetMacro())
        return macro->ObjectType() == &type && macro->HasEvents() ? TypeInfoFor(type, TypeInfoKind::Events) : nullptr;
    return type.GetTypeInfo() ? GetCoclassEventTypeInfo(CoclassOf(ResolveAliasTypeInfo(type.GetTypeInfo()).Get()).Get())
                              : nullptr;
}

KV_Macro* MacroOfEventTypeInfo(CodeUnit& code, ITypeInfo* type)
{
    const auto own = Query<ITypeInfo2>(type, TypeInfoIdentity(code));
    return own ? static_cast<KV_TypeInfo&>(*own).EventSource() : nullptr;
}

ComPtr<ITypeInfo> RecordTypeInfo(KV_Type& type)
{
    return TypeInfoFor(type, type.AsDefType() ? TypeInfoKind::Declared : TypeInfoKind::Interface);
}

} // namespace kvb
