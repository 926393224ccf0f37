// What a name stands for among extensions, and the caches that remember it.
#pragma once

#include "base/function_ref.h"
#include "engine/core/containers.h"
#include "engine/interop/late_binding/member_ids.h"

namespace kvb {

struct NameMatch {
    /// An extension, a type, a constant or a declaration; null for an unknown name.
    KV_* item = nullptr;
    /// Of an extension: the member that the name means, or `kObjectItself`.
    DISPID memberId = DISPID_UNKNOWN;
    /// That member as a block to bind early, or as a declaration of the module whose object the extension is.
    KV_* member = nullptr;

    explicit operator bool() const { return item != nullptr; }
};

/// A name and what it was found to mean.
class KV_DefMember final : public KV_ {
public:
    KV_DefMember(WideText pooledName, const NameMatch& match) : name_(pooledName), match_(match) {}

    WideText GetName() const override { return name_; }
    SymbolKind GetSymbolKind() const override { return SymbolKind::MemberDefinition; }
    const NameMatch& Match() const { return match_; }

private:
    WideText name_;
    NameMatch match_;
};

/// Remembers misses too.
class MatchCache {
public:
    /// The remembered answer, or else that of `search`.
    NameMatch Lookup(std::wstring_view name, FunctionRef<NameMatch()> search);
    void Add(std::wstring_view name, const NameMatch& match);
    void Clear();
    bool IsEmpty() const { return entries_.IsEmpty(); }

private:
    NodePool pool_;
    NamedObjectList<KV_DefMember> entries_;
};

} // namespace kvb
