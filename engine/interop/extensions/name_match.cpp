/*
 * Answers repeated name lookups from stored entries and runs the search only for a name without
 * one.
 */
#include "engine/interop/extensions/name_match.h"

namespace kvb {

NameMatch MatchCache::Lookup(std::wstring_view name, FunctionRef<NameMatch()> search)
{
    if (const KV_DefMember* known = entries_.FindByName(name)) return known->Match();
    const NameMatch match = search();
    Add(name, match);
    return match;
}

void MatchCache::Add(std::wstring_view name, const NameMatch& match)
{
    entries_.Append(pool_.Make<KV_DefMember>(pool_.CopyText(name), match));
}

void MatchCache::Clear()
{
    // The list is emptied first because its entries live in the pool.
    entries_.Clear();
    pool_.Clear();
}

} // namespace kvb
