// The engine's own formatter, which macros only reach on systems that have none, and the filters of GetFilePath.
#include "engine/runtime/builtins/calendar.h"
#include "engine/runtime/dialogs/file_filter.h"
#include "engine/runtime/format/sections.h"
#include "tests/support/texts.h"

#include <doctest.h>

using namespace kvb;
using test::Narrow;

namespace {

// Calls the formatter, the calendar and the file filters directly, without running a macro. A
// format is first scanned into sections, and the value is then formatted by them in a given
// locale. Most cases are tables whose rows pair an input with its expected text, and English
// applies where a row names no locale.
constexpr LCID kEnglish = 1033;
constexpr LCID kGerman = 1031;
constexpr const wchar_t* kRefused = L"<refused>";

} // namespace

TEST_CASE("number formats")
{
    // Surplus digits go to the first placeholder, so 5551234 in (00-00) gives (55512-34). Each
    // trailing comma divides by a thousand. In 00.0e-0, 0.0009999 is 99.99e-5, which rounds to
    // 100.0 and so becomes 10.0e-4. An empty negative section falls back to the first with a minus
    // sign, but an empty first section prints nothing.
    const struct {
        std::optional<double> number;
        const wchar_t* format;
        const wchar_t* text;
        LCID locale = kEnglish;
    } cases[] = {
        {1234567.5, L"#,##0.00", L"1,234,567.50"},
        {1234.5, L"#,##0.0", L"1.234,5", kGerman},
        {0.5, L"#.##", L".5"},
        {5, L"0#.#0#", L"05.00"},
        {12.5, L".00", L"12.50"},
        {2.675, L"0.00", L"2.68"},
        {999.96, L"0.0", L"1000.0"},
        {0.004, L"0.00", L"0.00"},
        {0.5, L"0", L"1"},
        {1234567, L"0,,\\M", L"1M"},
        {0.125, L"0.0%", L"12.5%"},
        {5551234, L"(00-00)", L"(55512-34)"},
        {12345, L"0.00E+00", L"1.23E+04"},
        {0.0009999, L"00.0e-0", L"10.0e-4"},
        {0, L"0.0E-0", L"0.0E+0"},
        {-5, L"$0", L"-$5"},
        {-5, L"0;(0)", L"(5)"},
        {-5, L"0;;0", L"-5"},
        {0, L"0;;-", L"-"},
        {std::nullopt, L"0;;;\"none\"", L"none"},
        {std::nullopt, L"0", L""},
        {5, L";0", L""},
        {0, L"0;;Zero", kRefused},
        {1, L"0 Euro", kRefused},
        {1, L"0.0,", kRefused},
        {1, L"0\"open", kRefused},
        {1e25, L"0", L"10000000000000000000000000"},
    };
    for (const auto& [number, format, text, locale] : cases) {
        CAPTURE(Narrow(format));
        const auto sections = ScanFormat(format);
        // A format that cannot be scanned and one that fails while formatting both end as an empty
        // optional, so the table shows either as refused.
        const auto formatted = sections ? FormatNumber(*sections, number, locale) : std::nullopt;
        CHECK(Narrow(formatted.value_or(kRefused)) == Narrow(text));
    }
}

TEST_CASE("date formats")
{
    // The parts are given as day, year and month: 7 May 2020, at 13:02:03.
    const DATE moment = DateFromParts(7, 2020, 5, ExcessDays::RollOver) + TimeFromParts(13, 2, 3);
    // The letter m means minutes after hours and otherwise the month, so the last m gives 5 while
    // n gives 2. The format yyy is yy followed by y, the day of the year: 20 and 128. An AM/PM
    // mark anywhere turns hh to the twelve-hour clock.
    const struct {
        const wchar_t* format;
        const wchar_t* text;
        LCID locale = kEnglish;
    } cases[] = {
        {L"d dd ddd DDDD", L"7 07 Thu Thursday"},
        {L"m mm mmm mmmm", L"5 05 May May"},
        {L"y yy yyy yyyy", L"128 20 20128 2020"},
        {L"q w ww", L"2 5 19"},
        {L"h\"h\" mm:ss, m n", L"13h 02:03, 5 2"},
        {L"hh AM/PM am/pm A/P a/p AMPM", L"01 PM pm P p PM"},
        {L"ddddd", L"5/7/2020"},
        {L"dddddd", L"Donnerstag, 7. Mai 2020", kGerman},
        {L"d/m \\d", L"7.5 d", kGerman},
        {L"c", L"5/7/2020 1:02:03 PM"},
        {L"ttttt", L"13:02:03", kGerman},
        {L"tt", kRefused},
    };
    for (const auto& [format, text, locale] : cases) {
        const auto sections = ScanFormat(format);
        REQUIRE(sections->kind == FormatKind::Date);
        CHECK(Narrow(FormatDateSection(sections->sections[0], moment, locale).value_or(kRefused)) == Narrow(text));
    }
}

TEST_CASE("string formats")
{
    // Placeholders are filled from the right, and from the left after an exclamation mark. Where
    // the text is longer, @-@ keeps all of abcd as a-bcd, while !@-@ keeps only its end, c-d.
    const struct {
        const wchar_t *value, *format, *text;
    } cases[] = {
        {L"abc", L"@@@@@", L"  abc"}, {L"abc", L"!@@@@@", L"abc  "}, {L"abc", L"&&-&&", L"a-bc"},
        {L"abcd", L"@-@", L"a-bcd"},  {L"abcd", L"!@-@", L"c-d"},    {L"aB", L">", L"AB"},
        {L"aB", L"<\\@@@", L"@ab"},   {L"", L"@;\"none\"", L"none"}, {L"", L"@@", L""},
    };
    for (const auto& [value, format, text] : cases)
        CHECK(Narrow(FormatString(*ScanFormat(format), value, kEnglish)) == Narrow(text));
}

TEST_CASE("the calendar agrees with the system's for every day it knows")
{
    // Day 2958466 would be 1 January 10000, the first that a DATE cannot hold. Steps of 13 days
    // sample the range from the year 100, including the negative days before 1900.
    for (DATE day = DateFromParts(1, 100, 1, ExcessDays::RollOver); day < 2958466; day += 13) {
        SYSTEMTIME expected;
        VariantTimeToSystemTime(day, &expected);
        const CalendarDay found = DatePartOf(day);
        const bool agrees = found.year == expected.wYear && found.month == expected.wMonth &&
                            found.day == expected.wDay &&
                            DateFromParts(found.day, found.year, found.month, ExcessDays::RollOver) == day;
        if (!agrees) FAIL(day);
    }
}

TEST_CASE("file filters")
{
    const auto filterOf = [](const wchar_t* types) {
        const FileFilter filter = MakeFileFilter(types, L"Files");
        // Pairs end with a separator, so what follows the last one is the default extension.
        return Narrow(filter.pairs + filter.defaultExtension);
    };
    CHECK(filterOf(L"txt;log|ini") == "Files (*.txt;*.log;*.ini)|*.txt;*.log;*.ini|txt");
    CHECK(filterOf(L"Text  | *.txt|All|*.*") == "Text (*.txt)|*.txt|All (*.*)|*.*|*");
    CHECK(filterOf(L"Text (plain)|*.txt|All|*.*|") == "Text (plain)|*.txt|All|*.*|*");
}
