// Strings in register code. A Text register reads a String local or a text constant in place and owns nothing; a
// text that an assignment makes is joined from its pieces (texts, Mid$, Left$ and Right$ of texts, the digits of
// Longs, Doubles as the nodes write them, single characters, Chr$, Space$, String$ and Replace, each trimmed or in
// another case, as reg_pieces.h makes them) straight into a new string, or appended in place where the nodes append
// in place, so that no string is made that the assignment does not keep. Every piece is checked before anything is
// written: a piece that the nodes would refuse hands the statement over to them, or raises what they raise.
#pragma once

#include "engine/compiler/regcode/register_code.h"
#include "engine/core/regrun/reg_pieces.h"
#include "engine/core/arithmetic/plain_number.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/string_values.h"
#include "engine/core/variant/evaluators.h"
#include "engine/core/variant/strings.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/text_readers.h"
#include "engine/declarations/variables/var.h"
#include "engine/runtime/builtins/text_argument.h"
#include "engine/runtime/format/format_value.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvb::regtexts {

/// The bits of an instruction's `x`, beside kRegAsClause and kRetryByNode.
inline constexpr uint8_t kAppendText = 0x20;      ///< BuildText appends the pieces after the first to the target
inline constexpr uint8_t kOwnRoom = 0x40;         ///< BuildText's pieces never read its target
inline constexpr uint8_t kCompareText = 0x20;     ///< CompareStrings ignores case
inline constexpr uint8_t kCompareByModule = 0x40; ///< CompareStrings follows the module's Option Compare

/// The text that a piece of pieces cuts, held by the instruction.
template <class Registers>
[[gnu::noinline]] PieceText JoinOfPiece(const RegCode& code, std::byte* storage, const Registers& r,
                                        const RegPiece& piece, HeldTexts& held);

/// The text of a piece as cut, or the error that the built-in would raise for its numbers.
template <class Registers>
PieceText CutPiece(const RegCode& code, std::byte* storage, const Registers& r, const RegPiece& piece,
                   wchar_t (&room)[kRoomUnits], HeldTexts& held)
{
    switch (piece.kind) {
    case RegPieceKind::Text:
        if (piece.form & kOfJoin) break;
        return {TextAt(code, storage, piece.text)};
    case RegPieceKind::Number: return {Digits(r.Long(piece.start), room, piece.form & kSignPlace)};
    case RegPieceKind::Real: return RealText(r.Double(piece.start), piece.form & kSignPlace, held);
    case RegPieceKind::Hex: return {HexDigits(r.Long(piece.start), piece.form & kIntegerHex, room)};
    case RegPieceKind::Formatted: return FormattedText(code, storage, r, piece, held);
    case RegPieceKind::Printed: return PrintedText(piece, r, held);
    case RegPieceKind::Untyped: return UntypedText(*reinterpret_cast<const VARIANT*>(r.At(piece.start)), room, held);
    case RegPieceKind::Chosen: return {TextAt(code, storage, r.Long(piece.start) != 0 ? piece.text : piece.length)};
    case RegPieceKind::Replaced: {
        // As the built-in refuses them, before the text is made.
        const int32_t start = piece.from == kNoLength ? 1 : r.Long(piece.from);
        const int32_t limit = piece.limit == kNoLength ? -1 : r.Long(piece.limit);
        if (start < 1) return {{}, Error::BadStringIndex};
        if (limit < -1) return {{}, Error::InvalidArgument};
        std::string_view text;
        if (piece.form & kOfJoin) {
            const PieceText joined = JoinOfPiece(code, storage, r, piece, held);
            if (joined.error != Error::None) return joined;
            text = joined.bytes;
        } else {
            text = TextAt(code, storage, piece.text);
        }
        std::wstring_view units = BytesAsText(text);
        units.remove_prefix(std::min<size_t>(start - 1, units.size()));
        const Bstr& replaced = held.emplace_back(ReplacedText(units, BytesAsText(TextAt(code, storage, piece.start)),
                                                              BytesAsText(TextAt(code, storage, piece.length)),
                                                              limit == -1 ? SIZE_MAX : limit));
        if (!replaced) return {{}, Error::OutOfMemory};
        return {replaced.Bytes()};
    }
    case RegPieceKind::Character: {
        const int32_t character = r.Long(piece.start);
        if (character < 0) return {};
        room[0] = static_cast<wchar_t>(character);
        return {UnitsAsBytes({room, 1})};
    }
    case RegPieceKind::AnsiCode:
    case RegPieceKind::UnitCode: {
        const int32_t character = r.Long(piece.start);
        if (!FitsCharacterCode(character)) return {{}, Error::Overflow};
        const auto bits = static_cast<uint16_t>(character);
        room[0] = piece.kind == RegPieceKind::UnitCode ? bits : CharacterOfAnsiCode(bits);
        return {UnitsAsBytes({room, 1})};
    }
    case RegPieceKind::Blanks: return Repeated(L' ', r.Long(piece.length), kMostBlanks, room, held);
    case RegPieceKind::Repeat: {
        const std::wstring_view unit = BytesAsText(TextAt(code, storage, piece.text));
        return Repeated(unit.empty() ? L'\0' : unit.front(), r.Long(piece.length), kMostRepeats, room, held);
    }
    default: break;
    }
    std::wstring_view text;
    if (piece.form & kOfJoin) {
        const PieceText joined = JoinOfPiece(code, storage, r, piece, held);
        if (joined.error != Error::None || piece.kind == RegPieceKind::Text) return joined;
        text = BytesAsText(joined.bytes);
    } else {
        text = BytesAsText(TextAt(code, storage, piece.text));
    }
    if (piece.kind == RegPieceKind::Mid) {
        const int32_t length = piece.length == kNoLength ? INT32_MAX : r.Long(piece.length);
        if (length < 0) return {{}, Error::InvalidArgument};
        const int32_t start = r.Long(piece.start);
        if (start < 1) return {{}, Error::BadStringIndex};
        return {UnitsAsBytes(text.substr(std::min<size_t>(start - 1, text.size()), length))};
    }
    const int32_t length = r.Long(piece.length);
    if (length < 0) return {{}, Error::InvalidArgument};
    const size_t taken = std::min<size_t>(length, text.size());
    return {UnitsAsBytes(text.substr(piece.kind == RegPieceKind::Left ? 0 : text.size() - taken, taken))};
}

