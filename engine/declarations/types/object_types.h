// The types of class modules, delegates and .NET classes.
#pragma once

#include "engine/declarations/types/type.h"

struct _NetType;

namespace kvb {

class KV_Block;

class KV_ObjectType : public KV_Type {
public:
    TypeMask GetTypeMask() const override { return TypeMask(TypeKind::Object, Id()); }

protected:
    using KV_Type::KV_Type;
};

/// Every module has one; only that of a class or object module can be named.
class KV_MacroObjectType final : public KV_ObjectType {
public:
    explicit KV_MacroObjectType(KV_Macro& macro);

    WideText GetName() const override { return name_; }
    bool IsCreatable() const override;
    ComPtr<IUnknown> NewObject(CodeUnit& code) override;
    TypeMask GetDefaultMemberTypeMask() const override;
    GUID GetClassId() const override { return classId_; }

private:
    OwnedWString name_;
    GUID classId_;
};

/// Hand a new one to `DefineType`.
class KV_DelegateObjectType final : public KV_ObjectType {
public:
    KV_DelegateObjectType(Parsing& parsing, std::wstring_view name, KV_Block& declaration);

    /// Null once the declaring module is gone.
    KV_Block* Declaration() const { return GetMacro() ? declaration_ : nullptr; }

    KV_DelegateObjectType* AsDelegateObjectType() override { return this; }
    WideText GetName() const override { return name_; }
    bool IsPublic() const override;
    KV_* FindMember(WideText name) override;
    bool IsAssignableFrom(CodeUnit& code, TypeMask source) const override;
    TypeMask GetDefaultMemberTypeMask() const override { return {}; }
    TypeMask ResolveMemberType(CodeUnit& code, const MemberUse& member) override;

private:
    OwnedWString name_;
    KV_Block* declaration_;
};

class KV_NetObjectType final : public KV_ObjectType {
public:
    /// The one object for a type of the bridge, which is made when there is none yet.
    static ComPtr<KV_Type> Of(_NetType& netType, TypeMask mask);

    _NetType& NetType() const { return *netType_; }

    WideText GetName() const override { return name_; }
    SymbolKind GetSymbolKind() const override { return SymbolKind::NetType; }
    TypeMask GetTypeMask() const override { return mask_; }
    TypeMask GetDefaultMemberTypeMask() const override { return {}; }
    bool IsCreatable() const override;
    ComPtr<IUnknown> NewObject(CodeUnit& code) override;
    bool IsAssignableFrom(CodeUnit& code, TypeMask source) const override;
    TypeMask ResolveMemberType(CodeUnit& code, const MemberUse& member) override;
    void AppendNames(TextBuffer& out) const override;
    void WriteInfo(DumpWriter& writer) const override;

private:
    KV_NetObjectType(_NetType& netType, TypeMask mask);
    ~KV_NetObjectType() override;

    OwnedWString name_;
    ComPtr<_NetType> netType_;
    TypeMask mask_;
};

} // namespace kvb
