// The pieces that register code joins its texts from: where the bytes of a Text register lie, and the text that each
// kind of piece makes in its room or holds for the instruction (the digits of a number, blanks, a text in another case,
// hexadecimal digits, a Double as the nodes write it, a Format, a Variant as & joins it or Debug.Print writes it). How
// pieces are cut, joined and stored is in reg_texts.h.
#pragma once

#include "engine/compiler/regcode/register_code.h"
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

/// The bits of a piece's form, done in this order once it is cut: trimming, a change of case, and for digits a sign's
/// place. Blanks are never letters and no letter changes its case into one, so the order of the first two does not
/// matter.
inline constexpr uint8_t kTrimStart = 0x1;
inline constexpr uint8_t kTrimEnd = 0x2;
inline constexpr uint8_t kUpperCase = 0x4;
inline constexpr uint8_t kLowerCase = 0x8;
inline constexpr uint8_t kSignPlace = 0x10; ///< a blank before the digits of a number that is not negative, as Str$
/// The piece's `text` is a place in `joins`: the text that it cuts is made of pieces itself.
inline constexpr uint8_t kOfJoin = 0x20;
/// Hex$ of an Integer, whose negative numbers have four digits.
inline constexpr uint8_t kIntegerHex = 0x40;

/// The `limit` of a Format piece whose format is one of numbers that the built-in has taken: it takes it for any
/// number of the piece's type, so that the piece cannot fail.
inline constexpr RegPlace kSureFormat = 1;

/// More pieces than a line of ordinary code joins are left to the nodes.
inline constexpr size_t kMostPieces = 16;
/// The units that a piece may make in place: the digits of any Long, with a sign or its place.
inline constexpr size_t kRoomUnits = 12;

/// The String variable of the Text register at `place`, which is not a constant: the frame's own, or the one that a
/// parameter's slot points to, which the frame's entry has found to be a String variable's value.
[[gnu::always_inline]] inline KV_VarStrValue& TextVariableAt(std::byte* storage, RegPlace place)
{
    if (place & kTextReference)
        return *static_cast<KV_VarStrValue*>(ReferenceInSlot(storage + (place & ~kTextReference)));
    return *reinterpret_cast<KV_VarStrValue*>(storage + place);
}

/// The bytes of the element of a String array whose BSTR's address lies at `place`: none for one never given a text.
[[gnu::noinline]] inline std::string_view ElementTextAt(std::byte* storage, RegPlace place)
{
    BSTR* element;
    std::memcpy(&element, storage + place, sizeof element);
    return BstrBytes(*element);
}

/// Whether the element or field whose BSTR's address lies at the Text register `place` (kTextElement) has never been
/// given a text.
inline bool IsTextlessElement(std::byte* storage, RegPlace place)
{
    BSTR* element;
    std::memcpy(&element, storage + (place & ~kTextElement), sizeof element);
    return *element == nullptr;
}

/// The bytes of the Text at `place`.
[[gnu::always_inline]] inline std::string_view TextAt(const RegCode& code, std::byte* storage, RegPlace place)
{
    if (place & kConstantPlace) return code.texts[place & ~kConstantPlace];
    if (place & kTextElement) [[unlikely]]
        return ElementTextAt(storage, place & ~kTextElement);
    return TextVariableAt(storage, place).TextBytes();
}

/// Writes a Long into a Variant temporary.
inline void SetVariantLong(std::byte* place, int32_t number)
{
    auto& variant = *reinterpret_cast<VARIANT*>(place);
    variant.vt = VT_I4;
    variant.lVal = number;
}

inline std::string_view UnitsAsBytes(std::wstring_view text)
{
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)};
}

/// The texts that the pieces of an instruction have made, which it keeps until it has joined them: the first few
/// without asking the heap for room, for a join seldom makes more than one or two.
class HeldTexts {
public:
    Bstr& emplace_back(Bstr text)
    {
        if (count_ < kInline) return inline_[count_++] = std::move(text);
        return more_.emplace_back(std::move(text));
    }
    size_t size() const { return count_ + more_.size(); }
    Bstr& operator[](size_t index) { return index < kInline ? inline_[index] : more_[index - kInline]; }

private:
    static constexpr size_t kInline = 4;
    Bstr inline_[kInline];
    size_t count_ = 0;
    std::vector<Bstr> more_;
};

/// What a piece gives, as bytes: digits and characters are written into its room, and longer texts that it makes
/// are held by the instruction.
struct PieceText {
    std::string_view bytes;
    Error error = Error::None;
};

/// Where the pieces of one instruction make their texts.
struct PieceRooms {
    wchar_t rooms[kMostPieces][kRoomUnits];
    HeldTexts held;
};