/// The text of a piece, cut and given its form.
template <class Registers>
PieceText TextOfPiece(const RegCode& code, std::byte* storage, const Registers& r, const RegPiece& piece,
                      wchar_t (&room)[kRoomUnits], HeldTexts& held)
{
    const PieceText cut = CutPiece(code, storage, r, piece, room, held);
    if (cut.error != Error::None || !(piece.form & ~(kSignPlace | kOfJoin | kIntegerHex))) [[likely]]
        return cut;
    std::wstring_view text = BytesAsText(cut.bytes);
    if (piece.form & kTrimStart) text.remove_prefix(std::min(text.find_first_not_of(L' '), text.size()));
    if (piece.form & kTrimEnd) text = text.substr(0, text.find_last_not_of(L' ') + 1);
    if (piece.form & (kUpperCase | kLowerCase)) return ChangeCase(text, piece.form & kUpperCase, room, held);
    return {UnitsAsBytes(text)};
}

/// A piece that needs no more than reading a Text or writing digits, which BuildText does in place; false for the
/// others, which TextOfPiece makes.
template <class Registers>
[[gnu::always_inline]] inline bool PlainPiece(const RegCode& code, std::byte* storage, const Registers& r,
                                              const RegPiece& piece, wchar_t (&room)[kRoomUnits],
                                              std::string_view& bytes)
{
    if (piece.form & ~kSignPlace) return false;
    if (piece.kind == RegPieceKind::Text) {
        bytes = TextAt(code, storage, piece.text);
        return true;
    }
    if (piece.kind == RegPieceKind::Number) {
        bytes = Digits(r.Long(piece.start), room, piece.form & kSignPlace);
        return true;
    }
    if (piece.kind != RegPieceKind::Character) return false;
    const int32_t character = r.Long(piece.start);
    room[0] = static_cast<wchar_t>(character);
    bytes = {reinterpret_cast<const char*>(room), character < 0 ? 0 : sizeof(wchar_t)};
    return true;
}

/// The text of `joins[join]` for an instruction that reads it: the piece itself when there is one, else the pieces
/// joined in `joined`.
struct JoinReading {
    PieceRooms pieces;
    std::wstring joined;
};

