// Owned texts in a queue, and text pairs looked up by a key in any case.
#pragma once

#include "ide/editor/text/wstring.h"

namespace kvb::ide {

/// A queue of texts: added at the end, taken from the front. When the array cannot grow, Add adds nothing.
class StringList {
public:
    StringList() = default;
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;
    ~StringList() { Clear(); }

    int Count() const { return count_; }
    /// A copy at the end.
    void Add(const wchar_t* text);
    /// The first text, or an empty one.
    WString PopFront();
    void Clear();

private:
    wchar_t** items_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
};

/// Pairs of texts in the order they were set. Keys compare without regard to case.
class StringMap {
public:
    StringMap() = default;
    StringMap(const StringMap&) = delete;
    StringMap& operator=(const StringMap&) = delete;
    ~StringMap() { Clear(); }

    int Count() const { return count_; }
    /// Replaces the value of a key, or appends a pair; the pair's index, or -1 when memory fails.
    int Set(const wchar_t* key, const wchar_t* value);
    /// The value of a key, or the default.
    const wchar_t* Get(const wchar_t* key, const wchar_t* fallback = nullptr) const;
    int IndexOf(const wchar_t* key) const;
    /// The key at an index, or the default past the end.
    const wchar_t* KeyAt(int index, const wchar_t* fallback = nullptr) const;
    /// Later pairs move down.
    void RemoveAt(int index);
    void Clear();

private:
    struct Pair {
        wchar_t* key;
        wchar_t* value;
    };

    Pair* pairs_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
};

} // namespace kvb::ide
