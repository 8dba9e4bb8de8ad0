#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vdx {

/// A date-time counts days since 30 December 1899; the time of day is the fraction.
using DateTime = double;

struct CivilDate {
    int year = 1899;
    int month = 12;
    int day = 30;
};

struct CivilTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

/// Whole days since 30 December 1899 for a proleptic Gregorian date.
int64_t daysFromCivil(int year, int month, int day);
CivilDate civilFromDays(int64_t days);

DateTime encodeDate(int year, int month, int day);
DateTime encodeTime(int hour, int minute, int second, int millisecond = 0);
bool isValidDate(int year, int month, int day);
bool isLeapYear(int year);
int daysInYear(int year);
int daysInMonth(int year, int month);

/// The whole-day part of a date-time, cut toward zero.
inline int64_t wholeDays(DateTime t) {
    return static_cast<int64_t>(t);
}

/// Splits a date-time into its calendar date and its time of day, rounded to the millisecond.
void decodeDateTime(DateTime t, CivilDate& date, CivilTime& time);

/// Reads a date written year-month-day with "-" between the parts, as the logs write it
/// ("2004-01-05"). Spaces around the text are allowed; a two-digit year is taken within fifty
/// years of today's; two parts mean month and day of today's year.
std::optional<DateTime> parseLogDate(std::string_view text, DateTime today);

/// Reads a time written hours:minutes[:seconds[.milliseconds]] ("12:34:56").
std::optional<DateTime> parseLogTime(std::string_view text);

/// Today's local date as a whole-day value and the local clock as a date-time.
DateTime localToday();
DateTime localNow();

/// Where a session learns the date: the local clock, or a moment fixed once (for a test, or to
/// replay a run as of a given day).
class Clock {
public:
    /// The local clock.
    Clock() = default;
    static Clock fixedAt(DateTime now) { return Clock(now); }

    DateTime now() const { return m_fixed ? *m_fixed : localNow(); }
    DateTime today() const { return static_cast<DateTime>(wholeDays(now())); }

private:
    explicit Clock(DateTime now) : m_fixed(now) {}
    std::optional<DateTime> m_fixed;
};

} // namespace vdx