template <class Registers>
[[gnu::noinline]] inline Error ReadJoin(const RegCode& code, std::byte* storage, const Registers& r, uint16_t join,
                                        JoinReading& reading, std::wstring_view& text)
{
    const RegCode::Join& where = code.joins[join];
    const RegPiece* pieces = code.pieces.data() + where.first;
    PieceRooms& rooms = reading.pieces;
    if (where.count == 1) {
        if (std::string_view bytes; PlainPiece(code, storage, r, pieces[0], rooms.rooms[0], bytes)) {
            text = BytesAsText(bytes);
            return Error::None;
        }
        const PieceText piece = TextOfPiece(code, storage, r, pieces[0], rooms.rooms[0], rooms.held);
        text = BytesAsText(piece.bytes);
        return piece.error;
    }
    std::string_view texts[kMostPieces];
    size_t total = 0;
    for (size_t i = 0; i < where.count; ++i) {
        if (!PlainPiece(code, storage, r, pieces[i], rooms.rooms[i], texts[i])) {
            const PieceText piece = TextOfPiece(code, storage, r, pieces[i], rooms.rooms[i], rooms.held);
            if (piece.error != Error::None) return piece.error;
            texts[i] = piece.bytes;
        }
        total += texts[i].size() / sizeof(wchar_t);
    }
    reading.joined.reserve(total);
    for (size_t i = 0; i < where.count; ++i) reading.joined += BytesAsText(texts[i]);
    text = reading.joined;
    return Error::None;
}

/// Asc or AscW of a character, or of "" for -1, as the classic dialects give them.
inline int32_t CodeOf(int32_t character, bool ansi)
{
    if (character < 0) return 0;
    const auto unit = static_cast<wchar_t>(character);
    return static_cast<int16_t>(ansi ? AnsiCode(unit) : unit);
}

enum class Built { Done, HandOver, Failed };

/// Copies the pieces' bytes one after another from `to`; short ones, which most are, without a call.
inline void CopyPieces(const std::string_view* texts, size_t first, size_t count, char* to)
{
    for (size_t i = first; i < count; ++i) {
        const char* from = texts[i].data();
        const size_t size = texts[i].size();
        // Two copies of a fixed size that may overlap cover any size between it and twice it.
        if (size >= 8 && size <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + size - 8, from + size - 8, 8);
        } else if (size >= 4 && size < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + size - 4, from + size - 4, 4);
        } else if (size < 4) {
            for (size_t k = 0; k < size; ++k) to[k] = from[k];
        } else {
            std::memcpy(to, from, size);
        }
        to += size;
    }
}

/// The most bytes of a text whose pieces read the String it is stored into that are joined aside, so that the String
/// may keep its room.
inline constexpr size_t kMostSetAside = 2048;

/// Joins pieces that may read `target` aside first, and then into the room that it has; false when it has none.
[[gnu::noinline]] inline bool JoinInOwnRoom(KV_VarStrValue& target, const std::string_view* texts, size_t count,
                                            size_t total)
{
    char aside[kMostSetAside];
    CopyPieces(texts, 0, count, aside);
    char* room = target.ReusedRoom(total);
    if (room) std::memcpy(room, aside, total);
    return room != nullptr;
}

