// The date and time built-ins.
#include "engine/core/arithmetic/kernels.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/runtime/builtins/calendar.h"
#include "engine/runtime/calls/builtin.h"
#include "engine/runtime/format/locale_text.h"

#include <korvane/automation.h>

#include <string>

namespace kvb {
namespace {

std::optional<Interval> IntervalArgument(BuiltinCall& call)
{
    static constexpr struct {
        std::wstring_view name;
        Interval interval;
    } kNames[] = {
        {L"yyyy", Interval::Year}, {L"q", Interval::Quarter}, {L"m", Interval::Month}, {L"y", Interval::DayOfYear},
        {L"d", Interval::Day},     {L"w", Interval::Weekday}, {L"ww", Interval::Week}, {L"h", Interval::Hour},
        {L"n", Interval::Minute},  {L"s", Interval::Second},
    };

    const OwnedWString name = call.Text(0);
    for (const auto& known : kNames)
        if (EqualsNoCase(known.name, name)) return known.interval;
    return Failure<std::optional<Interval>>(Error::InvalidArgument);
}

/// Answers nothing after an error, and for Null, which becomes the result.
std::optional<DATE> DateArgument(CodeUnit& code, KV_Value& argument, KV_Value& result)
{
    if (argument.IsNull(code)) {
        result.SetNull();
        return std::nullopt;
    }
    const DATE date = VariantToDate(argument.GetVariant());
    return code.StopRequested() ? std::nullopt : std::optional(date);
}

void SetDatePart(CodeUnit& code, KV_Value& result, int part)
{
    if (code.IsNetDialect())
        result.SetInt32(part);
    else
        result.SetInt16(part);
}

SYSTEMTIME LocalTimeNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}

double MidnightOf(const SYSTEMTIME& time)
{
    return DateFromParts(time.wDay, time.wYear, time.wMonth, ExcessDays::RollOver);
}
double TimeOfDayOf(const SYSTEMTIME& time) { return TimeFromParts(time.wHour, time.wMinute, time.wSecond); }

void Today(CodeUnit&, KV_Value*, KV_Value& result) { result.SetDate(MidnightOf(LocalTimeNow())); }
void TimeNow(CodeUnit&, KV_Value*, KV_Value& result) { result.SetDate(TimeOfDayOf(LocalTimeNow())); }

void Now(CodeUnit&, KV_Value*, KV_Value& result)
{
    const SYSTEMTIME now = LocalTimeNow();
    result.SetDate(MidnightOf(now) + TimeOfDayOf(now));
}

void Timer(CodeUnit&, KV_Value*, KV_Value& result)
{
    const SYSTEMTIME now = LocalTimeNow();
    result.SetSingle(
        static_cast<float>((now.wHour * 60 + now.wMinute) * 60 + now.wSecond + now.wMilliseconds / 1000.0));
}

void DateSerial(BuiltinCall& call)
{
    int year = call.Int16(0);
    // The system's own window decides the century of a two-digit year.
    if (year >= 0 && year <= 99) year = DatePartOf(VariantToDate(Variant(L"1/1/" + std::to_wstring(year)))).year;
    call.result->SetDate(DoubleToDate(DateFromParts(call.Int16(2), year, call.Int16(1), ExcessDays::RollOver)));
}

void TimeSerial(BuiltinCall& call)
{
    const uint16_t hour = call.Int16(0), minute = call.Int16(1), second = call.Int16(2);
    if (hour >= 24 || minute >= 60 || second >= 60) return RaiseError(Error::InvalidArgument);
    call.result->SetDate(TimeFromParts(hour, minute, second));
}

template <double (*Keep)(DATE)>
void KeepOfDate(CodeUnit& code, KV_Value* argument, KV_Value& result)
{
    if (const auto date = DateArgument(code, *argument, result)) result.SetDate(Keep(*date));
}

template <Interval interval>
void PartOfDate(CodeUnit& code, KV_Value* argument, KV_Value& result)
{
    if (const auto date = DateArgument(code, *argument, result))
        SetDatePart(code, result, IntervalPartOf(interval, *date));
}

template <int count, std::wstring (*NameInLocale)(LCID, int, bool)>
void NameOfNumber(BuiltinCall& call)
{
    const int number = call.Int16(0);
    if (number < 1 || number > count) return RaiseError(Error::InvalidArgument);
    call.result->SetText(NameInLocale(OA_NlsGetThreadLocale(), number, call.Flag(1)));
}

void DateAdd(BuiltinCall& call)
{
    const auto interval = IntervalArgument(call);
    const auto date = interval ? DateArgument(call.code, call[2], *call.result) : std::nullopt;
    if (date) call.result->SetDate(DoubleToDate(AddInterval(*interval, call[1].GetDouble(), *date)));
}

void DateDiff(BuiltinCall& call)
{
    const auto interval = IntervalArgument(call);
    const auto from = interval ? DateArgument(call.code, call[1], *call.result) : std::nullopt;
    const auto to = from ? DateArgument(call.code, call[2], *call.result) : std::nullopt;
    if (!to) return;

    const int64_t count = CountIntervals(*interval, *from, *to);
    if (call.code.IsNetDialect() && g_platform.int64Variants)
        call.result->SetInt64(count);
    else if (std::in_range<int32_t>(count))
        call.result->SetInt32(count);
    else
        RaiseError(Error::Overflow);
}

void DatePart(BuiltinCall& call)
{
    const auto interval = IntervalArgument(call);
    const auto date = interval ? DateArgument(call.code, call[1], *call.result) : std::nullopt;
    if (date) SetDatePart(call.code, *call.result, IntervalPartOf(*interval, *date));
}

} // namespace

