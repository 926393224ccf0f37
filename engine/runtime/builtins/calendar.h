// Arithmetic on Automation dates in the proleptic Gregorian calendar.
//
// A DATE counts days from 1899-12-30. Before that day its fraction still runs forward from midnight, so -1.25 is
// 1899-12-29 06:00 and DATEs cannot be added or compared as they are: the "timeline" is the same scale without that
// fold.
#pragma once

#include "base/platform.h"

namespace kvb {

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

struct CalendarDay {
    int year;
    int month;      ///< 1 to 12
    int day;        ///< 1 to 31
    int dayOfYear;  ///< 1 to 366
    int weekday;    ///< 1 is Sunday
    int weekOfYear; ///< week 1 contains January 1

    int Quarter() const { return (month + 2) / 3; }
};

struct ClockTime {
    int hour;
    int minute;
    int second;
};

/// What `DateFromParts` does with a day that its month does not have.
enum class ExcessDays { RollOver, Clamp };

constexpr bool IsLeapYear(int64_t year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }
int DaysInMonth(int64_t year, int month);

/// A month outside 1 to 12 moves the year. The result is not checked against the range of dates.
double DateFromParts(int day, int64_t year, int64_t month, ExcessDays excess);
double TimeFromParts(double hours, double minutes, double seconds);

/// The midnight that begins the date, and the fraction of a day since then.
double DateMidnight(DATE date);
double DateTimeOfDay(DATE date);

/// Both round to the nearest second first, so the last half second of a day belongs to the next one.
CalendarDay DatePartOf(DATE date);
ClockTime TimePartOf(DATE date);
int IntervalPartOf(Interval interval, DATE date);

/// The result is not checked against the range of dates.
double AddInterval(Interval interval, double count, DATE date);
/// How many boundaries of the interval lie between two dates; negative when `to` is the earlier one.
int64_t CountIntervals(Interval interval, DATE from, DATE to);

} // namespace kvb