/// The digits of a Long, as CStr writes them, with a blank before them when `signPlace` and it is not negative.
inline std::string_view Digits(int32_t number, wchar_t (&room)[kRoomUnits], bool signPlace)
{
    // Two digits at a time, from a table of the hundred pairs.
    static constexpr auto kPairs = [] {
        std::array<wchar_t, 200> pairs{};
        for (int i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<wchar_t>(L'0' + i / 10);
            pairs[2 * i + 1] = static_cast<wchar_t>(L'0' + i % 10);
        }
        return pairs;
    }();
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    wchar_t* end = room + kRoomUnits;
    wchar_t* first = end;
    while (magnitude >= 100) {
        const uint32_t pair = magnitude % 100;
        magnitude /= 100;
        first -= 2;
        std::memcpy(first, &kPairs[2 * pair], 2 * sizeof(wchar_t));
    }
    if (magnitude >= 10) {
        first -= 2;
        std::memcpy(first, &kPairs[2 * magnitude], 2 * sizeof(wchar_t));
    } else {
        *--first = static_cast<wchar_t>(L'0' + magnitude);
    }
    if (number < 0)
        *--first = L'-';
    else if (signPlace)
        *--first = L' ';
    return {reinterpret_cast<const char*>(first), static_cast<size_t>(end - first) * sizeof(wchar_t)};
}

/// A character's code as Chr$ and ChrW$ take it: with or without a sign.
inline bool FitsCharacterCode(int32_t code) { return code >= INT16_MIN && code <= UINT16_MAX; }

/// The most units that Space$ and String$ try to allocate; beyond, they are out of memory at once.
inline constexpr int32_t kMostBlanks = 0x7FFFFFF0 / sizeof(wchar_t);
inline constexpr int32_t kMostRepeats = INT32_MAX / sizeof(wchar_t) - 1;

/// Blanks that Space$ and String$ of a blank cut up to this many of, rather than make.
inline constexpr size_t kStandingBlanks = 256;
inline constexpr auto kBlanks = [] {
    std::array<wchar_t, kStandingBlanks> blanks{};
    blanks.fill(L' ');
    return blanks;
}();

/// `count` units of `unit`, in the room when they fit.
[[gnu::noinline]] inline PieceText Repeated(wchar_t unit, int32_t count, int32_t most, wchar_t (&room)[kRoomUnits],
                                            HeldTexts& held)
{
    if (count < 0) return {{}, Error::InvalidArgument};
    if (count > most) return {{}, Error::OutOfMemory};
    if (unit == L' ' && static_cast<size_t>(count) <= kStandingBlanks)
        return {UnitsAsBytes({kBlanks.data(), static_cast<size_t>(count)})};
    wchar_t* units = room;
    if (static_cast<size_t>(count) > kRoomUnits) {
        units = held.emplace_back(Bstr::Adopt(SysAllocStringLen(nullptr, count))).Get();
        if (!units) return {{}, Error::OutOfMemory};
    }
    std::fill_n(units, count, unit);
    return {UnitsAsBytes({units, static_cast<size_t>(count)})};
}

/// The text with its case changed, as UCase$ and LCase$ change it.
[[gnu::noinline]] inline PieceText ChangeCase(std::wstring_view text, bool upper, wchar_t (&room)[kRoomUnits],
                                              HeldTexts& held)
{
    if (text.empty()) return {};
    if (text.size() <= kRoomUnits && IsAsciiText(text)) {
        for (size_t i = 0; i < text.size(); ++i) room[i] = AsciiCase(text[i], upper);
        return {UnitsAsBytes({room, text.size()})};
    }
    const Bstr& mapped = held.emplace_back(LCMapBstr(text, upper ? LCMAP_UPPERCASE : LCMAP_LOWERCASE));
    if (!mapped) return {{}, Error::InvalidArgument};
    return {mapped.Bytes()};
}

/// The hexadecimal digits of the number's bits, in capitals as Hex$ writes them: 32 of them, or 16 for an Integer.
inline std::string_view HexDigits(int32_t number, bool integer, wchar_t (&room)[kRoomUnits])
{
    uint32_t bits = integer ? static_cast<uint16_t>(number) : static_cast<uint32_t>(number);
    wchar_t* end = room + kRoomUnits;
    wchar_t* first = end;
    do {
        *--first = L"0123456789ABCDEF"[bits & 0xF];
        bits >>= 4;
    } while (bits != 0);
    return UnitsAsBytes({first, static_cast<size_t>(end - first)});
}

