// Formats a date by a section of a format, or by one of the locale's date patterns.
#include "base/bstr.h"
#include "engine/runtime/builtins/calendar.h"
#include "engine/runtime/format/locale_text.h"
#include "engine/runtime/format/section_reader.h"
#include "engine/runtime/format/sections.h"

namespace kvb {
namespace {

constexpr size_t kLongestDateText = 255;

// Builds the text of one date in `text_`, piece by piece. The writing methods that answer bool
// give false when the format cannot be carried out; FormatDateSection then drops the partial text.
// The engine's codes go through WriteCode and the letters of a locale pattern through
// WritePatternCode, and both share the writers of single parts.
class DateWriter {
public:
    DateWriter(DATE date, LCID locale) : date_(date), day_(DatePartOf(date)), time_(TimePartOf(date)), locale_(locale)
    {
    }

    // Cuts a longer result to 255 characters instead of failing.
    std::wstring Text() const { return text_.substr(0, kLongestDateText); }

    bool WriteSection(const FormatSection& section)
    {
        // The last code written, which decides whether an "m" means minutes. Literals and
        // separators leave it alone, so the colon in "hh:mm" does not part the two codes.
        wchar_t previousCode = 0;
        for (SectionReader reader(section.text); !reader.AtEnd();) {
            const wchar_t ch = reader.Peek();
            // Read before anything is taken, because the branches below move the reader on.
            const wchar_t code = FormatCodeOf(ch);
            // Literals are tried first, so that letters in them are not read as codes.
            if (const auto literal = reader.TakeLiteral()) {
                text_ += *literal;
            } else if (WriteHalfOfDay(reader)) {
                previousCode = code;
            } else if (std::wstring_view(L"CDHMNQSTWY").find(code) != std::wstring_view::npos) {
                const size_t count = reader.TakeRun(true);
                // In "hh:mm" the second code gives minutes. In "hh:mmm" it gives the short month
                // name, and in "hh:ss mm" the month, because the seconds came between.
                const bool meansMinutes = code == L'M' && count <= 2 && previousCode == L'H';
                if (!WriteCode(meansMinutes ? L'N' : code, count, section.twelveHourClock)) return false;
                previousCode = code;
            } else {
                WriteSeparator(reader.Take());
            }
        }
        return true;
    }

private:
    bool IsAfternoon() const { return time_.hour >= 12; }
    std::wstring Designator() const { return LocaleText(locale_, IsAfternoon() ? LOCALE_S2359 : LOCALE_S1159); }

    bool WriteHalfOfDay(SectionReader& reader)
    {
        const bool lowerCase = reader.Peek() == L'a';
        // "A/P" and "AM/PM" give these English letters in every locale, in the case of the code's
        // first letter. "AMPM" gives the locale's own designator.
        const wchar_t* half = IsAfternoon() ? (lowerCase ? L"pm" : L"PM") : (lowerCase ? L"am" : L"AM");
        if (reader.TakeCode(L"A/P"))
            text_ += half[0];
        else if (reader.TakeCode(L"AM/PM"))
            text_ += half;
        else if (reader.TakeCode(L"AMPM"))
            text_ += Designator();
        else
            return false;
        return true;
    }

    bool WriteCode(wchar_t code, size_t count, bool twelveHourClock)
    {
        switch (code) {
        case L'C': return WriteSystemText(0);
        // A run of any length but five makes the whole section fail.
        case L'T': return count == 5 && WriteSystemText(VAR_TIMEVALUEONLY);
        case L'D':
            // One or two letters give the day's number, three or four its name, five the short
            // date and six or more the long one.
            if (count >= 5) return WriteLocalePattern(count == 5 ? LOCALE_SSHORTDATE : LOCALE_SLONGDATE);
            WriteDay(count);
            break;
        case L'H': WriteHour(count, twelveHourClock); break;
        case L'M': WriteMonth(count); break;
        case L'N': WriteNumber(time_.minute, count); break;
        case L'S': WriteNumber(time_.second, count); break;
        case L'Q': WriteNumber(day_.Quarter()); break;
        // One letter gives the weekday, more give the week of the year. Neither is padded, since
        // no letter count is passed on.
        case L'W': WriteNumber(count == 1 ? day_.weekday : day_.weekOfYear); break;
        case L'Y':
            // Three letters meet both conditions: 1 February 2024 by "yyy" is the year 24 followed
            // by day 32, "2432".
            if (count >= 2) WriteYear(count);
            if (count == 1 || count == 3) WriteNumber(day_.dayOfYear);
            break;
        }
        return true;
    }

