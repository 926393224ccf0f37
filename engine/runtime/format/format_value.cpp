// Formatting a value by a format text.
#include "engine/runtime/format/format_value.h"

#include "automation/strings.h"
#include "engine/core/errors.h"
#include "engine/core/values/value.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/text_forms.h"
#include "engine/runtime/format/locale_text.h"
#include "engine/runtime/format/section_reader.h"
#include "engine/runtime/format/sections.h"

#include <korvane/automation.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kvb {
namespace {

/// Old versions of OLE Automation lack both.
struct SystemFormatter {
    HMODULE library = GetModuleHandleW(L"OLEAUT32.DLL");
    decltype(&VarTokenizeFormatString) tokenize = FindExport<decltype(tokenize)>(library, "VarTokenizeFormatString");
    decltype(&VarFormatFromTokens) format = FindExport<decltype(format)>(library, "VarFormatFromTokens");
};

/// The number of a plain decimal text, or nothing. Beyond the range of a Double it is one, with its sign, and the
/// formatter shows the text's own digits.
std::optional<double> PlainDecimalNumberOf(std::wstring_view text, LCID locale)
{
    const std::wstring separator = LocaleText(locale, LOCALE_SDECIMAL);
    std::string plain;
    bool hasPoint = false;
    bool isZero = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t ch = text[i];
        if (i == 0 && (ch == L'-' || ch == L'+')) {
            plain += static_cast<char>(ch);
        } else if (separator.size() == 1 && ch == separator[0] && !hasPoint) {
            hasPoint = true;
            plain += '.';
        } else if (ch >= L'0' && ch <= L'9') {
            isZero = isZero && ch == L'0';
            plain += static_cast<char>(ch);
        } else {
            return std::nullopt;
        }
    }
    if (isZero) return 0.0;
    const double number = std::strtod(plain.c_str(), nullptr);
    if (std::isfinite(number)) return number;
    return text.front() == L'-' ? -1.0 : 1.0;
}

/// The same for a text too long for the conversions.
std::optional<double> LongNumberOf(std::wstring_view text, LCID locale)
{
    constexpr size_t kLongestConvertedText = 100;
    return text.size() > kLongestConvertedText ? PlainDecimalNumberOf(text, locale) : std::nullopt;
}

std::optional<std::wstring> FormatAsKind(CodeUnit& unit, Variant& value, const FormatSections& format)
{
    const LCID locale = OA_NlsGetThreadLocale();
    const auto plainText = [&] { return VariantToOwnedWString(value, TextMode::NullAsEmpty); };
    const bool isNull = value.vt == VT_NULL;

    if (format.kind == FormatKind::String) return FormatString(format, plainText(), locale);
    if (format.kind == FormatKind::Date) {
        if (isNull || !VariantToDateInPlace(value)) return plainText();
        return FormatDateSection(format.sections[0], VariantToDate(value), locale);
    }
    if (isNull) return FormatNumber(format, std::nullopt, locale);
    // A number's text may have more digits than its Double, or more than the conversion reads.
    const std::wstring text = value.vt == VT_BSTR ? plainText() : std::wstring();
    if (const std::optional<double> number = LongNumberOf(text, locale))
        return FormatNumber(format, number, locale, text);
    if (value.vt == VT_EMPTY) return plainText();
    if (!VariantTryNumeric(value, unit)) {
        // Whole numbers of more digits than the conversions read.
        const std::optional<double> number = PlainDecimalNumberOf(text, locale);
        return number ? FormatNumber(format, number, locale, text) : plainText();
    }
    return FormatNumber(format, VariantToDouble(value), locale, text);
}

/// The system's formatter writes its result into a buffer of 256 characters on its stack, which a longer result
/// overruns, and it keeps the positions of literal text in a byte, which a longer format wraps. What it is given
/// stays clear of both.
constexpr int64_t kLongestSystemText = 250;
/// It also keeps the codes of a format in a table of about 250 bytes, and a code or a literal takes up to 4 of them. A
/// format that fills the table is refused, or silently gives the general date. A shorter format never fills it.
constexpr int64_t kShortestFullFormat = 64;

/// The digits of the integer part of the number that the value stands for, once the format has scaled it.
int64_t IntegerDigitsOf(CodeUnit& unit, const Variant& value, std::wstring_view format)
{
    Variant number;
    number.CopyFrom(value);
    if (number.vt == VT_EMPTY || number.vt == VT_NULL || !VariantTryNumeric(number, unit)) return 0;
    const double magnitude = std::fabs(VariantToDouble(number));
    if (!std::isfinite(magnitude)) return INT32_MAX;
    const int64_t percents = std::ranges::count(format, L'%');
    return (magnitude < 1 ? 1 : static_cast<int64_t>(std::log10(magnitude)) + 1) + 2 * percents;
}