/// Runs BuildText. A text that the assignment copies whole keeps the String that was never given a text without one,
/// as the nodes' assignment does. The text goes into the BSTR that the target holds when that has room enough: with
/// kOwnRoom, where no piece reads the target, straight away, and a short one whose pieces may read it by way of a copy.
template <class Registers>
[[gnu::noinline]] Built BuildText(const RegCode& code, std::byte* storage, const Registers& r, const RegInstr& in)
{
    const RegPiece* const pieces = code.pieces.data() + in.b;
    const size_t count = in.c;
    KV_VarStrValue& target = TextVariableAt(storage, in.a);
    if (count == 1 && pieces[0].kind == RegPieceKind::Text && !pieces[0].form &&
        !(pieces[0].text & (kConstantPlace | kTextElement))) {
        KV_VarStrValue& source = TextVariableAt(storage, pieces[0].text);
        if (&source == &target) return Built::Done;
        if (source.HasNullText()) {
            target.SetBSTRMove(Bstr());
            return Built::Done;
        }
        const std::string_view bytes = source.TextBytes();
        if (char* room = target.ReusedRoom(bytes.size())) {
            CopyPieces(&bytes, 0, 1, room);
            return Built::Done;
        }
        target.SetBSTRMove(BstrFromBytes(bytes));
        return Built::Done;
    }
    // An element or a field never given a text is copied without one, as the nodes copy it.
    if (count == 1 && pieces[0].kind == RegPieceKind::Text && !pieces[0].form &&
        (pieces[0].text & (kConstantPlace | kTextElement)) == kTextElement &&
        IsTextlessElement(storage, pieces[0].text)) {
        target.SetBSTRMove(Bstr());
        return Built::Done;
    }

    PieceRooms rooms;
    // Only the first `count` are written, and read.
    union Texts {
        Texts() {}
        std::string_view of[kMostPieces];
    } texts;
    size_t total = 0;
    const bool appends = in.x & kAppendText;
    for (size_t i = appends ? 1 : 0; i < count; ++i) {
        std::string_view& bytes = texts.of[i];
        if (!PlainPiece(code, storage, r, pieces[i], rooms.rooms[i], bytes)) [[unlikely]] {
            const PieceText piece = TextOfPiece(code, storage, r, pieces[i], rooms.rooms[i], rooms.held);
            if (piece.error != Error::None) [[unlikely]] {
                if (in.x & kRetryByNode) return Built::HandOver;
                RaiseError(piece.error);
                return Built::Failed;
            }
            bytes = piece.bytes;
        }
        total += bytes.size();
    }
    if (appends) {
        // The pieces never read the target, which the nodes' own append requires too.
        if (!target.KeepsSpareRoom()) [[unlikely]] {
            for (size_t i = 1; i < count; ++i) target.AppendBytes(texts.of[i]);
            return Built::Done;
        }
        char* room = target.AppendRoom(total);
        if (!room) [[unlikely]]
            return Built::Failed;
        CopyPieces(texts.of, 1, count, room);
        return Built::Done;
    }
    // The nodes append what follows the target to it even where that reads the target: nothing appended to a String
    // never given a text leaves it without one.
    if (total == 0 && pieces[0].kind == RegPieceKind::Text && !pieces[0].form && pieces[0].text == in.a &&
        target.HasNullText())
        return Built::Done;
    if (in.x & kOwnRoom) {
        if (char* room = target.ReusedRoom(total)) {
            CopyPieces(texts.of, 0, count, room);
            return Built::Done;
        }
    } else if (total <= kMostSetAside && JoinInOwnRoom(target, texts.of, count, total)) {
        return Built::Done;
    }
    Bstr joined = Bstr::Adopt(total < INT32_MAX ? SysAllocStringByteLen(nullptr, static_cast<UINT>(total)) : nullptr);
    if (!joined) [[unlikely]] {
        if (in.x & kRetryByNode) return Built::HandOver;
        RaiseError(Error::OutOfMemory);
        return Built::Failed;
    }
    CopyPieces(texts.of, 0, count, reinterpret_cast<char*>(joined.Get()));
    target.SetBSTRMove(std::move(joined));
    return Built::Done;
}

/// The texts of the pieces of `joins[join]`, cut where they lie or made in their rooms.
struct CutJoin {
    PieceRooms rooms;
    // Only the first `count` are written, and read.
    union Texts {
        Texts() {}
        std::string_view of[kMostPieces];
    } texts;
    size_t count = 0;
};

/// Cuts the pieces of `joins[join]` into `cut`; the error of the first that fails, if one does.
template <class Registers>
Error CutPieces(const RegCode& code, std::byte* storage, const Registers& r, uint16_t join, CutJoin& cut)
{
    const RegCode::Join& where = code.joins[join];
    const RegPiece* pieces = code.pieces.data() + where.first;
    cut.count = where.count;
    for (size_t i = 0; i < where.count; ++i) {
        if (PlainPiece(code, storage, r, pieces[i], cut.rooms.rooms[i], cut.texts.of[i])) continue;
        const PieceText piece = TextOfPiece(code, storage, r, pieces[i], cut.rooms.rooms[i], cut.rooms.held);
        if (piece.error != Error::None) return piece.error;
        cut.texts.of[i] = piece.bytes;
    }
    return Error::None;
}

