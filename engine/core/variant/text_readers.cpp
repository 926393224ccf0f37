// Collects the text of a number or a field; the conversions then make it a value.
#include "engine/core/variant/text_readers.h"

#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/number_text.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/text_forms.h"
#include "engine/runtime/files/stream.h"

namespace kvb {
namespace {

bool IsFieldBlank(std::optional<wchar_t> unit) { return unit == L' ' || unit == L'\t'; }

/// Blanks and tabs mean nothing anywhere in the number.
class NumberCollector {
public:
    explicit NumberCollector(std::wstring_view text) : rest_(text) {}

    /// number := "&" ("H" | "O") digits | decimal (("D" | "E") integer)?
    bool Collect()
    {
        if (TakeAny(L"&")) {
            const unsigned radix = RadixOfLetter(Peek());
            return TakeAny(L"HhOo") && CollectDigits(radix);
        }
        if (!CollectDecimalDigits(true)) return false;
        const NumberCollector withoutExponent = *this;
        if (TakeAny(L"DdEe") && !CollectDecimalDigits(false)) *this = withoutExponent;
        return true;
    }

    std::wstring_view Number() const { return number_; }

    wchar_t Peek()
    {
        while (!rest_.empty() && IsFieldBlank(rest_.front())) rest_.remove_prefix(1);
        return rest_.empty() ? L'\0' : rest_.front();
    }

private:
    bool Take()
    {
        number_ += rest_.front();
        rest_.remove_prefix(1);
        return true;
    }

    bool TakeAny(std::wstring_view units) { return units.find(Peek()) != units.npos && Take(); }

    bool CollectDigits(unsigned radix)
    {
        bool any = false;
        while (DigitValue(Peek()) < radix && Take()) any = true;
        return any;
    }

    bool CollectDecimalDigits(bool allowPoint)
    {
        TakeAny(L"+-");
        bool any = CollectDigits(10);
        if (allowPoint && TakeAny(L".")) any |= CollectDigits(10);
        return any;
    }

    std::wstring_view rest_;
    OwnedWString number_;
};

enum class FieldKind { Bare, Quoted, Hashed };

struct InputField {
    FieldKind kind = FieldKind::Bare;
    OwnedWString text;
};

bool ReadDelimited(KV_Stream& stream, wchar_t delimiter, OwnedWString& text)
{
    for (;;) {
        const std::optional<wchar_t> unit = stream.ReadChar();
        if (!unit || unit == L'\r') return false;
        if (unit == delimiter) {
            if (delimiter != L'"' || stream.PeekChar() != delimiter) return true;
            stream.ReadChar();
        }
        text += *unit;
    }
}

/// Consumes the comma or the line end; `next` is the character after the field, which has been read.
bool ReadSeparator(KV_Stream& stream, std::optional<wchar_t> next)
{
    if (IsFieldBlank(next)) next = stream.SkipBlanks();
    if (next == L'\r' && stream.PeekChar() == L'\n') stream.ReadChar();
    return !next || next == L',' || next == L'\r' || (next == L'\n' && !stream.PeekChar());
}

/// A bare field ends at a blank, unless it is meant as text.
std::optional<InputField> ReadInputField(KV_Stream& stream, bool forText)
{
    std::optional<wchar_t> next = stream.SkipBlanks();
    if (!next) return Failure<std::optional<InputField>>(Error::PastEndOfFile);

    InputField field;
    if (next == L'"' || next == L'#') {
        field.kind = next == L'"' ? FieldKind::Quoted : FieldKind::Hashed;
        if (!ReadDelimited(stream, *next, field.text))
            return Failure<std::optional<InputField>>(Error::InputTypeMismatch);
        // A line feed right after the closing delimiter ends the field as the end of the file would.
        next = stream.ReadChar();
        if (next == L'\n') next.reset();
    } else {
        for (; next && next != L',' && next != L'\r' && (forText || !IsFieldBlank(next)); next = stream.ReadChar())
            field.text += *next;
        field.text.resize(field.text.find_last_not_of(L" \t") + 1);
    }
    if (!ReadSeparator(stream, next)) return Failure<std::optional<InputField>>(Error::InputTypeMismatch);
    return field;
}

std::optional<Variant> ValueOfHashedField(std::wstring_view text, CodeUnit& unit)
{
    constexpr std::wstring_view kErrorWord = L"ERROR ";
    Variant value;
    if (EqualsNoCase(text, L"NULL")) {
        VariantSetNull(value);
    } else if (EqualsNoCase(text, L"TRUE") || EqualsNoCase(text, L"FALSE")) {
        VariantSetBool(value, EqualsNoCase(text, L"TRUE"));
    } else if (StartsWithNoCase(text, kErrorWord)) {
        uint16_t number;
        if (!NarrowInteger(ToInt(text.substr(kErrorWord.size())), number))
            return Failure<std::optional<Variant>>(Error::Overflow);
        VariantSetError(value, ErrorValueOf(number));
    } else {
        VariantSetString(value, text);
        if (!StringToNumberInPlace(value, unit, VT_DATE, true, OnFailure::Raise)) return std::nullopt;
    }
    return value;
}

std::optional<Variant> ValueOfBareField(std::wstring_view text, TypeMask type, CodeUnit& unit)
{
    if (text.empty()) return Variant();
    Variant value(ToBstr(text));
    if (!type.CanHoldNumber()) return value;

    // On their way through a Double or a signed integer, these would lose digits.
    const TypeMask number = NormalizeTypeMask(type);
    const bool isWide = (number == KV_CUR || number == KV_DEC || number == KV_UINT64) && !text.starts_with(L'&');
    const OnFailure onFailure = type.CanHoldText() ? OnFailure::Ignore : OnFailure::Raise;
    const bool converted =
        StringToNumberInPlace(value, unit, isWide ? TypeMaskToVarType(number) : VARTYPE{VT_EMPTY}, true, onFailure);
    if (!converted && onFailure == OnFailure::Raise) return std::nullopt;
    return value;
}

std::optional<Variant> ReadInputValue(KV_Stream& stream, TypeMask type, CodeUnit& unit)
{
    if (type.IsNone()) {
        const std::optional<OwnedWString> line = stream.ReadLine();
        if (!line) return std::nullopt;
        return line->empty() ? Variant() : Variant(ToBstr(*line));
    }
    const std::optional<InputField> field = ReadInputField(stream, type.CanHoldText());
    if (!field) return std::nullopt;
    if (field->kind == FieldKind::Quoted) return Variant(ToBstr(field->text));
    if (field->kind == FieldKind::Hashed) return ValueOfHashedField(field->text, unit);
    return ValueOfBareField(field->text, type, unit);
}

} // namespace

double ValText(const VARIANT& source, CodeUnit& unit)
{
    const Bstr text = VariantToBSTR(source, TextMode::Locale);
    NumberCollector collector(text.View());
    if (!collector.Collect()) return 0;

    Variant number(ToBstr(collector.Number()));
    const TypeMask suffix = TypeSuffixToMask(collector.Peek());
    if (suffix.IsNumber() && StringToNumberInPlace(number, unit, TypeMaskToVarType(suffix), true, OnFailure::Ignore))
        return VariantToDouble(number);
    return StringToNumberInPlace(number, unit, VT_R8, true, OnFailure::Raise) ? number.dblVal : 0;
}

void InputFieldToVariant(VARIANT& target, KV_Stream& stream, TypeMask type, CodeUnit& unit)
{
    if (std::optional<Variant> value = ReadInputValue(stream, type, unit)) VariantStore(target, std::move(*value));
}

} // namespace kvb
