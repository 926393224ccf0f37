// The classes, interfaces and enumerations of type libraries and extensions.
#pragma once

#include "base/flags.h"
#include "engine/core/containers.h"
#include "engine/declarations/types/object_types.h"

#include <memory>
#include <optional>

namespace kvb {

class KV_Macrosite;

enum class ImportFlag : uint32_t { System = 1, InstanceBound = 2, Hidden = 4 };
KVB_FLAG_OPERATORS(ImportFlag)

enum class ImportedKind { Record = -1, Object, Enumeration, Alias };

/// Null when the code unit has no id left. `site` is null for a type of the whole project.
ComPtr<KV_Type> NewExtType(CodeUnit& code, std::wstring_view name, KV_Macrosite* site, ITypeInfo* description,
                           Flags<ImportFlag> flags, ImportedKind kind);

/// The name and a blank, then a dot, the name and a blank for each visible member.
void AppendImportedNames(TextBuffer& out, WideText typeName, ITypeInfo* members);

class KV_ExtObjectType final : public KV_ObjectType {
public:
    KV_ExtObjectType(CodeUnit& code, std::wstring_view name, KV_Macrosite* site, ITypeInfo* description,
                     Flags<ImportFlag> flags, ImportedKind kind);

    KV_Macrosite* Site() const { return site_.Get(); }

    KV_ExtObjectType* AsExtObjectType() override { return this; }
    WideText GetName() const override { return name_; }
    SymbolKind GetSymbolKind() const override { return SymbolKind::ExternalType; }
    TypeMask GetTypeMask() const override;
    bool IsEnumType() const override { return kind_ == ImportedKind::Enumeration; }
    bool IsHidden() const override { return flags_.Has(ImportFlag::Hidden); }
    bool IsSystem() const override { return flags_.Has(ImportFlag::System); }
    bool IsInstanceBound() const override { return flags_.Has(ImportFlag::InstanceBound); }
    bool IsNamed() const override;
    bool IsBareInterface() const override { return bareInterface_; }

    ITypeInfo* GetTypeInfo() const override { return description_.Get(); }
    ITypeInfo* GetDispTypeInfo() const override { return dispatchType_.Get(); }
    ITypeInfo* GetVtblTypeInfo() const override { return vtableType_.Get(); }
    ITypeComp* GetDispTypeComp() const override;
    ITypeComp* GetVtblTypeComp() const override;

    /// A member for early binding; null when it has to be bound late.
    KV_* FindMember(WideText name) override;
    void AddMember(KV_& member) override;
    KV_* FindMemberConst(WideText name) override;
    TypeMask ResolveMemberType(CodeUnit& code, const MemberUse& member) override;
    TypeMask GetDefaultMemberTypeMask() const override;
    void GetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, VARIANT& result) override;
    void LetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, const VARIANT& source) override;

    bool AcceptsTypeMask(TypeMask mask) override;
    bool HasAncestor(const GUID& guid) const override;
    bool IsGuid(const GUID& guid) const override;
    bool Implements(const GUID& guid) const override;
    bool IsAssignableFrom(CodeUnit& code, TypeMask source) const override;

    bool IsCreatable() const override;
    ComPtr<IUnknown> NewObject(CodeUnit& code) override;
    bool SetClassFactory(IDispatch* initializer, DISPID member) override;

    void AppendNames(TextBuffer& out) const override;
    void WriteInfo(DumpWriter& writer) const override;

private:
    ~KV_ExtObjectType() override;

    void Describe();
    void LinkToNamesake();
    void LoadDefaultMember();
    bool RunInitializer(IDispatch* object) const;

    CodeUnit& code_;
    OwnedWString name_;
    ComPtr<KV_Macrosite> site_;
    Flags<ImportFlag> flags_;
    ImportedKind kind_;
    bool bareInterface_ = false;
    TypeMask aliasMask_ = KV_INT32;
    /// Found on first use, because it may name a type that is imported later.
    mutable std::optional<TypeMask> defaultMemberType_;

    ComPtr<ITypeInfo> description_;
    ComPtr<ITypeInfo> dispatchType_;
    ComPtr<ITypeInfo> vtableType_;
    mutable ComPtr<ITypeComp> dispatchComp_;
    mutable ComPtr<ITypeComp> vtableComp_;

    /// An interface and the class whose default interface it is know each other.
    KV_ExtObjectType* coclass_ = nullptr;
    KV_ExtObjectType* defaultInterface_ = nullptr;
    std::vector<GUID> interfaces_;
    std::vector<GUID> ancestors_;

    ComPtr<IDispatch> initializer_;
    DISPID initializerMember_ = DISPID_UNKNOWN;

    NodePool memberPool_;
    /// Also names that are known to be missing.
    NamedObjectList<KV_> members_;
    NamedObjectList<KV_> constants_;
    bool membersPending_ = false;
    KV_Block* defaultGetter_ = nullptr;
    KV_Block* defaultSetter_ = nullptr;
};

} // namespace kvb