/// Whether the pieces of `joins[join]` are a String variable alone that holds no text (a String never given one), which
/// a call copies as the nodes copy it, without a text, so that the callee's StrPtr tells it from "".
inline bool IsTextless(const RegCode& code, std::byte* storage, uint16_t join)
{
    const RegCode::Join& where = code.joins[join];
    if (where.count != 1) return false;
    const RegPiece& piece = code.pieces[where.first];
    if (piece.kind != RegPieceKind::Text || piece.form != 0 || (piece.text & kConstantPlace)) return false;
    if (!(piece.text & kTextElement)) return TextVariableAt(storage, piece.text).HasNullText();
    return IsTextlessElement(storage, piece.text);
}

template <class Registers>
PieceText JoinOfPiece(const RegCode& code, std::byte* storage, const Registers& r, const RegPiece& piece,
                      HeldTexts& held)
{
    // Joined straight into the text that is kept.
    CutJoin cut;
    if (const Error error = CutPieces(code, storage, r, piece.text, cut); error != Error::None) return {{}, error};
    size_t total = 0;
    for (size_t i = 0; i < cut.count; ++i) total += cut.texts.of[i].size();
    const Bstr& kept = held.emplace_back(
        Bstr::Adopt(total < INT32_MAX ? SysAllocStringByteLen(nullptr, static_cast<UINT>(total)) : nullptr));
    if (!kept) return {{}, Error::OutOfMemory};
    CopyPieces(cut.texts.of, 0, cut.count, reinterpret_cast<char*>(kept.Get()));
    return {kept.Bytes()};
}

/// Runs StoreElementText: the pieces are joined straight into a new BSTR, which takes the element's place once it is
/// made, for the old text may be one of them.
template <class Registers>
[[gnu::noinline]] Built StoreElementText(const RegCode& code, std::byte* storage, const Registers& r,
                                         const RegInstr& in)
{
    BSTR* element;
    std::memcpy(&element, storage + in.a, sizeof element);
    // A String never given a text is copied without one, as the nodes copy it.
    if (IsTextless(code, storage, in.b)) {
        ReplaceBstr(*element, Bstr());
        return Built::Done;
    }
    CutJoin cut;
    Error error = CutPieces(code, storage, r, in.b, cut);
    size_t total = 0;
    for (size_t i = 0; i < cut.count && error == Error::None; ++i) total += cut.texts.of[i].size();
    Bstr made;
    if (error == Error::None) {
        made = Bstr::Adopt(total < INT32_MAX ? SysAllocStringByteLen(nullptr, static_cast<UINT>(total)) : nullptr);
        if (!made) error = Error::OutOfMemory;
    }
    if (error != Error::None) [[unlikely]] {
        if (in.x & kRetryByNode) return Built::HandOver;
        RaiseError(error);
        return Built::Failed;
    }
    CopyPieces(cut.texts.of, 0, cut.count, reinterpret_cast<char*>(made.Get()));
    ReplaceBstr(*element, std::move(made));
    return Built::Done;
}

/// Raises what the nodes raise for the pieces of `joins[join]`, of which only a Format and a cut may fail but for
/// memory: the error of the format that the built-in refuses, or of the cut's numbers.
template <class Registers>
[[gnu::noinline]] void RaiseForPieces(const RegCode& code, std::byte* storage, const Registers& r, uint16_t join)
{
    const RegCode::Join& where = code.joins[join];
    for (const RegPiece& piece : std::span(code.pieces).subspan(where.first, where.count)) {
        HeldTexts held;
        if (piece.kind != RegPieceKind::Formatted) {
            wchar_t room[kRoomUnits];
            const Error error = TextOfPiece(code, storage, r, piece, room, held).error;
            if (error == Error::None) continue;
            RaiseError(error);
            return;
        }
        if (FormattedText(code, storage, r, piece, held).error == Error::None) continue;
        // Again, for the built-in to raise what it raises.
        const OwnedWString format(BytesAsText(TextAt(code, storage, piece.text)));
        FormatByText(SelectedUnit(), FormatOperand(piece, r), format, {});
        return;
    }
    RaiseError(Error::OutOfMemory);
}

