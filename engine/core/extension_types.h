// The types that a code unit or a module reaches through its extensions.
#pragma once

#include "base/variant.h"
#include "engine/core/text.h"

#include <span>
#include <vector>

namespace kvb {

class KV_DefLib;
class KV_Type;

/// Its owner fills it on the first request.
class ExtensionTypeList {
public:
    struct Entry {
        KV_Type* type;
        /// Null unless the type came with a referenced library.
        const KV_DefLib* library;

        /// The library's name and a dot; empty without one.
        OwnedWString Qualifier() const;
    };

    bool IsCollected() const { return collected_; }
    void MarkCollected() { collected_ = true; }
    void Reset() { *this = {}; }

    void Add(KV_Type& type, const KV_DefLib* library) { entries_.push_back({&type, library}); }
    std::span<const Entry> Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    bool collected_ = false;
};

/// Appends the names, each ended by a zero, and answers an array with a column for each type: its ITypeInfo and its
/// library's ITypeLib.
Variant WriteExtensionTypes(const ExtensionTypeList& list, TextBuffer& names);

} // namespace kvb
