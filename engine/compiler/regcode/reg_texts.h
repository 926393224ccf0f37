// Strings in register code. A Text register reads a String local or a text constant in place and owns nothing; a
// text that an assignment makes is joined from its pieces (texts, Mid$, Left$ and Right$ of texts, the digits of
// Longs, single characters) straight into a new string, or appended in place where the nodes append in place, so
// that no string is made that the assignment does not keep. Every piece is checked before anything is written: a
// piece that the nodes would refuse hands the statement over to them, or raises what they raise.
#pragma once

#include "engine/compiler/regcode/register_code.h"
#include "engine/core/arithmetic/plain_number.h"
#include "engine/core/errors.h"
#include "engine/core/values/string_values.h"
#include "engine/core/variant/strings.h"

#include <algorithm>
#include <cstring>

namespace kvb::regtexts {

/// The bits of an instruction's `x`, beside kRegAsClause and kRetryByNode.
inline constexpr uint8_t kAppendText = 0x20; ///< BuildText appends the pieces after the first to the target

/// The bytes of the Text at `place`.
[[gnu::always_inline]] inline std::string_view TextAt(const RegCode& code, std::byte* storage, RegPlace place)
{
    if (place & kConstantPlace) return code.texts[place & ~kConstantPlace];
    return reinterpret_cast<const KV_VarStrValue*>(storage + place)->TextBytes();
}

/// What a piece gives, as bytes: digits and characters are written into `room`.
struct PieceText {
    std::string_view bytes;
    Error error = Error::None;
};

/// The digits of a Long, as CStr writes them.
inline std::string_view Digits(int32_t number, wchar_t (&room)[12])
{
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    wchar_t* end = room + 12;
    wchar_t* first = end;
    do *--first = static_cast<wchar_t>(L'0' + magnitude % 10);
    while ((magnitude /= 10) != 0);
    if (number < 0) *--first = L'-';
    return {reinterpret_cast<const char*>(first), static_cast<size_t>(end - first) * sizeof(wchar_t)};
}

/// The text of a piece, or the error that the built-in would raise for its numbers.
template <class Registers>
PieceText TextOfPiece(const RegCode& code, std::byte* storage, const Registers& r, const RegPiece& piece,
                      wchar_t (&room)[12])
{
    const auto units = [&](std::wstring_view text) {
        return std::string_view{reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)};
    };
    switch (piece.kind) {
    case RegPieceKind::Text: return {TextAt(code, storage, piece.text)};
    case RegPieceKind::Number: return {Digits(r.Long(piece.start), room)};
    case RegPieceKind::Character: {
        const int32_t character = r.Long(piece.start);
        if (character < 0) return {};
        room[0] = static_cast<wchar_t>(character);
        return {units({room, 1})};
    }
    default: break;
    }
    const std::wstring_view text = BytesAsText(TextAt(code, storage, piece.text));
    if (piece.kind == RegPieceKind::Mid) {
        const int32_t length = piece.length == kNoLength ? INT32_MAX : r.Long(piece.length);
        if (length < 0) return {{}, Error::InvalidArgument};
        const int32_t start = r.Long(piece.start);
        if (start < 1) return {{}, Error::BadStringIndex};
        return {units(text.substr(std::min<size_t>(start - 1, text.size()), length))};
    }
    const int32_t length = r.Long(piece.length);
    if (length < 0) return {{}, Error::InvalidArgument};
    const size_t taken = std::min<size_t>(length, text.size());
    return {units(text.substr(piece.kind == RegPieceKind::Left ? 0 : text.size() - taken, taken))};
}

enum class Built { Done, HandOver, Failed };

/// Runs BuildText. A text that the assignment copies whole keeps the String that was never given a text without one,
/// as the nodes' assignment does.
template <class Registers>
[[gnu::noinline]] Built BuildText(const RegCode& code, std::byte* storage, const Registers& r, const RegInstr& in)
{
    constexpr size_t kMostPieces = 16;
    const std::span<const RegPiece> pieces(code.pieces.data() + in.b, in.c);
    auto& target = *reinterpret_cast<KV_VarStrValue*>(storage + in.a);
    if (pieces.size() == 1 && pieces[0].kind == RegPieceKind::Text && !(pieces[0].text & kConstantPlace)) {
        auto& source = *reinterpret_cast<KV_VarStrValue*>(storage + pieces[0].text);
        if (&source == &target) return Built::Done;
        target.SetBSTRMove(source.HasNullText() ? Bstr() : BstrFromBytes(source.TextBytes()));
        return Built::Done;
    }

    wchar_t rooms[kMostPieces][12];
    std::string_view texts[kMostPieces];
    size_t total = 0;
    const bool appends = in.x & kAppendText;
    for (size_t i = appends ? 1 : 0; i < pieces.size(); ++i) {
        const PieceText piece = TextOfPiece(code, storage, r, pieces[i], rooms[i]);
        if (piece.error != Error::None) [[unlikely]] {
            if (in.x & kRetryByNode) return Built::HandOver;
            RaiseError(piece.error);
            return Built::Failed;
        }
        texts[i] = piece.bytes;
        total += piece.bytes.size();
    }
    if (appends) {
        // The pieces never read the target, which the nodes' own append requires too.
        for (size_t i = 1; i < pieces.size(); ++i) target.AppendBytes(texts[i]);
        return Built::Done;
    }
    Bstr joined = Bstr::Adopt(total < INT32_MAX ? SysAllocStringByteLen(nullptr, static_cast<UINT>(total)) : nullptr);
    if (!joined) [[unlikely]] {
        if (in.x & kRetryByNode) return Built::HandOver;
        RaiseError(Error::OutOfMemory);
        return Built::Failed;
    }
    char* next = reinterpret_cast<char*>(joined.Get());
    for (size_t i = 0; i < pieces.size(); ++i) next = std::copy(texts[i].begin(), texts[i].end(), next);
    target.SetBSTRMove(std::move(joined));
    return Built::Done;
}

/// InStr(start, text, sought) as the built-in finds it: by units, whatever Option Compare says. Nothing for a start
/// below 1.
inline std::optional<int32_t> Find(std::string_view textBytes, std::string_view soughtBytes, int32_t start)
{
    if (start < 1) return std::nullopt;
    const std::wstring_view text = BytesAsText(textBytes), sought = BytesAsText(soughtBytes);
    const size_t from = start - 1;
    const size_t found = from >= text.size() ? text.npos : sought.empty() ? 0 : text.find(sought, from);
    return found == text.npos ? 0 : static_cast<int32_t>(found + 1);
}

/// Writes a Long into a Variant temporary.
inline void SetVariantLong(std::byte* place, int32_t number)
{
    auto& variant = *reinterpret_cast<VARIANT*>(place);
    variant.vt = VT_I4;
    variant.lVal = number;
}

} // namespace kvb::regtexts
