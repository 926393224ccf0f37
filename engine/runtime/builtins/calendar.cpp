// Arithmetic on Automation dates in the proleptic Gregorian calendar.
#include "engine/runtime/builtins/calendar.h"

#include <algorithm>
#include <cmath>

namespace kvb {
namespace {

constexpr int kSecondsPerDay = 24 * 60 * 60;
constexpr int kDaysBeforeDayZero = 693593; // from 0001-01-01 to 1899-12-30
constexpr double kFarBeyondAnyDate = 1e9;  // keeps absurd days and months within integer arithmetic

constexpr int64_t FloorDivide(int64_t number, int divisor) { return number / divisor - (number % divisor < 0); }

int64_t TruncateBounded(double number)
{
    return static_cast<int64_t>(std::fmax(-kFarBeyondAnyDate, std::fmin(number, kFarBeyondAnyDate)));
}

constexpr int64_t FirstDayOfYear(int64_t year)
{
    const int64_t before = year - 1;
    return before * 365 + FloorDivide(before, 4) - FloorDivide(before, 100) + FloorDivide(before, 400) -
           kDaysBeforeDayZero;
}

constexpr int WeekdayOf(int64_t day) { return static_cast<int>(day + 6 - FloorDivide(day + 6, 7) * 7) + 1; }

double ToTimeline(DATE date) { return date >= 0 ? date : DateMidnight(date) + DateTimeOfDay(date); }

DATE FromTimeline(double time)
{
    if (time >= 0) return time;
    const double midnight = std::floor(time);
    const DATE date = midnight - (time - midnight);
    // A rounding error just short of the next midnight must not fall back a whole day.
    return date > midnight - 1 ? date : midnight + 1;
}

struct DayAndSecond {
    int64_t day;
    int second;
};

DayAndSecond RoundToSecond(DATE date)
{
    const double time = ToTimeline(date) + 0.5 / kSecondsPerDay;
    const double midnight = std::floor(time);
    const auto second = TruncateBounded((time - midnight) * kSecondsPerDay);
    return {TruncateBounded(midnight), static_cast<int>(std::clamp<int64_t>(second, 0, kSecondsPerDay - 1))};
}

DATE AddMonths(int64_t months, DATE date)
{
    const CalendarDay start = DatePartOf(date);
    const double midnight = DateFromParts(start.day, start.year, start.month + months, ExcessDays::Clamp);
    const bool roundedIntoNextDay = RoundToSecond(date).day > DateMidnight(date);
    return FromTimeline(midnight + (roundedIntoNextDay ? 0 : DateTimeOfDay(date)));
}

int64_t CountForward(Interval interval, DATE earlier, DATE later)
{
    const CalendarDay first = DatePartOf(earlier);
    const CalendarDay last = DatePartOf(later);
    const DayAndSecond start = RoundToSecond(earlier);
    const DayAndSecond end = RoundToSecond(later);
    const int64_t years = last.year - first.year;
    const int64_t days = end.day - start.day;
    const auto countUnitsOf = [&](int seconds) {
        return days * (kSecondsPerDay / seconds) + end.second / seconds - start.second / seconds;
    };

    switch (interval) {
    case Interval::Year: return years;
    case Interval::Quarter: return years * 4 + (last.month - first.month) / 3;
    case Interval::Month: return years * 12 + last.month - first.month;
    case Interval::DayOfYear:
    case Interval::Day: return days;
    case Interval::Weekday: return days / 7;
    case Interval::Week: return (days + first.weekday - 1) / 7;
    case Interval::Hour: return countUnitsOf(60 * 60);
    case Interval::Minute: return countUnitsOf(60);
    case Interval::Second: break;
    }
    return countUnitsOf(1);
}

} // namespace

int DaysInMonth(int64_t year, int month)
{
    static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

double DateFromParts(int day, int64_t year, int64_t month, ExcessDays excess)
{
    const int64_t extraYears = FloorDivide(month - 1, 12);
    const int monthOfYear = static_cast<int>(month - extraYears * 12);
    year += extraYears;
    if (excess == ExcessDays::Clamp) day = std::clamp(day, 1, DaysInMonth(year, monthOfYear));

    int64_t serial = FirstDayOfYear(year) + day - 1;
    for (int earlier = 1; earlier < monthOfYear; ++earlier) serial += DaysInMonth(year, earlier);
    return static_cast<double>(serial);
}

double TimeFromParts(double hours, double minutes, double seconds)
{
    return (hours * 3600 + minutes * 60 + seconds) / kSecondsPerDay;
}

double DateMidnight(DATE date) { return std::trunc(date) + 0.0; } // the sum turns -0 into 0

double DateTimeOfDay(DATE date) { return std::fabs(date - std::trunc(date)); }

CalendarDay DatePartOf(DATE date)
{
    const int64_t serial = RoundToSecond(date).day;
    int year = static_cast<int>(static_cast<double>(serial + kDaysBeforeDayZero) / 365.2425) + 1;
    while (serial < FirstDayOfYear(year)) --year;
    while (serial >= FirstDayOfYear(year + 1)) ++year;

    const int daysIntoYear = static_cast<int>(serial - FirstDayOfYear(year));
    int month = 1;
    int daysIntoMonth = daysIntoYear;
    while (daysIntoMonth >= DaysInMonth(year, month)) daysIntoMonth -= DaysInMonth(year, month++);

    const int week = (WeekdayOf(FirstDayOfYear(year)) - 1 + daysIntoYear) / 7 + 1;
    return {year, month, daysIntoMonth + 1, daysIntoYear + 1, WeekdayOf(serial), week};
}

ClockTime TimePartOf(DATE date)
{
    const int second = RoundToSecond(date).second;
    return {second / 3600, second / 60 % 60, second % 60};
}

int IntervalPartOf(Interval interval, DATE date)
{
    switch (interval) {
    case Interval::Year: return DatePartOf(date).year;
    case Interval::Quarter: return DatePartOf(date).Quarter();
    case Interval::Month: return DatePartOf(date).month;
    case Interval::DayOfYear: return DatePartOf(date).dayOfYear;
    case Interval::Day: return DatePartOf(date).day;
    case Interval::Weekday: return DatePartOf(date).weekday;
    case Interval::Week: return DatePartOf(date).weekOfYear;
    case Interval::Hour: return TimePartOf(date).hour;
    case Interval::Minute: return TimePartOf(date).minute;
    case Interval::Second: break;
    }
    return TimePartOf(date).second;
}

double AddInterval(Interval interval, double count, DATE date)
{
    const auto addDays = [date](double days) { return FromTimeline(ToTimeline(date) + days); };
    switch (interval) {
    case Interval::Year: return AddMonths(TruncateBounded(count) * 12, date);
    case Interval::Quarter: return AddMonths(TruncateBounded(count * 3), date);
    case Interval::Month: return AddMonths(TruncateBounded(count), date);
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: return addDays(count);
    case Interval::Week: return addDays(count * 7);
    case Interval::Hour: return addDays(TimeFromParts(count, 0, 0));
    case Interval::Minute: return addDays(TimeFromParts(0, count, 0));
    case Interval::Second: break;
    }
    return addDays(TimeFromParts(0, 0, count));
}

int64_t CountIntervals(Interval interval, DATE from, DATE to)
{
    return ToTimeline(from) > ToTimeline(to) ? -CountForward(interval, to, from) : CountForward(interval, from, to);
}

} // namespace kvb
