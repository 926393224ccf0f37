// Formats a number by a section of a format.
#include "engine/runtime/format/locale_text.h"
#include "engine/runtime/format/section_reader.h"
#include "engine/runtime/format/sections.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kvb {
namespace {

// Bounds on what a format can ask for, far beyond what any number needs.
constexpr size_t kMostNumberCodes = 32767;
constexpr int kMostIntegerDigits = 4096;
// "%.*e" counts the digits after the point, so the constructor passes one less than this. It is
// also the length beyond which a given text's digits replace the double's.
constexpr int kSignificantDigits = 16;

/// The placeholders of the integer part, the fraction or the exponent, with the literal text among them.
struct DigitField {
    struct Code {
        wchar_t ch;
        bool isPlaceholder;
    };

    std::vector<Code> codes;
    int placeholders = 0;
    // Both stay -1 while there are only # placeholders. "#0#0" gives firstZero 1 and lastZero 3.
    int firstZero = -1; ///< among the placeholders
    int lastZero = -1;

    void AddLiteral(wchar_t ch) { codes.push_back({ch, false}); }

    void AddPlaceholder(wchar_t ch)
    {
        if (ch == L'0') lastZero = placeholders;
        // A # before the first 0 copies -1 here, so this sticks only from the first 0 on.
        if (firstZero < 0) firstZero = lastZero;
        ++placeholders;
        codes.push_back({ch, true});
    }
};

struct NumberLayout {
    DigitField integer, fraction, exponent;
    bool hasPoint = false;
    bool grouped = false;
    wchar_t exponentLetter = 0;
    int scale = 0; ///< a power of ten

    bool HasPlaceholder() const { return integer.placeholders + fraction.placeholders > 0; }
    // Fields open in the order integer, fraction, exponent and never reopen, so later literals and
    // placeholders go to the last one opened.
    DigitField& OpenField() { return exponentLetter ? exponent : hasPoint ? fraction : integer; }

    /// `reader` stands behind `ch`.
    bool AddCode(wchar_t ch, SectionReader& reader)
    {
        const bool inIntegerPart = !hasPoint && !exponentLetter;
        switch (ch) {
        case L'0':
        case L'#': OpenField().AddPlaceholder(ch); return true;
        case L'.':
            // A further point, or one in the exponent, is literal text.
            if (!inIntegerPart) break;
            hasPoint = true;
            return true;
        case L',':
            // A comma after the point or the exponent letter refuses the whole format, while one
            // before the first placeholder is literal text.
            if (!inIntegerPart) return false;
            if (!HasPlaceholder()) break;
            // Only a comma directly before a placeholder groups; others divide by a thousand each.
            // "#,##0,," groups and has scale -6.
            if (reader.Peek() == L'0' || reader.Peek() == L'#')
                grouped = true;
            else
                scale -= 3;
            return true;
        case L'%':
            // A percent sign scales only after a placeholder, but is written either way.
            if (HasPlaceholder()) scale += 2;
            break;
        case L'E':
        case L'e':
            if (exponentLetter || !HasPlaceholder()) return false;
            exponentLetter = ch;
            // An exponent letter without a sign behind it refuses the format.
            return reader.TakeCode(L"+") || reader.TakeCode(L"-");
        }
        OpenField().AddLiteral(ch);
        return true;
    }
};

std::optional<NumberLayout> ScanNumberLayout(std::wstring_view section)
{
    NumberLayout layout;
    size_t codes = 0;
    for (SectionReader reader(section); !reader.AtEnd();) {
        if (++codes > kMostNumberCodes) return std::nullopt;
        if (const auto literal = reader.TakeLiteral()) {
            for (const wchar_t ch : *literal) layout.OpenField().AddLiteral(ch);
        } else if (!layout.AddCode(reader.Take(), reader)) {
            return std::nullopt;
        }
    }
    return layout;
}

/// A magnitude as 0.digits times ten to the power of `point`. The digits neither begin nor end with a zero.
struct DecimalDigits {
    // 1234.5 is "12345" with point 4, and 0.05 is "5" with point -1. Zero has no digits, and its
    // point means nothing.
    std::wstring digits;
    int point = 0;

    explicit DecimalDigits(double magnitude)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.*e", kSignificantDigits - 1, magnitude);
        const char* next = text;
        for (; *next != 'e'; ++next)
            if (*next >= '0' && *next <= '9') digits += *next;
        // The exponent belongs to d.ddd, whereas `point` counts from 0.ddd, hence one more.
        point = std::atoi(next + 1) + 1;
        DropTrailing(L'0');
    }

    /// The digits of a plain decimal text, with a sign in front and the locale's decimal separator at most once;
    /// nothing for any other text.
    static std::optional<DecimalDigits> OfText(std::wstring_view text, wchar_t separator)
    {
        if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) text.remove_prefix(1);
        DecimalDigits number(0);
        // The constructor leaves point at 1 for zero, but the loop counts from 0.
        number.point = 0;
        bool hasPoint = false;
        for (const wchar_t ch : text) {
            if (ch == separator && !hasPoint) {
                hasPoint = true;
            } else if (ch >= L'0' && ch <= L'9') {
                if (number.digits.empty() && ch == L'0') {
                    // Zeros between the separator and the first other digit lower the point:
                    // "0.05" ends with point -1.
                    if (hasPoint) --number.point;
                    continue;
                }
                number.digits += ch;
                if (!hasPoint) ++number.point;
            } else {
                return std::nullopt;
            }
        }
        if (text.empty() || text == std::wstring_view(&separator, 1)) return std::nullopt;
        number.DropTrailing(L'0');
        return number;
    }

    bool IsZero() const { return digits.empty(); }

    /// Rounds half up, keeping `count` digits.
    void Round(int count)
    {
        if (count >= std::ssize(digits)) return;
        // With a count of 0 the first digit alone decides, and may round up to a one in the place
        // before it. A negative count leaves zero.
        const bool up = count >= 0 && digits[count] >= L'5';
        digits.resize(std::max(count, 0));
        // Rounding up drops the nines that would carry, so the digit raised below is at most 8.
        // 9.96 kept to two digits loses both nines and becomes "1" with point 2, which is 10.
        DropTrailing(up ? L'9' : L'0');
        if (!up) return;
        if (digits.empty()) {
            digits = L"0";
            ++point;
        }
        ++digits.back();
    }

    std::wstring IntegerPart() const
    {
        std::wstring part = digits;
        // Cuts off the fraction or pads with zeros: "12" with point 4 gives "1200".
        part.resize(IsZero() ? 0 : std::max(point, 0), L'0');
        return part;
    }

    std::wstring FractionPart() const
    {
        if (IsZero() || point >= std::ssize(digits)) return {};
        return point >= 0 ? digits.substr(point) : std::wstring(-point, L'0') + digits;
    }

