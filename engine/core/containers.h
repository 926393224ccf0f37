// Lists of engine objects. None of them owns its items.
#pragma once

#include "engine/core/node_pool.h"
#include "engine/core/root.h"

#include <iterator>
#include <memory>
#include <new>
#include <ranges>
#include <span>
#include <vector>

namespace kvb {

/// Finds items by name, ignoring case; of several with one name, the first. Short lists are simply searched; a longer
/// one gets a hash table on first use, which then follows the list for as long as that only grows at its end.
class NameIndex {
public:
    NameIndex() = default;
    NameIndex(const NameIndex&) noexcept {}
    NameIndex& operator=(const NameIndex&) noexcept
    {
        Drop();
        return *this;
    }

    /// The position, or -1.
    int Find(std::span<KV_* const> items, std::wstring_view name);
    void Drop() { slots_.reset(); }

private:
    struct Slot {
        uint32_t hash;
        int position;
    };

    void CatchUp(std::span<KV_* const> items);
    Slot& Probe(std::span<KV_* const> items, std::wstring_view name, uint32_t hash);

    std::unique_ptr<Slot[]> slots_;
    uint32_t mask_ = 0;
    size_t indexed_ = 0;
};

/// For teardown, which must not throw: copies `items` into `copy` when memory allows; otherwise leaves `copy` empty
/// and answers false, and the caller goes on without it.
template <class Vector, class Range>
bool TryCopy(Vector& copy, const Range& items) noexcept
{
    try {
        copy = Vector(std::ranges::begin(items), std::ranges::end(items));
        return true;
    } catch (const std::bad_alloc&) {
        copy.clear();
        return false;
    }
}

/// The position, or -1.
int IndexOfItem(std::span<KV_* const> items, const KV_* item);

/// Writes the items' source. A separator that begins with a line feed stands for CR LF.
void WriteJoined(std::span<KV_* const> items, TextBuffer& out, WideText separator);

/// Reading operations of a list of `T` that `Storage`, a vector or a span, holds as plain `KV_` pointers.
template <class T, class Storage>
class ItemList {
public:
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using difference_type = ptrdiff_t;
        using value_type = T*;
        using reference = T*;

        Iterator() = default;
        explicit Iterator(KV_* const* at) : at_(at) {}
        T* operator*() const { return static_cast<T*>(*at_); }
        Iterator& operator++() { return *this = Iterator(at_ + 1); }
        Iterator& operator--() { return *this = Iterator(at_ - 1); }
        Iterator operator++(int) { return Iterator(at_++); }
        Iterator operator--(int) { return Iterator(at_--); }
        bool operator==(const Iterator&) const = default;

    private:
        KV_* const* at_ = nullptr;
    };

    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    T* operator[](int position) const { return static_cast<T*>(items_[position]); }
    T* First() const { return static_cast<T*>(items_.front()); }
    T* Last() const { return static_cast<T*>(items_.back()); }
    Iterator begin() const { return Iterator(items_.data()); }
    Iterator end() const { return Iterator(items_.data() + items_.size()); }
    std::span<KV_* const> Items() const { return items_; }

    /// The position, or -1.
    int IndexOf(const KV_* item) const { return IndexOfItem(items_, item); }
    int IndexOfName(std::wstring_view name) const { return index_.Find(items_, name); }
    bool Contains(const KV_* item) const { return IndexOf(item) >= 0; }

    T* FindByName(std::wstring_view name) const
    {
        const int position = IndexOfName(name);
        return position < 0 ? nullptr : (*this)[position];
    }

    /// `old` must be in the list. Answers its position.
    int Replace(const KV_* old, T* replacement)
    {
        const int position = IndexOf(old);
        items_[position] = replacement;
        index_.Drop();
        return position;
    }

    void WriteChildren(TextBuffer& out, WideText separator = {}) const { WriteJoined(items_, out, separator); }

protected:
    Storage items_;
    mutable NameIndex index_;
};

/// A list that grows: declarations, symbols, modules, and the parser's stacks.
template <class T = KV_>
class NamedObjectList : public ItemList<T, std::vector<KV_*>> {
public:
    void Append(T* item) { this->items_.push_back(item); }

    /// Takes the place of the item of the same name, if there is one.
    void AddOrReplace(T* item)
    {
        const int position = this->IndexOfName(item->GetName());
        if (position < 0) return Append(item);
        this->items_[position] = item;
    }

    void InsertAt(T* item, int position)
    {
        this->items_.insert(this->items_.begin() + position, item);
        this->index_.Drop();
    }
    void Prepend(T* item) { InsertAt(item, 0); }

    T* RemoveAt(int position)
    {
        T* item = (*this)[position];
        this->items_.erase(this->items_.begin() + position);
        this->index_.Drop();
        return item;
    }
    T* Pop() { return RemoveAt(this->Count() - 1); }
    void Remove(const KV_* item)
    {
        if (const int position = this->IndexOf(item); position >= 0) RemoveAt(position);
    }

    void Clear()
    {
        this->items_.clear();
        this->index_.Drop();
    }
};

/// The fixed children of a node, which holds this by value; the pointers live in the node's pool. Children may be null
/// in a list that is neither run nor searched by name.
template <class T = KV_>
class KV_IdxsImp : public ItemList<T, std::span<KV_*>> {
public:
    KV_IdxsImp() = default;

    /// `children` is any container of pointers.
    template <class Children>
    KV_IdxsImp(NodePool& pool, const Children& children)
    {
        const size_t count = std::distance(std::begin(children), std::end(children));
        KV_** slot = static_cast<KV_**>(pool.Alloc(count * sizeof(KV_*)));
        this->items_ = {slot, count};
        for (T* child : children) *slot++ = child;
    }
};

/// `ChildListCreate<KV_Stmt>(parsing, statements)`
template <class T = KV_, class Compilation, class Children>
KV_IdxsImp<T> ChildListCreate(Compilation& parsing, const Children& children)
{
    return {parsing.Pool(), children};
}

/// Executes the children from the entry's stage on, which counts those that were started. False when a child suspends
/// or a request is pending at the end; calling it again resumes.
bool ChildListRun(std::span<KV_* const> children, CodeUnit& code, RunEntry& entry);

/// The same, with the `StepItem` of the entry's object after each child. The stage ends at the count plus one, or plus
/// two when `StepItem` or a request to stop cut the list short.
bool ChildListRunEach(std::span<KV_* const> children, CodeUnit& code, RunEntry& entry);

template <class T>
bool ChildListRun(const KV_IdxsImp<T>& children, CodeUnit& code, RunEntry& entry)
{
    return ChildListRun(children.Items(), code, entry);
}

template <class T>
bool ChildListRunEach(const KV_IdxsImp<T>& children, CodeUnit& code, RunEntry& entry)
{
    return ChildListRunEach(children.Items(), code, entry);
}

/// Finds nodes by their token. Tokens are small and dense, so each has a slot of its own.
template <class T = KV_>
class TokenHashTable {
public:
    /// The first node of a token stays.
    void Add(T* node)
    {
        const auto slot = static_cast<size_t>(node->GetToken());
        if (slot >= nodes_.size()) nodes_.resize(slot + 1);
        if (!nodes_[slot]) nodes_[slot] = node;
    }

    T* Find(Token token) const
    {
        const auto slot = static_cast<size_t>(token);
        return slot < nodes_.size() ? nodes_[slot] : nullptr;
    }

private:
    std::vector<T*> nodes_;
};

} // namespace kvb