BuiltinFamily DateBuiltins()
{
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::Date, kNoArgumentList, KV_DAT, Today).ClassicOnly(),
        Builtin(Token::DateAdd, "$#?", KV_ANYNUM, DateAdd).Foldable(),
        Builtin(Token::DateDiff, "$??", KV_ANYNUM, DateDiff).Foldable(),
        Builtin(Token::DatePart, "$?", KV_ANYNUM, DatePart).Foldable(),
        Builtin(Token::DateSerial, "%%%", KV_DAT, DateSerial).Foldable(),
        Builtin(Token::DateValue, "$", KV_DAT, KeepOfDate<DateMidnight>),
        Builtin(Token::Day, "?", KV_ANYNUM, PartOfDate<Interval::Day>).Foldable(),
        Builtin(Token::Hour, "?", KV_ANYNUM, PartOfDate<Interval::Hour>).Foldable(),
        Builtin(Token::Minute, "?", KV_ANYNUM, PartOfDate<Interval::Minute>).Foldable(),
        Builtin(Token::Month, "?", KV_ANYNUM, PartOfDate<Interval::Month>).Foldable(),
        Builtin(Token::MonthName, "%[~", KV_STR, NameOfNumber<12, LocaleMonthName>).Foldable(),
        Builtin(Token::Now, kNoArgumentList, KV_DAT, Now),
        Builtin(Token::Second, "?", KV_ANYNUM, PartOfDate<Interval::Second>).Foldable(),
        Builtin(Token::Time, kNoArgumentList, KV_DAT, TimeNow).ClassicOnly(),
        Builtin(Token::Timer, kNoArgumentList, KV_SNG, Timer),
        Builtin(Token::TimeSerial, "%%%", KV_DAT, TimeSerial).Foldable(),
        Builtin(Token::TimeValue, "$", KV_DAT, KeepOfDate<DateTimeOfDay>).Foldable(),
        Builtin(Token::Weekday, "?", KV_ANYNUM, PartOfDate<Interval::Weekday>).Foldable(),
        Builtin(Token::WeekdayName, "%[~", KV_STR, NameOfNumber<7, LocaleDayName>).Foldable(),
        Builtin(Token::Year, "?", KV_ANYNUM, PartOfDate<Interval::Year>).Foldable(),
    };
    return kFamily;
}

} // namespace kvb
