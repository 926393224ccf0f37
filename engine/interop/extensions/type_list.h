// A list of data types that keeps them alive.
#pragma once

#include "engine/core/containers.h"

namespace kvb {

class KV_Type;

class TypeList : Pinned {
public:
    TypeList() = default;
    ~TypeList();

    /// Takes the place of a type of the same name, which stays alive for the code that was compiled against it.
    void Add(KV_Type& type);
    KV_Type* Find(std::wstring_view name) const;
    /// Oldest first.
    const NamedObjectList<KV_Type>& Items() const { return types_; }
    bool IsEmpty() const { return types_.IsEmpty() && replaced_.IsEmpty(); }

    /// Hands the types over to `other`.
    void MoveTo(TypeList& other, bool keepSystemTypes);

private:
    NamedObjectList<KV_Type> types_;
    NamedObjectList<KV_Type> replaced_;
};

} // namespace kvb