/// What the engine's own formatter makes of a date, which is as long as what the system's makes, give or take a few
/// characters; nothing when it cannot tell.
std::optional<size_t> DateTextLength(const Variant& value, std::wstring_view format)
{
    Variant date;
    date.CopyFrom(value);
    const std::optional<FormatSections> sections = ScanFormat(format);
    if (!sections || date.vt == VT_NULL || !VariantToDateInPlace(date)) return std::nullopt;
    const auto text = FormatDateSection(sections->sections[0], VariantToDate(date), OA_NlsGetThreadLocale());
    return text ? std::optional(text->size()) : std::nullopt;
}

bool FitsSystemFormatter(CodeUnit& unit, const Variant& value, std::wstring_view format, FormatKind kind)
{
    if (std::ssize(format) > kLongestSystemText) return false;
    const int64_t text = value.vt == VT_BSTR ? SysStringLen(value.bstrVal) : 0;
    if (kind == FormatKind::Date) {
        if (std::ssize(format) >= kShortestFullFormat) return false;
        // No code gives more than a long date, and only a long format needs to be measured.
        constexpr int64_t kNamesMayDiffer = 16;
        const int64_t roughly = 8 * std::ssize(format);
        if (std::max(text, roughly) <= kLongestSystemText) return true;
        const std::optional<size_t> date = DateTextLength(value, format);
        return date && std::max(text, int64_t(*date) + kNamesMayDiffer) <= kLongestSystemText;
    }
    // A digit may get a separator, and so may a character of a number's text.
    const int64_t digits = std::max(text, IntegerDigitsOf(unit, value, format));
    return digits + digits / 3 + 2 * std::ssize(format) <= kLongestSystemText;
}

/// Whether the system's formatter reads a number format otherwise than the engine's: it groups digits where a comma
/// scales the number or stands in the fraction, and takes a "c" before the first digit for the general date, which it
/// gives wrongly. Only the engine's own formatter then gives one result for the format, whatever its length and the
/// number's.
bool SystemMisreadsNumberFormat(std::wstring_view format)
{
    bool placeholder = false, fraction = false;
    for (SectionReader reader(format); !reader.AtEnd();) {
        if (reader.AtUnterminatedQuote()) return false;
        if (reader.TakeLiteral()) continue;
        switch (FormatCodeOf(reader.Take())) {
        case L';': placeholder = fraction = false; break;
        case L'0':
        case L'#': placeholder = true; break;
        case L'.':
        case L'E': fraction = fraction || placeholder; break;
        case L'C':
            if (!placeholder) return true;
            break;
        case L',':
            if (placeholder && (fraction || (reader.Peek() != L'0' && reader.Peek() != L'#'))) return true;
            break;
        }
    }
    return false;
}

/// Whether a date format shows the value as its text, and Null as nothing, as the engine's own formatter shows them.
/// The system's takes an empty text for midnight, and without a date for the general date to show it reads past the end
/// of the format, which gives stray characters or a crash.
bool IsNoDate(const Variant& value)
{
    Variant date;
    date.CopyFrom(value);
    return date.vt == VT_NULL || !VariantToDateInPlace(date);
}

/// Characters that every kind of section shows as they are.
bool IsPlainLiteral(wchar_t ch) { return std::wstring_view(L" -+()$=_").find(ch) != std::wstring_view::npos; }

/// A shorter format that gives the same result, with characters of the private use area standing in for runs of
/// literal text and for the general date. `Expand` puts them back.
class ShortenedJob {
public:
    ShortenedJob(const Variant& value, std::wstring_view format, FormatKind kind) : value_(value), format_(format)
    {
        if (kind == FormatKind::Date) general_ = GeneralDateOf(value);
        ShortenFormat();
    }

    std::wstring_view Format() const { return shortFormat_; }
    /// The result of a format that has only literal text, once the general date stands in for its codes.
    std::optional<std::wstring> OnlyText() const { return hasCodes_ ? std::nullopt : std::optional(text_); }

