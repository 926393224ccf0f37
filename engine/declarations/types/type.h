// The objects that stand behind the masks of declared types.
#pragma once

#include "base/com_ptr.h"
#include "engine/core/operators.h"
#include "engine/core/root.h"
#include "engine/interop/module_objects/generated_types.h"

#include <span>
#include <vector>

namespace kvb {

class KV_DefType;
class KV_DelegateObjectType;
class KV_Elem;
class KV_ExtObjectType;
class KV_RecDefType;
class Parsing;
class TypeTable;
struct MemberUse;

/// Types live on the heap and are counted, starting at 1: `Adopt(new T(...))`. They own their members. A value may
/// keep its type for longer than the module, or even the code unit, exists.
class KV_Type : public KV_, Pinned {
public:
    ULONG AddRef() { return InterlockedIncrement(&references_); }
    ULONG Release()
    {
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return left;
    }

    /// The position in the code unit's type table; -1 for a .NET type.
    int Id() const { return id_; }
    /// Whether its mask means this type on this thread now.
    bool IsOfSelectedUnit() const;
    /// For a COM class, that of its default interface.
    const GUID& TypeGuid() const { return typeGuid_; }
    const GUID& ActualGuid() const { return actualGuid_; }

    /// What describes the type to hosts; it is detached when the type or its module goes.
    GeneratedTypes& Generated() { return generated_; }

    KV_Macro* GetMacro() const override { return macro_; }
    /// The module that declared the type is being destroyed.
    void DetachFromModule();

    virtual KV_DefType* AsDefType() { return nullptr; }
    virtual KV_RecDefType* AsRecDefType() { return nullptr; }
    virtual KV_DelegateObjectType* AsDelegateObjectType() { return nullptr; }
    virtual KV_ExtObjectType* AsExtObjectType() { return nullptr; }
    virtual bool IsEnumType() const { return false; }

    // Objects
    virtual bool IsCreatable() const { return false; }
    /// Null when it cannot be made; that is not raised. The object is a box for a .NET type, else an IDispatch.
    virtual ComPtr<IUnknown> NewObject(CodeUnit&) { return nullptr; }
    virtual bool IsAssignableFrom(CodeUnit&, TypeMask) const { return false; }
    virtual TypeMask GetDefaultMemberTypeMask() const { return GetTypeMask(); }
    virtual TypeMask ResolveMemberType(CodeUnit& code, const MemberUse& member);
    /// The constant that `Type.Member` names in an enumeration; it lives as long as the type.
    virtual KV_* FindMemberConst(WideText) { return nullptr; }

    // Imported types
    /// Adds the interface of an object type to those that this type implements.
    /// Whether its variables hold an interface that does not derive from IDispatch.
    virtual bool IsBareInterface() const { return false; }
    virtual bool AcceptsTypeMask(TypeMask) { return false; }
    virtual bool HasAncestor(const GUID&) const { return false; }
    virtual bool Implements(const GUID&) const { return false; }
    virtual bool IsGuid(const GUID&) const { return false; }
    virtual bool IsHidden() const { return false; }
    virtual bool IsNamed() const { return true; }
    virtual bool IsInstanceBound() const { return true; }
    virtual bool IsSystem() const { return false; }
    /// Has that member of `initializer` called with every new object.
    virtual bool SetClassFactory(IDispatch* /*initializer*/, DISPID) { return false; }
    /// Lent.
    virtual ITypeInfo* GetTypeInfo() const { return nullptr; }
    /// Adds every name that the type declares, its own too, to a list of keywords.
    virtual void AppendNames(TextBuffer&) const {}

    /// Of a class or object module.
    virtual GUID GetClassId() const { return {}; }

    virtual void WriteInfo(DumpWriter& writer) const;

protected:
    /// Takes an id. The creator has asked `TypeTable::HasRoom`.
    KV_Type(TypeTable& table, const GUID& guid, KV_Macro* macro = nullptr);
    /// Without an id.
    KV_Type() = default;
    ~KV_Type() override;

    /// Null once the code unit is gone.
    TypeTable* Table() const { return table_; }

    GUID typeGuid_ = {};
    GUID actualGuid_ = {};

private:
    friend class TypeTable;

    LONG references_ = 1;
    int id_ = -1;
    TypeTable* table_ = nullptr;
    KV_Macro* macro_ = nullptr;
    GeneratedTypes generated_;
};

/// Puts a new object of `type` into `target`, or raises that there is none.
void StoreNewObject(CodeUnit& code, KV_Type& type, KV_Value& target);

/// Hands a type that a module's source declares to that module, and makes its name known there.
void DefineType(Parsing& parsing, ComPtr<KV_Type> type);
/// The same for a type whose name the module as a whole does not know.
void KeepType(Parsing& parsing, ComPtr<KV_Type> type);

} // namespace kvb
