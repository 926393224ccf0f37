// A cache of name lookups, and a counted set of names.
#include "engine/codeunit/modules/name_cache.h"

namespace kvb {

std::optional<KV_*> NameCache::Lookup(std::wstring_view name) const
{
    const Entry* entry = index_.FindByName(name);
    return entry ? std::optional(entry->result) : std::nullopt;
}

void NameCache::Add(std::wstring_view name, KV_* result)
{
    Entry* entry = index_.FindByName(name);
    if (!entry) {
        if (!result && !rememberMisses_) return;
        entry = entries_.emplace_back(std::make_unique<Entry>(name)).get();
        index_.Append(entry);
    }
    entry->result = result;
}

void NameCache::Clear()
{
    index_.Clear();
    entries_.clear();
}

void KV_Names::Add(std::wstring_view name)
{
    KV_RefText* entry = index_.FindByName(name);
    if (!entry) {
        entry = entries_.emplace_back(std::make_unique<KV_RefText>(name)).get();
        index_.Append(entry);
    }
    ++entry->count;
}

void KV_Names::Remove(std::wstring_view name)
{
    const int position = index_.IndexOfName(name);
    if (position < 0 || --index_[position]->count > 0) return;
    index_.RemoveAt(position);
    entries_.erase(entries_.begin() + position);
}

void KV_Names::Write(TextBuffer& out) const
{
    for (const auto& entry : entries_) out.Append(entry->GetName()).AppendChar(L' ');
}

} // namespace kvb