    std::wstring Expand(std::wstring_view result) const
    {
        std::wstring expanded;
        for (const wchar_t ch : result) {
            const auto standIn = std::ranges::find(standIns_, ch, &StandIn::ch);
            if (standIn == standIns_.end())
                expanded += ch;
            else
                expanded += standIn->text;
        }
        return expanded;
    }

private:
    struct StandIn {
        wchar_t ch;
        std::wstring text;
    };

    /// The date's text as `CStr` gives it, which the system's formatter does not give for the code "c".
    static std::optional<std::wstring> GeneralDateOf(const Variant& value)
    {
        Variant date;
        date.CopyFrom(value);
        if (date.vt == VT_NULL || !VariantToDateInPlace(date)) return std::nullopt;
        return VariantToOwnedWString(date, TextMode::Locale);
    }

    wchar_t AddStandIn(std::wstring text)
    {
        const std::wstring_view original =
            value_.vt == VT_BSTR ? std::wstring_view(value_.bstrVal, SysStringLen(value_.bstrVal)) : L"";
        const auto isUsed = [&](wchar_t ch) {
            return format_.find(ch) != format_.npos || original.find(ch) != original.npos ||
                   std::ranges::find(standIns_, ch, &StandIn::ch) != standIns_.end();
        };
        wchar_t ch = kFirstStandIn;
        while (isUsed(ch)) ++ch;
        standIns_.push_back({ch, std::move(text)});
        return ch;
    }

    void ShortenFormat()
    {
        std::wstring literal;
        size_t literalStart = 0;
        const auto position = [&](const SectionReader& reader) { return format_.size() - reader.Rest().size(); };
        const auto endLiteral = [&](size_t end) {
            if (literal.empty()) return;
            const std::wstring_view source = format_.substr(literalStart, end - literalStart);
            if (source.size() > 2)
                shortFormat_.append(L"\\").push_back(AddStandIn(std::move(literal)));
            else
                shortFormat_ += source;
            literal.clear();
        };

        // A sign after an exponent belongs to it.
        bool afterExponent = false;
        for (SectionReader reader(format_); !reader.AtEnd();) {
            const size_t start = position(reader);
            if (literal.empty()) literalStart = start;
            if (reader.AtUnterminatedQuote()) {
                endLiteral(start);
                shortFormat_ += reader.Rest();
                break;
            }
            if (const auto text = reader.TakeLiteral()) {
                literal += *text;
                text_ += *text;
                afterExponent = false;
                continue;
            }
            if (!afterExponent && IsPlainLiteral(reader.Peek())) {
                text_ += reader.Peek();
                literal += reader.Take();
                continue;
            }
            endLiteral(start);
            const wchar_t code = reader.Take();
            afterExponent = FormatCodeOf(code) == L'E';
            if (general_ && FormatCodeOf(code) == L'C') {
                shortFormat_.append(L"\\").push_back(AddStandIn(*general_));
                text_ += *general_;
            } else {
                shortFormat_ += code;
                hasCodes_ = true;
            }
        }
        endLiteral(format_.size());
    }

    static constexpr wchar_t kFirstStandIn = 0xE000;

    const Variant& value_;
    std::wstring_view format_;
    std::optional<std::wstring> general_;
    std::wstring shortFormat_;
    std::wstring text_;
    bool hasCodes_ = false;
    std::vector<StandIn> standIns_;
};

/// The room that the system's formatter is given for the tokens of a format.
constexpr size_t kTokenRoom = 1024;

const SystemFormatter& System()
{
    static const SystemFormatter system;
    return system;
}

/// Formats are written in English whatever the locale.
HRESULT Tokenize(const SystemFormatter& system, wchar_t* format, BYTE* tokens, WeekRules weeks)
{
    return system.tokenize(format, tokens, kTokenRoom, weeks.firstDayOfWeek, weeks.firstWeekOfYear, kEnglishLocale,
                           nullptr);
}

/// Raises for a bad format. Nothing when the system refuses a long format that `mayBeFull` says is valid, which is
/// then the caller's to format. `read`, when not null, holds what the system has read of `format` by `weeks`.
std::optional<Bstr> FormatBySystem(const SystemFormatter& system, const Variant& value, std::wstring_view format,
                                   WeekRules weeks, bool mayBeFull, const FormatTokens* read = nullptr)
{
    // FitsSystemFormatter has measured the format, which is short.
    if (std::ssize(format) > kLongestSystemText) return std::nullopt;
    wchar_t formatText[kLongestSystemText + 1];
    *std::ranges::copy(format, formatText).out = L'\0';
    BYTE room[kTokenRoom];
    const BYTE* tokens = read ? read->data() : room;
    HRESULT status = S_OK;
    if (!read) {
        std::fill(std::begin(room), std::end(room), BYTE{});
        status = Tokenize(system, formatText, room, weeks);
    }
    if (FAILED(status) && mayBeFull && std::ssize(format) >= kShortestFullFormat) return std::nullopt;
    Bstr text;
    if (SUCCEEDED(status))
        status = system.format(const_cast<Variant*>(&value), formatText, const_cast<BYTE*>(tokens), 0, text.Put(),
                               OA_NlsGetThreadLocale());
    if (FAILED(status)) RaiseError(status == DISP_E_TYPEMISMATCH ? Error::TypeMismatch : Error::InvalidArgument);
    return text;
}

