// Reading and composing the strings of built-ins, whose size a macro chooses, without copying or throwing.
#pragma once

#include "engine/core/errors.h"
#include "engine/core/values/value.h"

#include <algorithm>
#include <string_view>

namespace kvb {

/// The text of an argument: lent when the value stores one, else converted.
class TextArgument : Pinned {
public:
    explicit TextArgument(KV_Value& value) : value_(value), stored_(value.PeekString())
    {
        if (!stored_) converted_ = value.GetBSTR(TextMode::Locale);
    }

    /// Converting another argument may run macro code that changes this one: make them all before asking any.
    template <class Unit = wchar_t>
    std::basic_string_view<Unit> Units() const
    {
        const std::string_view bytes = stored_ ? value_.PeekString().value_or("") : converted_.Bytes();
        return {reinterpret_cast<const Unit*>(bytes.data()), bytes.size() / sizeof(Unit)};
    }

private:
    KV_Value& value_;
    bool stored_;
    Bstr converted_;
};

/// A string for the caller to fill; null after raising.
inline Bstr AllocateText(uint64_t length)
{
    Bstr text = Bstr::Adopt(length < INT32_MAX / sizeof(wchar_t) ? SysAllocStringLen(nullptr, length) : nullptr);
    if (!text) RaiseError(Error::OutOfMemory);
    return text;
}

/// From the left and without overlap. An empty text is never found.
inline size_t CountOccurrences(std::wstring_view text, std::wstring_view sought, size_t limit)
{
    size_t count = 0;
    for (size_t at = 0; count < limit && !sought.empty() && (at = text.find(sought, at)) != text.npos;
         at += sought.size())
        ++count;
    return count;
}

/// Takes off `text` what precedes `delimiter`, which must occur, and the delimiter itself.
inline std::wstring_view TakePiece(std::wstring_view& text, std::wstring_view delimiter)
{
    const std::wstring_view piece = text.substr(0, text.find(delimiter));
    text.remove_prefix(piece.size() + delimiter.size());
    return piece;
}

/// What Replace gives: `text` with its first `limit` occurrences of `sought` replaced; null when memory has run out.
inline Bstr ReplacedText(std::wstring_view text, std::wstring_view sought, std::wstring_view replacement, size_t limit)
{
    const size_t count = CountOccurrences(text, sought, limit);
    const uint64_t length = text.size() - count * sought.size() + static_cast<uint64_t>(count) * replacement.size();
    Bstr replaced = Bstr::Adopt(length < INT32_MAX / sizeof(wchar_t) ? SysAllocStringLen(nullptr, length) : nullptr);
    if (!replaced) return replaced;
    wchar_t* next = replaced.Get();
    for (size_t done = 0; done < count; ++done) {
        next = std::ranges::copy(TakePiece(text, sought), next).out;
        next = std::ranges::copy(replacement, next).out;
    }
    std::ranges::copy(text, next);
    return replaced;
}

} // namespace kvb
