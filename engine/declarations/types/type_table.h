// A code unit's types by id.
#pragma once

#include "base/platform.h"

#include <span>
#include <vector>

namespace kvb {

class DumpWriter;
class KV_Type;

/// Types enter and leave by themselves; the table owns none. Id 0 is never given: it stands for any object or record.
class TypeTable : Pinned {
public:
    TypeTable() : types_(1) {}
    ~TypeTable();

    /// Whether another id still fits a type mask.
    bool HasRoom() const;
    KV_Type* Get(uint32_t id) const { return id < types_.size() ? types_[id] : nullptr; }
    /// By id; null where an id is free.
    std::span<KV_Type* const> All() const { return types_; }

    /// The types that came from type libraries and extensions, oldest first.
    std::span<KV_Type* const> Imported() const { return imported_; }
    void AddImported(KV_Type& type) { imported_.push_back(&type); }
    /// An imported type with that type GUID or actual GUID, other than `skipped`. The null GUID finds nothing.
    KV_Type* FindByGuid(const GUID& guid, const KV_Type* skipped = nullptr) const;

    /// Writes the counters as fields.
    void DumpCounters(DumpWriter& writer) const;

private:
    friend class KV_Type;

    int Register(KV_Type& type);
    void Unregister(KV_Type& type);

    std::vector<KV_Type*> types_;
    std::vector<KV_Type*> imported_;
    /// No id below this one is free.
    size_t firstFree_ = 1;
    size_t count_ = 0;
};

} // namespace kvb