    /// The locale's patterns quote with apostrophes, and the case of their letters matters.
    bool WriteLocalePattern(LCTYPE item)
    {
        const std::wstring pattern = LocaleText(locale_, item);
        for (SectionReader reader(pattern); !reader.AtEnd();) {
            if (reader.AtUnterminatedQuote(L'\'')) return false;
            if (const auto literal = reader.TakeQuotation(L'\'')) {
                text_ += *literal;
            } else {
                const wchar_t code = reader.Peek();
                WritePatternCode(code, reader.TakeRun(false));
            }
        }
        // An empty pattern leaves nothing to write and counts as a failure.
        return !pattern.empty();
    }

    void WritePatternCode(wchar_t code, size_t count)
    {
        switch (code) {
        case L'd': return WriteDay(count);
        case L'M': return WriteMonth(count);
        // A single "y" gives the last digit of the year, 4 for 2024.
        case L'y': return count == 1 ? WriteNumber(day_.year % 10) : WriteYear(count);
        case L'h':
        case L'H': return WriteHour(count, code == L'h');
        case L'm': return WriteNumber(time_.minute, count);
        case L's': return WriteNumber(time_.second, count);
        case L't': text_ += count > 1 ? Designator() : IsAfternoon() ? L"P" : L"A"; return;
        }
        // The era code "gg" writes nothing. Any other character that is no code, such as a
        // separator, is copied as often as it stood in the run.
        const bool isEra = code == L'g' && count == 2;
        if (!isEra) text_.append(count, code);
    }

    // Slash and colon stand for the locale's own separators; any other character is copied.
    void WriteSeparator(wchar_t ch)
    {
        if (ch == L'/' || ch == L':')
            text_ += LocaleText(locale_, ch == L'/' ? LOCALE_SDATE : LOCALE_STIME);
        else
            text_ += ch;
    }

    bool WriteSystemText(ULONG flags)
    {
        Bstr text;
        // The system formats from the raw date, which is why `date_` is kept beside its parts.
        if (FAILED(VarBstrFromDate(date_, locale_, flags, text.Put()))) return false;
        text_ += text.View();
        return true;
    }

    /// A code of two or more letters asks for two digits.
    void WriteNumber(int number, size_t letters = 1)
    {
        if (letters > 1 && number < 10) text_ += L'0';
        text_ += std::to_wstring(number);
    }

    void WriteDay(size_t letters)
    {
        if (letters <= 2)
            WriteNumber(day_.day, letters);
        else
            text_ += LocaleDayName(locale_, day_.weekday, letters == 3);
    }

    void WriteMonth(size_t letters)
    {
        if (letters <= 2)
            WriteNumber(day_.month, letters);
        else
            text_ += LocaleMonthName(locale_, day_.month, letters == 3);
    }

    // Below four letters only the last two digits count, and WriteNumber restores a lost zero:
    // 2005 by "yy" is "05".
    void WriteYear(size_t letters) { WriteNumber(letters >= 4 ? day_.year : day_.year % 100, letters); }

    void WriteHour(size_t letters, bool twelveHourClock)
    {
        // Maps hours to 1 through 12: 0 gives 11 % 12 + 1 = 12, 12 gives 23 % 12 + 1 = 12, and 13
        // gives 24 % 12 + 1 = 1.
        WriteNumber(twelveHourClock ? (time_.hour + 11) % 12 + 1 : time_.hour, letters);
    }

    DATE date_;
    CalendarDay day_;
    ClockTime time_;
    LCID locale_;
    std::wstring text_;
};

} // namespace

std::optional<std::wstring> FormatDateSection(const FormatSection& section, DATE date, LCID locale)
{
    DateWriter writer(date, locale);
    // What was written before the failure is discarded; the caller gets a whole text or nothing.
    if (!writer.WriteSection(section)) return std::nullopt;
    return writer.Text();
}

} // namespace kvb
