// A cache of name lookups, and a counted set of names.
#pragma once

#include "engine/core/containers.h"
#include "engine/core/root.h"

#include <memory>
#include <optional>

namespace kvb {

/// A name that can stand in a list of objects. It is no symbol.
class KV_MyText : public KV_ {
public:
    explicit KV_MyText(std::wstring_view text) : text_(text) {}

    WideText GetName() const final { return text_; }

private:
    OwnedWString text_;
};

/// It keeps the names itself, so an entry whose object has gone does no harm until it is asked for.
class NameCache {
public:
    /// Nothing when the name is not in the cache; null for a remembered miss.
    std::optional<KV_*> Lookup(std::wstring_view name) const;
    /// A null result is kept only while misses are remembered. Replaces what the cache holds for the name.
    void Add(std::wstring_view name, KV_* result);
    void Clear();

    void RememberMisses(bool on) { rememberMisses_ = on; }

    /// The cached answer, else that of `search()`.
    template <class Search>
    KV_* Find(std::wstring_view name, Search&& search)
    {
        if (const auto cached = Lookup(name)) return *cached;
        KV_* result = search();
        Add(name, result);
        return result;
    }

private:
    struct Entry final : KV_MyText {
        using KV_MyText::KV_MyText;
        KV_* result = nullptr;
    };

    NamedObjectList<Entry> index_;
    std::vector<std::unique_ptr<Entry>> entries_;
    bool rememberMisses_ = true;
};

/// A name stays until it has been removed as often as it was added.
class KV_Names {
public:
    void Add(std::wstring_view name);
    void Remove(std::wstring_view name);
    /// Each name and a blank.
    void Write(TextBuffer& out) const;

private:
    struct KV_RefText final : KV_MyText {
        using KV_MyText::KV_MyText;
        int count = 0;
    };

    NamedObjectList<KV_RefText> index_;
    std::vector<std::unique_ptr<KV_RefText>> entries_;
};

} // namespace kvb
