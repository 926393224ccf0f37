// Reading, storing, joining and comparing strings.
#include "engine/core/values/string_values.h"

#include "engine/core/arrays/array_ops.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/ansi_value.h"
#include "engine/core/variant/assignment.h"
#include "engine/core/variant/strings.h"
#include "engine/core/variant/text_forms.h"

#include <algorithm>
#include <cstring>

namespace kvb {

namespace {

/// The text of an operand: its own if it stores one, else a converted copy.
class OperandText {
public:
    OperandText(KV_Value& operand, TextMode mode)
    {
        const auto stored = operand.PeekString();
        if (!stored) converted_ = operand.GetBSTR(mode);
        bytes_ = stored ? *stored : converted_.Bytes();
    }

    std::string_view Bytes() const { return bytes_; }

private:
    Bstr converted_;
    std::string_view bytes_;
};

TextMode OperandMode(DyadicOp op) { return op == KV_OPNUM_CAT ? TextMode::NullAsEmpty : TextMode::Locale; }

char* BytesOf(BSTR text) { return reinterpret_cast<char*>(text); }

/// The spare room that a String variable keeps when an append makes its text `bytes` long: as much again, up to where
/// doubling could exhaust the address space long before the text itself does.
size_t SpareForGrowth(size_t bytes)
{
    constexpr size_t kMostSpare = 32 << 20;
    return std::min(bytes, kMostSpare);
}

/// Those who get the address of a BSTR can count on one being there.
BSTR* AllocatedSlot(BSTR& text)
{
    if (!text) text = AllocBstrLen(0).Detach();
    return &text;
}

} // namespace

// All strings.

std::span<wchar_t> StringValue::Characters() const
{
    const std::wstring_view text = BytesAsText(Bytes());
    return {const_cast<wchar_t*>(text.data()), text.size()};
}

Bstr StringValue::GetBSTR(TextMode) { return BstrFromBytes(Bytes()); }

wchar_t StringValue::GetFirstChar()
{
    const std::wstring_view text = BytesAsText(Bytes());
    return text.empty() ? L'\0' : text.front();
}

void StringValue::GetDisplayText(TextBuffer& out) { GetWriteText(out, kWriteForm); }
void StringValue::GetWriteText(TextBuffer& out, int mode) { RenderStringLiteral(out, BytesAsText(Bytes()), mode); }

void StringValue::SetArray(const ArrayRef& array)
{
    Bstr text = ArrayToString(array);
    if (!IsStopRequested()) SetBSTRMove(std::move(text));
}

void StringValue::MidAssign(std::wstring_view source, uint32_t start)
{
    const std::span<wchar_t> text = Characters();
    if (start >= text.size()) return;
    std::wmemmove(&text[start], source.data(), std::min(source.size(), text.size() - start));
}

Variant StringValue::GetVariant() { return Variant(GetBSTR(TextMode::Locale)); }
// A String copy of a String that was never given a text has none either. Anything else gets an empty text, which is
// what objects outside expect of a String.
void StringValue::CopyTo(KV_Value& destination)
{
    const bool staysWithout = !HasText() && destination.GetTypeMask().IsString();
    destination.SetBSTRMove(staysWithout ? Bstr() : GetBSTR(TextMode::Locale));
}

void StringValue::AssignFrom(KV_Value& source)
{
    if (source.HasNullText()) return SetBSTRMove(Bstr());
    Bstr text = source.GetBSTR(TextMode::Locale);
    // A conversion that fails gives no text.
    if (!text.IsEmpty() || !IsStopRequested()) SetBSTRMove(std::move(text));
}

void StringValue::AssignFromVariant(const VARIANT& source)
{
    Bstr text = VariantToBSTR(source, TextMode::Locale);
    if (!text.IsEmpty() || !IsStopRequested()) SetBSTRMove(std::move(text));
}

void StringValue::CompoundAssign(CodeUnit& unit, KV_Value& source, AssignKind kind)
{
    if (kind == AssignKind::Add || kind == AssignKind::Concat)
        return DyadicAssign(unit, CompoundOperator(kind), source);
    if (IsCompound(kind)) return RaiseError(Error::TypeMismatch);
    if (kind == AssignKind::LSet || kind == AssignKind::RSet) {
        const Bstr text = VariantToBSTR(source.GetVariant(), TextMode::Locale);
        if (!unit.StopRequested()) AlignText(Characters(), text.View(), kind);
    } else if (kind != AssignKind::Set) {
        KV_Value::CompoundAssign(unit, source, kind);
    }
}

KV_Value* StringValue::CloneTemp(CodeUnit& unit) { return &unit.NewTempString(GetBSTR(TextMode::Locale)); }
std::unique_ptr<KV_Ansivalue> StringValue::MakeAnsi(TypeMask) { return MakeAnsiString(*this, false); }

void StringValue::BinaryOp(CodeUnit& unit, DyadicOp op, KV_Value* destination, bool folding)
{
    const bool compares = IsComparison(op) || op == KV_OPNUM_LIKE;
    if (!compares && op != KV_OPNUM_ADD && op != KV_OPNUM_CAT)
        return KV_Value::BinaryOp(unit, op, destination, folding);

    // A reference has no such rule: it refuses Null as it would any value without a text.
    if (op != KV_OPNUM_CAT && OwnsText() && unit.TopValue().IsNull(unit)) {
        unit.PopValue();
        if (destination) return destination->SetNull();
        unit.PopValue();
        unit.NewTempNull();
        return;
    }
    if (!compares) return Concatenate(unit, op, destination);

    const OperandText right(unit.TopValue(), TextMode::Locale);
    const bool holds = StringOpKernel(op, BytesAsText(Bytes()), BytesAsText(right.Bytes()), unit, folding);
    unit.PopValue();
    if (!destination) {
        unit.PopValue();
        unit.NewTempBool(holds);
    } else if (!unit.StopRequested()) {
        destination->SetBool(holds);
    }
}

void StringValue::Concatenate(CodeUnit& unit, DyadicOp op, KV_Value* destination)
{
    const OperandText right(unit.TopValue(), OperandMode(op));
    if (!destination && OwnsText() && IsOwnedValue()) {
        Append(right.Bytes());
        return unit.PopValue();
    }
    Bstr joined = JoinBytes(Bytes(), right.Bytes());
    unit.PopValue();
    if (!destination) {
        unit.PopValue();
        unit.NewTempString(std::move(joined));
    } else if (!unit.StopRequested()) {
        destination->SetBSTRMove(std::move(joined));
    }
}

void StringValue::UnaryOp(CodeUnit& unit, MonadicOp op, KV_Value* destination)
{
    if (op != KV_OPNUM_LEN && op != KV_OPNUM_LENB) return KV_Value::UnaryOp(unit, op, destination);
    // Measuring must not cost a copy: loops do it while they build a string.
    const int32_t length = op == KV_OPNUM_LEN ? Characters().size() : Bytes().size();
    if (destination) return destination->SetInt32(length);
    unit.PopValue();
    unit.NewTempUntyped(Variant(length));
}

bool StringValue::Compare(CodeUnit& unit, DyadicOp op, KV_Value& other, bool nullIsFalse)
{
    const auto right = other.PeekString();
    if (!right) return KV_Value::Compare(unit, op, other, nullIsFalse);
    return StringOpKernel(op, BytesAsText(Bytes()), BytesAsText(*right), unit, false);
}

void StringValue::DyadicAssign(CodeUnit& unit, DyadicOp op, KV_Value& source)
{
    const OperandText tail(source, OperandMode(op));
    if (!unit.StopRequested()) Append(tail.Bytes());
}

void StringValue::DyadicStore(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right)
{
    if (op != KV_OPNUM_ADD && op != KV_OPNUM_CAT) return KV_Value::DyadicStore(unit, op, left, right);
    if (&left == this) return DyadicAssign(unit, op, right);
    Bstr joined;
    if (const auto head = left.PeekString(), tail = right.PeekString(); head && tail) {
        joined = JoinBytes(*head, *tail);
    } else {
        // Converting an operand may run macro code, so nothing is borrowed meanwhile.
        joined = left.GetBSTR(OperandMode(op));
        Bstr converted = right.GetBSTR(OperandMode(op));
        joined = BstrConcat(std::move(joined), std::move(converted));
    }
    if (!unit.StopRequested()) SetBSTRMove(std::move(joined));
}

// Owned strings and variables.

void* KV_StrValue::GetDataPtr() { return AllocatedSlot(*TextSlot()); }
KV_Value& KV_StrValue::MakeTempRef(CodeUnit& unit) { return unit.ValueFromVariant(TextSlot(), KV_STR, nullptr); }
void KV_StrValue::Append(std::string_view tail) { AppendToBstr(*text_.Address(), tail); }

KV_TempStrValue::~KV_TempStrValue() { stack_.KeepSpareText(std::move(text_)); }

void KV_VarStrValue::SetBSTRMove(Bstr text)
{
    text_ = std::move(text);
    spare_ = 0;
}

BSTR* KV_VarStrValue::TextSlot()
{
    FixLength();
    exposed_ = true;
    return text_.Address();
}

void KV_VarStrValue::FixLength()
{
    if (spare_ != 0) SetBSTRMove(BstrFromBytes(Bytes()));
}

void KV_VarStrValue::Append(std::string_view tail)
{
    // Appending nothing to a String that holds no text leaves it without one, whether its address is out or not.
    if (exposed_) return tail.empty() && !text_ ? void() : KV_StrValue::Append(tail);
    const std::string_view head = Bytes();
    if (tail.size() <= spare_) {
        tail.copy(BytesOf(text_.Get()) + head.size(), tail.size());
        spare_ -= tail.size();
        return;
    }
    const size_t spare = SpareForGrowth(head.size() + tail.size());
    if (Bstr grown = JoinBytes(head, tail, spare)) {
        text_ = std::move(grown);
        spare_ = spare;
    }
}

char* KV_VarStrValue::AppendRoom(size_t bytes)
{
    const size_t head = GetLength();
    if (bytes > spare_) {
        const size_t spare = SpareForGrowth(head + bytes);
        Bstr grown = JoinBytes(Bytes(), {}, bytes + spare);
        if (!grown) return nullptr;
        text_ = std::move(grown);
        spare_ = bytes + spare;
    }
    spare_ -= bytes;
    return BytesOf(text_.Get()) + head;
}

char* KV_VarStrValue::ReusedRoom(size_t bytes)
{
    // A short text does not keep the room of a long one that the variable held before.
    constexpr size_t kMostSlack = 64;
    const size_t room = text_.Bytes().size();
    if (exposed_ || !text_ || bytes > room || room - bytes > std::max(bytes, kMostSlack)) return nullptr;
    spare_ = room - bytes;
    return BytesOf(text_.Get());
}

// References.

void KV_StrrefValue::SetBSTRMove(Bstr text) { ReplaceBstr(target_, std::move(text)); }
void* KV_StrrefValue::GetDataPtr() { return AllocatedSlot(target_); }
void KV_StrrefValue::Append(std::string_view tail) { AppendToBstr(target_, tail); }

OwnedWString KV_FixedstrValue::GetTypeName() { return OwnedWString(TypeMaskName(type_)); }

std::string_view KV_FixedstrValue::Bytes() const
{
    return {reinterpret_cast<const char*>(buffer_), type_.Id() * sizeof(wchar_t)};
}

void KV_FixedstrValue::SetBSTRMove(Bstr text) { AlignText({buffer_, type_.Id()}, text.View(), AssignKind::LSet); }

void KV_FixedstrValue::SetChar(wchar_t character)
{
    std::fill_n(buffer_, type_.Id(), L'\0');
    if (type_.Id() > 0) *buffer_ = character;
}

} // namespace kvb
