// String primitives. A failed allocation raises "Out of memory." and answers null.
#pragma once

#include "base/flags.h"
#include "engine/core/operators.h"
#include "engine/core/text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace kvb {

class CodeUnit;

// `ToBstr` and `ToAnsiBstr` of text.h make strings from text.

/// The units are not initialised.
Bstr AllocBstrLen(size_t length);
Bstr AllocAnsiBstrLen(size_t byteCount);
/// The bytes as they are, also an odd number of them.
Bstr BstrFromBytes(std::string_view bytes);
/// Null gives an allocated empty string.
inline Bstr DupBstr(BSTR text) { return BstrFromBytes(BstrBytes(text)); }
Bstr BstrFromAnsiText(std::string_view bytes);
// Null stays null.
inline Bstr BstrFromAnsiBstr(BSTR bytes) { return bytes ? BstrFromAnsiText(BstrBytes(bytes)) : Bstr(); }
inline Bstr AnsiBstrFromBstr(BSTR text) { return text ? ToAnsiBstr(BstrView(text)) : Bstr(); }

/// Frees the string in a raw slot and puts another there.
inline void ReplaceBstr(BSTR& slot, Bstr text) { SysFreeString(std::exchange(slot, text.Detach())); }

/// Copies `text` into a raw slot as a String is copied: the slot then holds a string of its own with the same bytes
/// (an empty one for null), and a copy that cannot be made leaves the old one. A string of the same length that the
/// slot holds takes the bytes in place, which allocates and frees nothing: its owner sees only its new bytes.
inline void CopyBstrInto(BSTR& slot, BSTR text)
{
    const std::string_view bytes = BstrBytes(text);
    if (slot && BstrByteCount(slot) == bytes.size()) {
        std::memmove(slot, bytes.data(), bytes.size());
        return;
    }
    if (Bstr copy = BstrFromBytes(bytes)) ReplaceBstr(slot, std::move(copy));
}

/// A new string of both, followed by `spare` bytes that are not initialised.
Bstr JoinBytes(std::string_view left, std::string_view right, size_t spare = 0);
/// Joins bytes, not units.
Bstr BstrConcat(Bstr left, Bstr right);
/// `tail` may be part of the text.
void AppendToBstr(BSTR& text, std::string_view tail);
/// The Mid statement: writes over the text from `start`, counted from 0, and never changes its length.
void BstrOverwrite(BSTR text, size_t start, std::wstring_view source);

/// Negative, zero or positive. By units, or by the thread's locale when case is ignored.
int BstrCompare(std::wstring_view left, std::wstring_view right, bool ignoreCase);
/// Raises for a malformed character list that the match reaches.
bool LikeMatch(std::wstring_view text, std::wstring_view pattern);
/// The same match, which gives nothing for a malformed character list that it reaches and raises nothing.
std::optional<bool> TryLikeMatch(std::wstring_view text, std::wstring_view pattern);
/// A comparison or `Like` under the Option Compare of the running module; with `folding`, of the one being compiled.
bool StringOpKernel(DyadicOp op, std::wstring_view left, std::wstring_view right, CodeUnit& unit, bool folding);
/// `Like` as StringOpKernel matches, which gives nothing where that raises.
std::optional<bool> TryLike(std::wstring_view text, std::wstring_view pattern, CodeUnit& unit);

/// The bits of `VbStrConv`.
enum class StrConv : int32_t {
    UpperCase = 0x1,
    LowerCase = 0x2,
    Wide = 0x4,
    Narrow = 0x8,
    Katakana = 0x10,
    Hiragana = 0x20,
    FromAnsi = 0x40,
    ToAnsi = 0x80,
    ToUtf8 = 0x100,
    FromUtf8 = 0x200,
    /// The string holds bytes before and after.
    PackedBytes = 0x800,
    /// Encoded text has one byte in each character.
    BytePerChar = 0x1000,
};
KVB_FLAG_OPERATORS(StrConv)

/// Raises, and answers the text as it was, for a conversion that does not exist.
Bstr StrConvText(Bstr text, Flags<StrConv> conversion);

/// The code of a character in the thread's code page, as Asc gives it: one byte, or two with the first one low.
uint16_t AnsiCode(wchar_t unit);
/// The character of such a code, as Chr gives it.
wchar_t CharacterOfAnsiCode(uint16_t code);
/// The first code that is no ASCII character, below which both are the unit itself.
inline constexpr wchar_t kFirstNonAsciiUnit = 0x80;
/// What tells an ASCII letter's two cases apart.
inline constexpr wchar_t kAsciiCaseBit = 0x20;

/// Whether the text is all ASCII, whose letters change case alike in every locale and nothing else changes.
inline bool IsAsciiText(std::wstring_view text)
{
    return std::ranges::all_of(text, [](wchar_t unit) { return unit < kFirstNonAsciiUnit; });
}

/// An ASCII unit in upper case, or in lower case: only the letters change.
inline wchar_t AsciiCase(wchar_t unit, bool upper)
{
    const wchar_t from = upper ? L'a' : L'A';
    return unit >= from && unit <= from + (L'z' - L'a') ? unit ^ kAsciiCaseBit : unit;
}

/// Null, without raising, when the system refuses.
Bstr LCMapBstr(std::wstring_view text, DWORD mapping);

} // namespace kvb
