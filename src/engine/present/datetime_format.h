#pragma once

#include "tables/datetime.h"

#include <string>
#include <string_view>

namespace vdx {

/// Writes a date-time by a pattern. Tokens, in either letter case:
/// - "d", "dd": day of month without / with a leading zero;
/// - "m", "mm": month number without / with a leading zero; right after an hour token
///   (with nothing or ":" between) they mean minutes instead;
/// - "mmm" (or longer): the month's short name from regional().shortMonthNames;
/// - "yy" (or "y"): the last two digits of the year; "yyy" or longer: the four-digit year;
/// - "h", "hh": hour 0 to 23; "n", "nn": minutes; "s", "ss": seconds, each without / with a
///   leading zero;
/// - "z": milliseconds without leading zeros; "zzz" (or longer): with zeros to three digits;
/// - "/": regional().dateSeparator; ":": regional().timeSeparator.
/// A run of one token letter is a single token whose length picks the form; a run longer than
/// the longest form above takes the longest form. Every other character is copied unchanged.
/// The time of day is rounded to the millisecond.
std::string formatDateTimeText(std::string_view pattern, DateTime t);

/// Appends what formatDateTimeText returns.
void appendDateTimeText(std::string& out, std::string_view pattern, DateTime t);

/// A duration in milliseconds as the status bar shows it: "nn:ss,zzz" (minutes within the hour).
inline std::string elapsedTimeText(double milliseconds) {
    return formatDateTimeText("nn:ss,zzz", milliseconds / 86400000.0);
}

} // namespace vdx
