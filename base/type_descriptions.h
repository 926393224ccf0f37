// Owners of the descriptions that type information lends out.
#pragma once

#include "base/bstr.h"
#include "base/com_ptr.h"

namespace kvb {

/// Keeps a description, and the object that it must be given back to, alive. Empty when it could not be had.
template <class Owner, class Description, auto GiveBack>
class LentDescription {
public:
    LentDescription() = default;
    LentDescription(LentDescription&& other) noexcept { Swap(other); }
    ~LentDescription()
    {
        if (description_) (owner_.Get()->*GiveBack)(description_);
    }

    LentDescription& operator=(LentDescription&& other) noexcept
    {
        Swap(other);
        return *this;
    }

    Description* Get() const { return description_; }
    Description* operator->() const { return description_; }
    Description& operator*() const { return *description_; }
    explicit operator bool() const { return description_ != nullptr; }

protected:
    template <class Fetch>
    LentDescription(Owner* owner, Fetch fetch) : owner_(owner)
    {
        if (owner && FAILED(fetch(&description_))) description_ = nullptr;
    }

private:
    void Swap(LentDescription& other)
    {
        std::swap(owner_, other.owner_);
        std::swap(description_, other.description_);
    }

    ComPtr<Owner> owner_;
    Description* description_ = nullptr;
};

struct LibAttr : LentDescription<ITypeLib, TLIBATTR, &ITypeLib::ReleaseTLibAttr> {
    LibAttr() = default;
    explicit LibAttr(ITypeLib* library) : LentDescription(library, [&](auto out) { return library->GetLibAttr(out); })
    {
    }
};

struct TypeAttr : LentDescription<ITypeInfo, TYPEATTR, &ITypeInfo::ReleaseTypeAttr> {
    TypeAttr() = default;
    explicit TypeAttr(ITypeInfo* type) : LentDescription(type, [&](auto out) { return type->GetTypeAttr(out); }) {}
};

struct FuncDesc : LentDescription<ITypeInfo, FUNCDESC, &ITypeInfo::ReleaseFuncDesc> {
    FuncDesc() = default;
    FuncDesc(ITypeInfo* type, UINT index)
        : LentDescription(type, [&](auto out) { return type->GetFuncDesc(index, out); })
    {
    }
    /// Takes over a description that `ITypeComp::Bind` gave.
    FuncDesc(ITypeInfo* type, FUNCDESC& bound) : LentDescription(type, [&](auto out) { return *out = &bound, S_OK; }) {}
};

struct VarDesc : LentDescription<ITypeInfo, VARDESC, &ITypeInfo::ReleaseVarDesc> {
    VarDesc() = default;
    VarDesc(ITypeInfo* type, UINT index) : LentDescription(type, [&](auto out) { return type->GetVarDesc(index, out); })
    {
    }
    /// Takes over a description that `ITypeComp::Bind` gave.
    VarDesc(ITypeInfo* type, VARDESC& bound) : LentDescription(type, [&](auto out) { return *out = &bound, S_OK; }) {}
};

/// What a member is called, or by default the type; null when it is nameless.
inline Bstr NameOf(ITypeInfo* type, MEMBERID member = MEMBERID_NIL)
{
    Bstr name;
    if (type) type->GetDocumentation(member, name.Put(), nullptr, nullptr, nullptr);
    return name;
}

/// The type that a reference inside `type` leads to, or null.
inline ComPtr<ITypeInfo> ReferencedType(ITypeInfo* type, HREFTYPE reference)
{
    ITypeInfo* found = nullptr;
    return SUCCEEDED(type->GetRefTypeInfo(reference, &found)) ? Adopt(found) : nullptr;
}

/// An interface that `type` implements or derives from, or null. Index -1 is the other half of a dual interface.
inline ComPtr<ITypeInfo> ImplementedType(ITypeInfo* type, int index)
{
    HREFTYPE reference = 0;
    return SUCCEEDED(type->GetRefTypeOfImplType(index, &reference)) ? ReferencedType(type, reference) : nullptr;
}

} // namespace kvb
