/*
 * Renders a date-time through a pattern of token letters. The value is first split into a civil
 * date and time, then the pattern is scanned once: each run of one token letter becomes a padded
 * number or a month name, '/' and ':' become the regional separators, and every other character is
 * copied. A flag carried from one token to the next lets an "m" run mean minutes right after an
 * hour.
 */
#include "datetime_format.h"

#include "regional.h"

#include <charconv>

namespace vdx {

namespace {

// Appends a non-negative number with leading zeros up to minDigits.
void appendPadded(std::string& out, int value, int minDigits) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const int length = static_cast<int>(result.ptr - digits);
    // Zeros go before the digits: 7 with minDigits 2 gives "07", while 123 with 2 stays "123".
    if (length < minDigits) out.append(static_cast<std::size_t>(minDigits - length), '0');
    out.append(digits, result.ptr);
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool isTokenLetter(char lower) {
    switch (lower) {
    case 'd':
    case 'm':
    case 'y':
    case 'h':
    case 'n':
    case 's':
    case 'z':
        return true;
    default:
        return false;
    }
}

} // namespace

void appendDateTimeText(std::string& out, std::string_view pattern, DateTime t) {
    CivilDate date;
    CivilTime time;
    decodeDateTime(t, date, time);
    const RegionalFormat& format = regional();

    // "mm" means minutes after an hour token, even across a time separator ("hh:mm").
    bool afterHour = false;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        // Tokens match in either letter case, so the letter is compared lowered.
        const char lower = lowerAscii(c);
        if (!isTokenLetter(lower)) {
            if (c == '/') {
                out.append(format.dateSeparator);
            } else if (c == ':') {
                out.append(format.timeSeparator);
            } else {
                out.push_back(c);
            }
            // Only a ':' keeps an hour's effect alive, so "hh:mm" reads minutes while "hh mm"
            // reads the month.
            if (c != ':') afterHour = false;
            ++pos;
            continue;
        }

        const std::size_t start = pos;
        // The run is the whole stretch of one letter in any case mix: "dDd" is a single run of
        // three.
        while (pos < pattern.size() && lowerAscii(pattern[pos]) == lower)
            ++pos;
        const int count = static_cast<int>(pos - start);
        // Runs of two or more pad to two digits, so "dddd" still pads the day to two.
        const int minDigits = count >= 2 ? 2 : 1;
        switch (lower) {
        case 'd':
            appendPadded(out, date.day, minDigits);
            break;
        case 'm':
            if (count >= 3) {
                // A month outside 1 to 12 writes nothing instead of indexing past the name table.
                if (date.month >= 1 && date.month <= 12)
                    out.append(format.shortMonthNames[static_cast<std::size_t>(date.month - 1)]);
            } else {
                appendPadded(out, afterHour ? time.minute : date.month, minDigits);
            }
            break;
        case 'y':
            if (count >= 3) {
                // A negative year prints its sign before the padded magnitude: -44 gives "-0044".
                if (date.year < 0) out.push_back('-');
                appendPadded(out, date.year < 0 ? -date.year : date.year, 4);
            } else {
                // The remainder is made non-negative: year -5 gives 95 and 2024 gives 24.
                appendPadded(out, ((date.year % 100) + 100) % 100, 2);
            }
            break;
        case 'h':
            appendPadded(out, time.hour, minDigits);
            break;
        case 'n':
            appendPadded(out, time.minute, minDigits);
            break;
        case 's':
            appendPadded(out, time.second, minDigits);
            break;
        case 'z':
            // One or two 'z' pad to a single digit, so 7 ms prints "7"; three or more give "007".
            appendPadded(out, time.millisecond, count >= 3 ? 3 : 1);
            break;
        }
        // Set after every token, so a day or other token between an hour and "mm" makes it the
        // month again.
        afterHour = lower == 'h';
    }
}

std::string formatDateTimeText(std::string_view pattern, DateTime t) {
    std::string out;
    out.reserve(pattern.size() + 8);
    appendDateTimeText(out, pattern, t);
    return out;
}

} // namespace vdx
