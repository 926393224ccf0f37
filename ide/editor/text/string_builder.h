// Text built piece by piece, with geometric growth: member lists, completion data, command lines.
#pragma once

#include "ide/editor/text/wstring.h"

namespace kvb::ide {

/// Always zero-terminated once anything was added; an empty builder holds no buffer. When memory runs out, an
/// addition adds nothing and the builder keeps its text.
class WStringBuilder {
public:
    WStringBuilder() = default;
    WStringBuilder(const WStringBuilder&) = delete;
    WStringBuilder& operator=(const WStringBuilder&) = delete;
    WStringBuilder(WStringBuilder&& other) noexcept;
    WStringBuilder& operator=(WStringBuilder&& other) noexcept;
    ~WStringBuilder() { Free(); }

    /// Null while nothing was added.
    const wchar_t* Get() const { return text_; }
    const wchar_t* Text() const { return text_ ? text_ : L""; }
    int Length() const { return length_; }
    /// Units the buffer holds besides the terminator.
    int Capacity() const { return capacity_; }

    /// Forgets the buffer without freeing it: for a builder whose buffer was handed over.
    void Clear();
    void Free();
    /// Hands the text over (a buffer that WString::Attach takes) and leaves the builder empty.
    [[nodiscard]] wchar_t* Detach();
    /// The text as a holder of its own; the builder is left empty.
    WString TakeString();

    void AddChar(wchar_t unit);
    /// `count` units of a text; -1: all of it.
    void AddText(const wchar_t* text, int count);
    void Add(const wchar_t* text) { AddText(text, kNone); }
    void AddBuilder(const WStringBuilder& other) { AddText(other.text_, other.length_); }
    /// The number in a radix; a nonzero width pads on the left to |width| (at most 16) characters, with '0' for a
    /// negative width and spaces for a positive one. A longer number is not cut.
    void AddNumber(long value, int radix, int width);
    void RemoveLast();
    /// Only shortens.
    void Truncate(int length);
    /// Replaces the first occurrence of a text; afterwards length and capacity are both the new text's length.
    void ReplaceFirst(const wchar_t* from, const wchar_t* to);

private:
    bool Reserve(int wanted);

    wchar_t* text_ = nullptr;
    int length_ = 0;
    int capacity_ = 0;
};

} // namespace kvb::ide