/// A Double as CStr writes it, or as Str$ does with `signPlace`: by the nodes' own operator, so that both forms write
/// it alike, held by the instruction.
[[gnu::noinline]] inline PieceText RealText(double number, bool signPlace, HeldTexts& held)
{
    Variant operand(number);
    VariantMonadicOp(operand, SelectedUnit(), signPlace ? KV_OPNUM_STR : KV_OPNUM_CSTR, OperandKind::Typed);
    if (operand.vt != VT_BSTR || !operand.bstrVal) return {{}, Error::OutOfMemory};
    return {held.emplace_back(Bstr::Adopt(operand.Detach().bstrVal)).Bytes()};
}

/// The number of a Format piece, of the type that the nodes give the built-in, which owns nothing.
template <class Registers>
Variant FormatOperand(const RegPiece& piece, const Registers& r)
{
    Variant number;
    number.vt = piece.from;
    switch (piece.from) {
    case VT_R8: number.dblVal = r.Double(piece.start); break;
    case VT_I2: number.iVal = static_cast<SHORT>(r.Long(piece.start)); break;
    case VT_UI1: number.bVal = static_cast<BYTE>(r.Long(piece.start)); break;
    case VT_CY: std::memcpy(&number.cyVal.int64, r.At(piece.start), sizeof number.cyVal.int64); break;
    default: number.lVal = r.Long(piece.start); break;
    }
    return number;
}

/// Whether Debug.Print writes the Variant as it writes a number or a text, without asking an object for anything.
inline bool IsPrintedPlainly(const VARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL:
    case VT_UI1: return true;
    default: return false;
    }
}

/// A Variant as & joins it: a text where it lies, a whole number's digits, a Double by the nodes' own operator, and
/// Empty as nothing. What & joins in another way (Null, which a join of Nulls keeps, Booleans by the locale, dates,
/// Currency, objects) is the node's to join.
[[gnu::noinline]] inline PieceText UntypedText(const VARIANT& value, wchar_t (&room)[kRoomUnits], HeldTexts& held)
{
    switch (value.vt) {
    case VT_EMPTY: return {};
    case VT_BSTR: return {BstrBytes(value.bstrVal)};
    case VT_I4: return {Digits(value.lVal, room, false)};
    case VT_I2: return {Digits(value.iVal, room, false)};
    case VT_UI1: return {Digits(value.bVal, room, false)};
    case VT_R8: return RealText(value.dblVal, false, held);
    default: return {{}, Error::TypeMismatch};
    }
}

/// A number or a Variant as Debug.Print writes it, by the nodes' own routine, held by the instruction. A Variant that
/// holds anything else than a number or a text (an object, an array, an error) is the node's to write.
template <class Registers>
[[gnu::noinline]] PieceText PrintedText(const RegPiece& piece, const Registers& r, HeldTexts& held)
{
    TextBuffer text;
    if (piece.from == VT_VARIANT) {
        const VARIANT& value = *reinterpret_cast<const VARIANT*>(r.At(piece.start));
        if (!IsPrintedPlainly(value)) return {{}, Error::TypeMismatch};
        VariantPrintText(value, text, kPrintForm);
    } else {
        VariantPrintText(FormatOperand(piece, r), text, kPrintForm);
    }
    const Bstr& made = held.emplace_back(text.ToBstr());
    if (!made) return {{}, Error::OutOfMemory};
    return {made.Bytes()};
}

/// Format of a number by a format text, as the built-in formats it, held by the instruction. A format that the
/// built-in would refuse leaves the statement to its node, which refuses it.
template <class Registers>
[[gnu::noinline]] PieceText FormattedText(const RegCode& code, std::byte* storage, const Registers& r,
                                          const RegPiece& piece, HeldTexts& held)
{
    Variant number = FormatOperand(piece, r);
    CodeUnit& unit = SelectedUnit();
    // The built-in gives nothing once the run is to stop.
    if (unit.StopRequested()) return {};
    if (piece.length != kNoLength) {
        if (std::optional<Bstr> text = FormatPlainNumber(number, code.plainFormats[piece.length]))
            return {held.emplace_back(std::move(*text)).Bytes()};
    }
    const std::wstring_view units = BytesAsText(TextAt(code, storage, piece.text));
    // The format goes on terminated, from the machine's stack when it is short, as formats are.
    constexpr size_t kShortFormat = 32;
    wchar_t room[kShortFormat];
    OwnedWString owned;
    WideText format;
    if (units.size() < kShortFormat) {
        *std::ranges::copy(units, room).out = L'\0';
        format = WideText(room, units.size());
    } else {
        owned = units;
        format = owned;
    }
    Bstr text;
    if (!TryIgnoringErrors(unit, [&] {
            text = piece.length == kNoLength
                       ? FormatByText(unit, std::move(number), format, {})
                       : FormatByTokens(unit, std::move(number), format, code.formatTokens[piece.length]);
        }))
        return {{}, Error::InvalidArgument};
    if (!text) return {};
    return {held.emplace_back(std::move(text)).Bytes()};
}

} // namespace kvb::regtexts
