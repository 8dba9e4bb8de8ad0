/*
 * Converts between Gregorian calendar dates and serial date-times, and reads the date and time
 * text the logs carry. A serial date-time counts days from 30 December 1899, with the time of day
 * as the fraction. The day arithmetic runs through days since 1970 shifted by kEpochOffset, so
 * daysFromCivil and civilFromDays invert each other for whole days. Both parsers share readNumber
 * and skipSpaces over a moving position and reject any text left over. parseLogDate takes today's
 * date-time to fill in a missing or two-digit year.
 */
#include "datetime.h"

#include <cmath>
#include <ctime>

namespace vdx {
namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t daysFromEpoch(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the previous year as
    // months 13 and 14. The leap day then falls at the end of the year, and doy needs no leap
    // correction.
    y -= m <= 2;
    // Floor division into 400-year eras of 146097 days each; the -399 makes negative years round
    // down rather than toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

constexpr int64_t kEpochOffset = 25569; // 1970-01-01 counted from 1899-12-30

// Reads at most maxDigits decimal digits from pos and advances pos past them. It returns false and
// leaves out unchanged when no digit is there; for "2004-01" with maxDigits 4 it yields 2004 and
// stops at the dash.
bool readNumber(std::string_view text, size_t& pos, int maxDigits, int& out) {
    size_t start = pos;
    int value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < size_t(maxDigits)) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == start) return false;
    out = value;
    return true;
}

void skipSpaces(std::string_view text, size_t& pos) {
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
}

} // namespace

int64_t daysFromCivil(int year, int month, int day) {
    return daysFromEpoch(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset;
}

CivilDate civilFromDays(int64_t days) {
    // Inverse of daysFromEpoch: first undo the 1899 offset, then shift so day zero is the start of
    // a March-based era.
    int64_t z = days - kEpochOffset + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Months 1 and 2 belong to the next civil year in the March-based count, hence y + (m <= 2).
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
int daysInYear(int year) {
    return isLeapYear(year) ? 366 : 365;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Out-of-range months report zero days, which makes isValidDate reject them.
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValidDate(int year, int month, int day) {
    // Years are limited to 1 through 9999.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

DateTime encodeDate(int year, int month, int day) {
    return static_cast<DateTime>(daysFromCivil(year, month, day));
}

DateTime encodeTime(int hour, int minute, int second, int millisecond) {
    // The result is a fraction of a day: 12:00 gives 43200000 / 86400000 = 0.5.
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
}

void decodeDateTime(DateTime t, CivilDate& date, CivilTime& time) {
    // Work in whole milliseconds so that 23:59:59.9996 does not print as 23:59:60.
    const double totalMs = std::round(std::fabs(t) * 86400000.0);
    int64_t days = static_cast<int64_t>(totalMs / 86400000.0);
    int64_t ms = static_cast<int64_t>(totalMs - static_cast<double>(days) * 86400000.0);
    // A total that rounds up to a full day carries into the next date.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    date = civilFromDays(t < 0 ? -days : days);
    time.hour = static_cast<int>(ms / 3600000);
    time.minute = static_cast<int>(ms / 60000 % 60);
    time.second = static_cast<int>(ms / 1000 % 60);
    time.millisecond = static_cast<int>(ms % 1000);
}

// Collects up to three dash-separated numbers of at most four digits each, recording how many
// digits each had, then allows only spaces after them. With two parts the year comes from today;
// with three, a first part of one or two digits is widened by the window below.
std::optional<DateTime> parseLogDate(std::string_view text, DateTime today) {
    size_t pos = 0;
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    skipSpaces(text, pos);
    while (count < 3) {
        const size_t start = pos;
        if (!readNumber(text, pos, 4, parts[count])) return std::nullopt;
        digits[count] = static_cast<int>(pos - start);
        ++count;
        if (pos < text.size() && text[pos] == '-') {
            ++pos;
            continue;
        }
        break;
    }
    skipSpaces(text, pos);
    // A single number, or trailing text such as "2004-01-05x", fails here.
    if (pos != text.size() || count < 2) return std::nullopt;

    int year, month, day;
    if (count == 3) {
        year = parts[0];
        month = parts[1];
        day = parts[2];
        if (digits[0] <= 2) {
            // A two-digit year lies within fifty years of today's.
            const int current = static_cast<int>(civilFromDays(wholeDays(today)).year);
            // With today in 2024 the window starts at 1974. "05" becomes 1905, falls below 1974
            // and moves to 2005, while "99" stays 1999.
            const int window = current - 50;
            year += window / 100 * 100;
            if (year < window) year += 100;
        }
    } else {
        year = static_cast<int>(civilFromDays(wholeDays(today)).year);
        month = parts[0];
        day = parts[1];
    }
    // An impossible date such as 2023-02-29 gives nullopt rather than rolling over.
    if (!isValidDate(year, month, day)) return std::nullopt;
    return encodeDate(year, month, day);
}

// Hours and minutes are required, seconds and milliseconds optional. Each part has at most two
// digits, milliseconds three.
std::optional<DateTime> parseLogTime(std::string_view text) {
    size_t pos = 0;
    int h = 0, m = 0, s = 0, ms = 0;
    skipSpaces(text, pos);
    if (!readNumber(text, pos, 2, h)) return std::nullopt;
    if (pos >= text.size() || text[pos] != ':') return std::nullopt;
    ++pos;
    if (!readNumber(text, pos, 2, m)) return std::nullopt;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!readNumber(text, pos, 2, s)) return std::nullopt;
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            if (!readNumber(text, pos, 3, ms)) return std::nullopt;
        }
    }
    skipSpaces(text, pos);
    // Ranges are checked only once all the text is consumed; hours above 23 and minutes or seconds
    // above 59 are rejected.
    if (pos != text.size() || h > 23 || m > 59 || s > 59) return std::nullopt;
    return encodeTime(h, m, s, ms);
}

DateTime localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form. tm_year counts from 1900 and tm_mon from zero,
    // hence the adjustments below.
    localtime_r(&now, &local);
    return encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           encodeTime(local.tm_hour, local.tm_min, local.tm_sec);
}

DateTime localToday() {
    // Cuts the local date-time to its whole day, dropping the clock time.
    return static_cast<DateTime>(wholeDays(localNow()));
}

} // namespace vdx