Bstr FormatByTextWith(CodeUnit& unit, Variant value, WideText format, WeekRules weeks, const FormatTokens* read)
{
    const SystemFormatter& system = System();
    if (!system.tokenize || !system.format) return FormatBySections(unit, std::move(value), format, weeks);
    // An object is measured by its default member's value. When that cannot be had, the system's formatter fails as
    // it would have.
    if (value.vt == VT_DISPATCH || (value.vt & VT_BYREF)) {
        Variant resolved;
        if (TryIgnoringErrors(unit, [&] { resolved = VariantCopyResolved(value); })) value = std::move(resolved);
    }

    const std::wstring_view formatText = format;
    const std::optional<FormatSections> sections = ScanFormat(formatText);
    const FormatKind kind = sections ? sections->kind : FormatKind::Undecided;
    // Nothing stands for the number of an empty value; the system's answer varies.
    if (value.vt == VT_EMPTY && kind == FormatKind::Number) return Bstr(L"");
    // The week rules count only in dates.
    if (kind == FormatKind::Number && SystemMisreadsNumberFormat(formatText))
        return FormatBySections(unit, std::move(value), formatText, WeekRules());
    if (kind == FormatKind::Date && IsNoDate(value))
        return FormatBySections(unit, std::move(value), formatText, WeekRules());
    // The system's formatter lowers the case of a text that its format leaves as it is, and reads "!" otherwise than
    // the engine's own, which gives one result whatever the lengths.
    if (kind == FormatKind::String) return FormatBySections(unit, std::move(value), formatText, WeekRules());

    const bool hasGeneralDate = kind == FormatKind::Date && formatText.find_first_of(L"cC") != formatText.npos;
    const bool isValid = sections.has_value();
    if (!hasGeneralDate && FitsSystemFormatter(unit, value, formatText, kind)) {
        if (std::optional<Bstr> text = FormatBySystem(system, value, formatText, weeks, isValid, read))
            return std::move(*text);
    }
    if (sections) {
        const ShortenedJob job(value, formatText, kind);
        if (const std::optional<std::wstring> text = job.OnlyText(); text && hasGeneralDate) return Bstr(*text);
        if (FitsSystemFormatter(unit, value, job.Format(), kind)) {
            if (const std::optional<Bstr> text = FormatBySystem(system, value, job.Format(), weeks, isValid))
                return Bstr(job.Expand(text->View()));
        }
    }
    return FormatBySections(unit, std::move(value), formatText, weeks);
}

} // namespace

FormatTokens ReadFormatTokens(std::wstring_view format)
{
    const SystemFormatter& system = System();
    if (!system.tokenize || !system.format) return {};
    std::wstring formatText(format);
    FormatTokens tokens(kTokenRoom);
    if (FAILED(Tokenize(system, formatText.data(), tokens.data(), WeekRules()))) return {};
    return tokens;
}

Bstr FormatByTokens(CodeUnit& unit, Variant value, WideText format, const FormatTokens& tokens)
{
    return FormatByTextWith(unit, std::move(value), format, WeekRules(), tokens.empty() ? nullptr : &tokens);
}

Bstr FormatByText(CodeUnit& unit, Variant value, WideText format, WeekRules weeks)
{
    return FormatByTextWith(unit, std::move(value), format, weeks, nullptr);
}

Bstr FormatBySections(CodeUnit& unit, Variant value, std::wstring_view format, WeekRules weeks)
{
    const std::optional<FormatSections> sections = weeks == WeekRules() ? ScanFormat(format) : std::nullopt;
    const std::optional<std::wstring> text = sections ? FormatAsKind(unit, value, *sections) : std::nullopt;
    return text ? ToBstr(*text) : Failure<Bstr>(Error::InvalidArgument);
}

} // namespace kvb
