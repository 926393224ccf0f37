// Formatting a value by a format text.
#include "engine/runtime/format/format_value.h"

#include "automation/strings.h"
#include "engine/core/errors.h"
#include "engine/core/values/value.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/text_forms.h"
#include "engine/runtime/format/sections.h"

#include <korvane/automation.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kvb {
namespace {

/// Old versions of OLE Automation lack both.
struct SystemFormatter {
    HMODULE library = GetModuleHandleW(L"OLEAUT32.DLL");
    decltype(&VarTokenizeFormatString) tokenize = FindExport<decltype(tokenize)>(library, "VarTokenizeFormatString");
    decltype(&VarFormatFromTokens) format = FindExport<decltype(format)>(library, "VarFormatFromTokens");
};

std::optional<std::wstring> FormatAsKind(UnitState& unit, Variant& value, const FormatSections& format)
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
    if (value.vt == VT_EMPTY || !VariantTryNumeric(value, unit)) return plainText();
    return FormatNumber(format, VariantToDouble(value), locale);
}

/// The system's formatter writes into buffers of a fixed size, which a long number overruns and in which it counts
/// placeholders with a byte. These bounds keep well inside them.
constexpr int kMostSystemDigits = 100;
constexpr size_t kMostSystemPlaceholders = 200;
constexpr size_t kLongestSystemFormat = 200;

/// The digits of the integer part of the number that the value stands for, once the format has scaled it.
int IntegerDigitsOf(UnitState& unit, const Variant& value, std::wstring_view format)
{
    Variant number;
    number.CopyFrom(value);
    if (number.vt == VT_EMPTY || number.vt == VT_NULL || !VariantTryNumeric(number, unit)) return 0;
    const double magnitude = std::fabs(VariantToDouble(number));
    if (!std::isfinite(magnitude)) return INT_MAX;
    const int percents = std::ranges::count(format, L'%');
    return (magnitude < 1 ? 1 : static_cast<int>(std::log10(magnitude)) + 1) + 2 * percents;
}

bool FitsSystemFormatter(UnitState& unit, const Variant& value, std::wstring_view format)
{
    if (format.size() > kLongestSystemFormat) return false;
    const auto placeholders = std::ranges::count_if(format, [](wchar_t ch) { return ch == L'0' || ch == L'#'; });
    if (static_cast<size_t>(placeholders) > kMostSystemPlaceholders) return false;
    return IntegerDigitsOf(unit, value, format) <= kMostSystemDigits;
}

} // namespace

Bstr FormatByText(UnitState& unit, Variant value, WideText format, WeekRules weeks)
{
    static const SystemFormatter system;
    if (!system.tokenize || !system.format || !FitsSystemFormatter(unit, value, format))
        return FormatBySections(unit, std::move(value), format, weeks);

    // Formats are written in English whatever the locale.
    auto* formatText = const_cast<wchar_t*>(format.c_str());
    BYTE tokens[1024] = {};
    HRESULT status = system.tokenize(formatText, tokens, sizeof tokens, weeks.firstDayOfWeek, weeks.firstWeekOfYear,
                                     kEnglishLocale, nullptr);
    Bstr text;
    if (SUCCEEDED(status)) status = system.format(&value, formatText, tokens, 0, text.Put(), OA_NlsGetThreadLocale());
    if (FAILED(status)) RaiseError(status == DISP_E_TYPEMISMATCH ? Error::TypeMismatch : Error::InvalidArgument);
    return text;
}

Bstr FormatBySections(UnitState& unit, Variant value, std::wstring_view format, WeekRules weeks)
{
    const std::optional<FormatSections> sections = weeks == WeekRules() ? ScanFormat(format) : std::nullopt;
    const std::optional<std::wstring> text = sections ? FormatAsKind(unit, value, *sections) : std::nullopt;
    return text ? ToBstr(*text) : Failure<Bstr>(Error::InvalidArgument);
}

} // namespace kvb
