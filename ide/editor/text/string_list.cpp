// The queue of texts and the table of text pairs.
#include "ide/editor/text/string_list.h"

#include "library/ide_services.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace kvb::ide {

namespace {

constexpr int kFirstListCapacity = 4;

/// A heap copy that the list owns; null for an empty text and on failure.
wchar_t* OwnedCopy(const wchar_t* text)
{
    // The holder is used only to allocate; Detach takes the buffer out before the destructor can
    // free it.
    WString copy(text);
    return copy.Detach();
}

/// Grows an array of `T` to hold one more item: 4 at first, then twice as many. False when memory fails.
template <class T>
bool GrowForOneMore(T*& items, int& capacity, int count)
{
    if (count < capacity) return true;
    const int grown = capacity ? capacity * 2 : kFirstListCapacity;
    auto* moved = static_cast<T*>(std::realloc(items, grown * sizeof(T)));
    // On failure the array and its capacity are untouched, so the items already stored stay
    // reachable.
    if (!moved) return false;
    items = moved;
    capacity = grown;
    return true;
}

} // namespace

void StringList::Add(const wchar_t* text)
{
    if (!GrowForOneMore(items_, capacity_, count_)) return;
    // An empty text still takes a place, as a null pointer, and is counted.
    items_[count_++] = OwnedCopy(text);
}

WString StringList::PopFront()
{
    WString first;
    // A queued empty text gives the same result as an empty queue; Count() tells them apart.
    if (count_ == 0) return first;
    // Ownership passes to `first`. The move below drops this pointer from the counted items, so
    // Clear cannot free it again.
    first.Attach(items_[0]);
    std::memmove(items_, items_ + 1, --count_ * sizeof(wchar_t*));
    return first;
}

void StringList::Clear()
{
    for (int index = 0; index < count_; ++index) WString::FreeBuffer(items_[index]);
    std::free(items_);
    items_ = nullptr;
    capacity_ = count_ = 0;
}

int StringMap::Set(const wchar_t* key, const wchar_t* value)
{
    int index = IndexOf(key);
    if (index < 0) {
        if (!GrowForOneMore(pairs_, capacity_, count_)) return kNone;
        index = count_++;
        // The value starts as null, so the free below has nothing to release for a new pair.
        pairs_[index] = {OwnedCopy(key), nullptr};
    }
    WString::FreeBuffer(pairs_[index].value);
    pairs_[index].value = OwnedCopy(value);
    return index;
}

const wchar_t* StringMap::Get(const wchar_t* key, const wchar_t* fallback) const
{
    const int index = IndexOf(key);
    // An empty value is stored as null and comes back as L"", so the fallback means that the key
    // is absent. A stored value still belongs to the map.
    return index < 0 ? fallback : (pairs_[index].value ? pairs_[index].value : L"");
}

int StringMap::IndexOf(const wchar_t* key) const
{
    for (int index = 0; index < count_; ++index)
        if (CompareStringsNoCaseW(pairs_[index].key, key) == 0) return index;
    return kNone;
}

const wchar_t* StringMap::KeyAt(int index, const wchar_t* fallback) const
{
    if (index < 0 || index >= count_) return fallback;
    return pairs_[index].key ? pairs_[index].key : L"";
}

void StringMap::RemoveAt(int index)
{
    if (index < 0 || index >= count_) return;
    WString::FreeBuffer(pairs_[index].key);
    WString::FreeBuffer(pairs_[index].value);
    // Removing index 1 of 5 lowers the count to 4 and moves 4 - 1 = 3 pairs. Indexes above the
    // removed one, as returned by Set, are then one too high.
    std::memmove(pairs_ + index, pairs_ + index + 1, (--count_ - index) * sizeof(Pair));
}

void StringMap::Clear()
{
    for (int index = 0; index < count_; ++index) {
        WString::FreeBuffer(pairs_[index].key);
        WString::FreeBuffer(pairs_[index].value);
    }
    std::free(pairs_);
    pairs_ = nullptr;
    capacity_ = count_ = 0;
}

} // namespace kvb::ide