private:
    void DropTrailing(wchar_t digit) { digits.erase(digits.find_last_not_of(digit) + 1); }
};

/// Fills a field from the right; digits for which it has no room go to its first placeholder, or to its end.
void WriteWholeField(std::wstring& out, const DigitField& field, std::wstring digits, std::wstring_view groupSeparator)
{
    // Every place from the first 0 rightwards must show a digit, even where it is a #: "#0##"
    // requires three.
    const int required = field.firstZero < 0 ? 0 : field.placeholders - field.firstZero;
    if (std::ssize(digits) < required) digits.insert(0, required - digits.size(), L'0');

    int unwritten = static_cast<int>(digits.size());
    // Writes from the left until `kept` digits remain. 12345 in "00-00" puts "12" at the first
    // placeholder and ends as "123-45".
    const auto writeAllBut = [&](int kept) {
        while (unwritten > kept) {
            out += digits[digits.size() - unwritten--];
            // Counted from the right over padding zeros too, so 12 in "0,000" becomes "0,012".
            if (unwritten > 0 && unwritten % 3 == 0) out += groupSeparator;
        }
    };
    int placeholdersLeft = field.placeholders;
    for (const DigitField::Code& code : field.codes) {
        if (code.isPlaceholder)
            writeAllBut(--placeholdersLeft);
        else
            out += code.ch;
    }
    // Digits remain here only if the field has no placeholder, as the 12 of 12.5 in ".00".
    writeAllBut(0);
}

void WriteFractionField(std::wstring& out, const DigitField& field, std::wstring digits)
{
    // Pads only as far as the last 0; a # beyond it shows nothing once the digits run out.
    if (std::ssize(digits) <= field.lastZero) digits.resize(field.lastZero + 1, L'0');
    size_t next = 0;
    for (const DigitField::Code& code : field.codes) {
        if (!code.isPlaceholder)
            out += code.ch;
        else if (next < digits.size())
            out += digits[next++];
    }
}

/// Rounds to the digits that the layout shows and answers the exponent that is split off.
int FitToLayout(DecimalDigits& number, const NumberLayout& layout)
{
    if (number.IsZero()) return 0;
    number.point += layout.scale;
    if (!layout.exponentLetter) {
        number.Round(number.point + layout.fraction.placeholders);
        return 0;
    }
    // With an exponent, all placeholders hold significant digits, whatever the number's size.
    number.Round(layout.integer.placeholders + layout.fraction.placeholders);
    // Must follow the rounding, which can raise the point. 12345 in "0.00E+00" keeps "123", gets
    // point 1 and answers 4, for "1.23E+04".
    return std::exchange(number.point, layout.integer.placeholders) - layout.integer.placeholders;
}

} // namespace

std::optional<std::wstring> FormatNumberSection(std::wstring_view section, double number, LCID locale,
                                                std::wstring_view given)
{
    const std::optional<NumberLayout> layout = ScanNumberLayout(section);
    if (!layout || !std::isfinite(number)) return std::nullopt;

    // Without placeholders the number counts as zero; otherwise its digits would be written at the
    // end of the literal text.
    DecimalDigits magnitude(layout->HasPlaceholder() ? std::fabs(number) : 0);
    if (!magnitude.IsZero() && !given.empty()) {
        const std::wstring separator = LocaleText(locale, LOCALE_SDECIMAL);
        const auto exact = DecimalDigits::OfText(given, separator.size() == 1 ? separator[0] : L'.');
        // The given text serves only where it has more digits than the double yields; its sign is
        // ignored.
        if (exact && std::ssize(exact->digits) > kSignificantDigits) magnitude = *exact;
    }
    const int exponent = FitToLayout(magnitude, *layout);
    // Each percent sign adds two places, so a long run of them could otherwise demand a huge text.
    if (magnitude.point > kMostIntegerDigits) return std::nullopt;

    // Taken from the unrounded number and put before any literal text: -0.001 in "0.00" gives
    // "-0.00".
    std::wstring text = number < 0 ? L"-" : L"";
    WriteWholeField(text, layout->integer, magnitude.IntegerPart(),
                    layout->grouped ? LocaleText(locale, LOCALE_STHOUSAND) : L"");
    // Written even when no fraction digit follows: 5 in "#.##" gives "5" and the separator.
    if (layout->hasPoint) text += LocaleText(locale, LOCALE_SDECIMAL);
    WriteFractionField(text, layout->fraction, magnitude.FractionPart());
    if (layout->exponentLetter) {
        text += {layout->exponentLetter, exponent < 0 ? L'-' : L'+'};
        WriteWholeField(text, layout->exponent, std::to_wstring(std::abs(exponent)), {});
    }
    return text;
}

} // namespace kvb