/// The text that the pieces of `joins[join]` make, as a new BSTR, for an argument that a call takes by value; null
/// after raising what the nodes raise for a piece (RaiseForPieces).
template <class Registers>
[[gnu::noinline]] Bstr JoinedText(const RegCode& code, std::byte* storage, const Registers& r, uint16_t join)
{
    CutJoin cut;
    if (CutPieces(code, storage, r, join, cut) != Error::None) {
        RaiseForPieces(code, storage, r, join);
        return {};
    }
    // A text made whole by its one piece, such as a Format's, is taken as it is.
    if (cut.count == 1 && cut.rooms.held.size() == 1) {
        Bstr& made = cut.rooms.held[0];
        if (made.Bytes().data() == cut.texts.of[0].data() && made.Bytes().size() == cut.texts.of[0].size())
            return std::move(made);
    }
    size_t total = 0;
    for (size_t i = 0; i < cut.count; ++i) total += cut.texts.of[i].size();
    Bstr made = Bstr::Adopt(total < INT32_MAX ? SysAllocStringByteLen(nullptr, static_cast<UINT>(total)) : nullptr);
    if (made)
        CopyPieces(cut.texts.of, 0, cut.count, reinterpret_cast<char*>(made.Get()));
    else
        RaiseError(Error::OutOfMemory);
    return made;
}

/// Runs HoldText: the BSTR that a call has handed back into `place` goes to a String temporary on the value stack,
/// where an unwinding releases it, and `place` holds the address of its BSTR, for a Text register that reads it there
/// (kTextElement) until the statement pops it.
template <class Unit>
inline void HoldText(Unit& unit, std::byte* place)
{
    BSTR text;
    std::memcpy(&text, place, sizeof text);
    std::memset(place, 0, sizeof text);
    BSTR* held = unit.NewTempString(Bstr::Adopt(text)).GetTextSlot();
    std::memcpy(place, &held, sizeof held);
}

/// Runs TakeText: the String at `place` takes the BSTR that `handed` holds, which never fails.
inline void TakeText(std::byte* storage, RegPlace place, std::byte* handed)
{
    BSTR text;
    std::memcpy(&text, handed, sizeof text);
    std::memset(handed, 0, sizeof text);
    if (!(place & kTextElement)) return TextVariableAt(storage, place).SetBSTRMove(Bstr::Adopt(text));
    BSTR* element;
    std::memcpy(&element, storage + (place & ~kTextElement), sizeof element);
    ReplaceBstr(*element, Bstr::Adopt(text));
}

/// Val of a text, by the nodes' own routine; nothing where that raises (a number beyond a Double's range).
[[gnu::noinline]] inline std::optional<double> NumberOfText(std::wstring_view text, CodeUnit& unit)
{
    const Variant operand(text);
    double number = 0;
    if (!TryIgnoringErrors(unit, [&] { number = ValText(operand, unit); })) return std::nullopt;
    return number;
}

/// Runs the instructions that read texts of pieces: CompareJoined, CodeOfJoined, JoinedLength, NumberOfJoined,
/// CompareStrings and OverwriteText.
template <class Registers, class Unit>
[[gnu::noinline]] Built ReadTexts(const RegCode& code, std::byte* storage, const Registers& r, const RegInstr& in,
                                  Unit& unit)
{
    const bool readsTwo =
        in.op == RegOp::CompareJoined || in.op == RegOp::CompareStrings || in.op == RegOp::CompareStringsLong;
    JoinReading firstReading, secondReading;
    std::wstring_view first, second;
    Error error = ReadJoin(code, storage, r, in.b, firstReading, first);
    if (error == Error::None && readsTwo) error = ReadJoin(code, storage, r, in.c, secondReading, second);
    if (error != Error::None) [[unlikely]] {
        if (in.x & kRetryByNode) return Built::HandOver;
        RaiseError(error);
        return Built::Failed;
    }
    switch (in.op) {
    case RegOp::CompareJoined: {
        const auto op = static_cast<DyadicOp>(in.n);
        if (op != KV_OPNUM_LIKE) {
            r.Long(in.a) = WholeOfTruth(StringOpKernel(op, first, second, unit, false));
            break;
        }
        const std::optional<bool> matches = TryLike(first, second, unit);
        if (!matches) [[unlikely]] {
            if (in.x & kRetryByNode) return Built::HandOver;
            RaiseError(Error::InvalidArgument);
            return Built::Failed;
        }
        r.Long(in.a) = WholeOfTruth(*matches);
        break;
    }
    case RegOp::CodeOfJoined:
        r.Long(in.a) = CodeOf(first.empty() ? -1 : first.front(), static_cast<MonadicOp>(in.n) == KV_OPNUM_ASC);
        break;
    case RegOp::JoinedLength: SetVariantLong(r.At(in.a), static_cast<int32_t>(first.size())); break;
    case RegOp::JoinedLengthLong: r.Long(in.a) = static_cast<int32_t>(first.size()); break;
    case RegOp::NumberOfJoined: {
        // Made only while the statement may still go to its node, which raises what Val raises.
        const std::optional<double> number = NumberOfText(first, unit);
        if (!number) [[unlikely]]
            return Built::HandOver;
        r.Double(in.a) = *number;
        break;
    }
    case RegOp::OverwriteText: {
        // The nodes refuse a start below 1 once the replacement is made, and take a negative length as none.
        const int32_t start = r.Long(in.n);
        if (start < 1) return Built::HandOver;
        const int32_t length = in.c == kNoLength ? INT32_MAX : std::max(r.Long(in.c), 0);
        TextVariableAt(storage, in.a).MidAssign(first.substr(0, length), start - 1);
        break;
    }
    default: {
        const bool ignoreCase = in.x & kCompareByModule ? unit.ComparesText() : (in.x & kCompareText) != 0;
        const int order = BstrCompare(first, second, ignoreCase);
        const int32_t sign = (order > 0) - (order < 0);
        if (in.op == RegOp::CompareStrings)
            SetVariantLong(r.At(in.a), sign);
        else
            r.Long(in.a) = sign;
        break;
    }
    }
    return Built::Done;
}

