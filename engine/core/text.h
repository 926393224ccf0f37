// The engine's texts, all UTF-16, and the way it compares names.
#pragma once

#include "base/bstr.h"

#include <optional>
#include <string>
#include <string_view>

struct _Box;

namespace kvb {

class KV_;

using OwnedWString = std::wstring;

/// A view of text that is known to be terminated, so that it can be handed to Windows. Null counts as empty.
class WideText : public std::wstring_view {
public:
    constexpr WideText() : std::wstring_view(L"") {}
    constexpr WideText(const wchar_t* text) : std::wstring_view(text ? text : L"") {}
    /// `text[length]` must be zero.
    constexpr WideText(const wchar_t* text, size_t length) : std::wstring_view(text, length) {}
    WideText(const OwnedWString& text) : std::wstring_view(text) {}
    WideText(const Bstr& text) : std::wstring_view(text.View()) {}

    constexpr const wchar_t* c_str() const { return data(); }
    constexpr wchar_t FirstChar() const { return *data(); }
    constexpr wchar_t LastChar() const { return empty() ? L'\0' : back(); }
};

/// Orders by the engine's own upper-case table, whatever the locale.
int CompareNoCase(std::wstring_view left, std::wstring_view right);

inline bool EqualsNoCase(std::wstring_view left, std::wstring_view right)
{
    return left.size() == right.size() && CompareNoCase(left, right) == 0;
}

inline bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

/// Equal for names that `EqualsNoCase`, and never zero.
uint32_t HashName(std::wstring_view name);

/// True, On, Yes and -1, or False, Off, No and 0.
std::optional<bool> ParseBooleanWord(std::wstring_view word);

/// The decimal number that the text begins with, after any blanks; zero when there is none.
int32_t ToInt(std::wstring_view text);

/// What stands between the leading blanks and tabs and the next one.
std::wstring_view FirstWord(std::wstring_view text);

/// Does not search what it has put in.
void ReplaceAll(OwnedWString& text, std::wstring_view from, std::wstring_view to);

/// Shows `visit` what stands between the separators, unless it is empty.
template <class Visit>
void ForEachPiece(std::wstring_view text, std::wstring_view separator, Visit visit)
{
    for (size_t start = 0, end = 0; start < text.size(); start = end + separator.size()) {
        end = text.find(separator, start);
        if (end == text.npos) end = text.size();
        if (end > start) visit(text.substr(start, end - start));
    }
}

template <class... Parts>
OwnedWString Concat(const Parts&... parts)
{
    OwnedWString joined;
    ((joined += parts), ...);
    return joined;
}

/// Fills a fixed buffer with as much as fits before a terminator.
void CopyTo(std::wstring_view text, wchar_t* buffer, size_t capacity);

// These raise "Out of memory." and answer null when the string cannot be allocated.
Bstr ToBstr(std::wstring_view text);
/// A byte string in the thread's code page.
Bstr ToAnsiBstr(std::wstring_view text);

/// Conversions through the thread's code page.
std::string ToAnsiString(std::wstring_view text);
OwnedWString FromAnsi(std::string_view bytes);

/// Composes text. Every `Append` answers the buffer, so that calls can be chained.
class TextBuffer {
public:
    TextBuffer& Append(std::wstring_view text)
    {
        text_ += text;
        return *this;
    }
    TextBuffer& Append(const wchar_t* textOrNull) { return Append(WideText(textOrNull)); }
    TextBuffer& AppendChar(wchar_t unit, size_t count = 1)
    {
        text_.append(count, unit);
        return *this;
    }
    TextBuffer& AppendBstr(BSTR text) { return Append(BstrView(text)); }

    /// Only decimal numbers have a sign. A positive width pads with blanks, a negative one with zeros.
    TextBuffer& AppendNumber(int32_t value, int radix = 10, int width = 0);
    TextBuffer& AppendDecimal(int64_t value);
    TextBuffer& AppendHex(uint32_t value, int digits = 0) { return AppendNumber(value, 16, -digits); }
    TextBuffer& AppendPrefixedHex(uint32_t value) { return Append(L"0x").AppendHex(value); }
    TextBuffer& AppendPrefixedHex(const void* address)
    {
        return AppendPrefixedHex(reinterpret_cast<uintptr_t>(address));
    }

    // For dumps. A reference is written as [name@address].

    /// Survives a bad pointer.
    TextBuffer& AppendObjectName(const KV_* object, WideText nameForNull = {});
    TextBuffer& AppendDispatchRef(IDispatch* object);
    TextBuffer& AppendNetObjectRef(_Box* box);
    TextBuffer& AppendTypeInfoRef(ITypeInfo* type);
    TextBuffer& AppendTypeLibRef(ITypeLib* library);
    TextBuffer& AppendGuid(const GUID& guid);

    void Prepend(std::wstring_view text) { text_.insert(0, text); }
    /// Removes the first `count` units.
    void Consume(size_t count) { text_.erase(0, count); }
    void Clear() { text_.clear(); }

    size_t Length() const { return text_.size(); }
    bool IsEmpty() const { return text_.empty(); }
    /// Valid until the buffer changes.
    WideText View() const { return text_; }
    const wchar_t* GetText() const { return text_.c_str(); }
    OwnedWString ToOwnedWString() const { return text_; }
    Bstr ToBstr() const { return kvb::ToBstr(text_); }

private:
    OwnedWString text_;
};

} // namespace kvb
