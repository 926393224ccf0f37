// The types that a code unit or a module reaches through its extensions.
#pragma once

#include "base/variant.h"
#include "engine/core/text.h"

#include <span>
#include <vector>

namespace kvb {

class KV_Ext;
class KV_Type;

/// Its owner fills it on the first request.
class ExtensionTypeList {
public:
    struct Entry {
        KV_Type* type;
        /// Null for a type that no extension supplies.
        KV_Ext* extension;
    };

    bool IsCollected() const { return collected_; }
    void MarkCollected() { collected_ = true; }
    void Reset() { *this = {}; }

    void Add(KV_Type& type, KV_Ext* extension) { entries_.push_back({&type, extension}); }
    std::span<const Entry> Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    bool collected_ = false;
};

/// Appends the names, each ended by a zero, and answers an array with a column for each type: its ITypeInfo and its
/// extension's object.
Variant WriteExtensionTypes(const ExtensionTypeList& list, TextBuffer& names);

} // namespace kvb