/// Whether `sought` lies in the pieces from the unit `at` of `pieces[first]` on.
inline bool LiesAcross(const std::string_view* pieces, size_t count, size_t first, size_t at, std::wstring_view sought)
{
    std::wstring_view rest = BytesAsText(pieces[first]).substr(at);
    size_t next = first + 1;
    for (const wchar_t unit : sought) {
        while (rest.empty()) {
            if (next == count) return false;
            rest = BytesAsText(pieces[next++]);
        }
        if (rest.front() != unit) return false;
        rest.remove_prefix(1);
    }
    return true;
}

/// InStr(start, text, sought) as Find gives it, of the text that the pieces make one after another, which is never
/// joined.
inline std::optional<int32_t> FindInPieces(const std::string_view* pieces, size_t count, std::wstring_view sought,
                                           int32_t start)
{
    if (start < 1) return std::nullopt;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) total += pieces[i].size() / sizeof(wchar_t);
    const size_t from = start - 1;
    if (from >= total) return 0;
    if (sought.empty()) return 1;
    size_t offset = 0;
    for (size_t i = 0; i < count; offset += BytesAsText(pieces[i]).size(), ++i) {
        const std::wstring_view text = BytesAsText(pieces[i]);
        if (offset + text.size() <= from) continue;
        const size_t local = from > offset ? from - offset : 0;
        if (const size_t found = text.find(sought, local); found != text.npos) return offset + found + 1;
        // What begins in this piece and goes on into the next.
        const size_t inside = text.size() >= sought.size() ? text.size() - sought.size() + 1 : 0;
        for (size_t at = std::max(local, inside); at < text.size(); ++at)
            if (LiesAcross(pieces, count, i, at, sought)) return offset + at + 1;
    }
    return 0;
}

/// Runs FindJoined: the pieces of the text are searched where they are.
template <class Registers>
[[gnu::noinline]] Built FindJoined(const RegCode& code, std::byte* storage, const Registers& r, const RegInstr& in)
{
    CutJoin cut;
    Error error = CutPieces(code, storage, r, in.b, cut);
    JoinReading soughtReading;
    std::wstring_view sought;
    if (error == Error::None) error = ReadJoin(code, storage, r, in.c, soughtReading, sought);
    const std::optional<int32_t> found =
        error == Error::None ? FindInPieces(cut.texts.of, cut.count, sought, r.Long(in.n)) : std::nullopt;
    if (!found) [[unlikely]] {
        if (in.x & kRetryByNode) return Built::HandOver;
        RaiseError(error != Error::None ? error : Error::BadStringIndex);
        return Built::Failed;
    }
    if (in.op == RegOp::FindJoined)
        SetVariantLong(r.At(in.a), *found);
    else
        r.Long(in.a) = *found;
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

} // namespace kvb::regtexts
