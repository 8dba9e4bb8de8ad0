#pragma once

#include <array>
#include <string>

namespace vdx {

/// The regional conventions that displayed numbers and dates follow. Each separator is one
/// character kept as UTF-8 text (the Russian group separator U+00A0 takes two bytes).
struct RegionalFormat {
    std::string groupSeparator;
    std::string decimalSeparator;
    /// Printed for "/" in a date-time pattern.
    std::string dateSeparator;
    /// Printed for ":" in a date-time pattern.
    std::string timeSeparator;
    /// Printed for "mmm"; index 0 is January.
    std::array<std::string, 12> shortMonthNames;
};

/// "Jan" to "Dec", which the application puts into the month-name table at start.
std::array<std::string, 12> englishShortMonthNames();

/// Russian regional settings: no-break space and comma, date separator ".", time separator ":",
/// English short month names.
RegionalFormat russianRegional();

/// What the programs show: the locale's group and decimal separators and English month names,
/// with dates written with "-" and times with ":" whatever the locale.
RegionalFormat programRegional(std::string groupSeparator, std::string decimalSeparator);

/// The format every display conversion follows. It holds russianRegional() until a program puts
/// its own in force at start; nothing changes it after that, so any thread may read it.
const RegionalFormat& regional();

/// Puts a format in force for the whole process: called once by a program at start, before any
/// conversion, and by tests that try another format for their own length.
void setRegional(RegionalFormat format);

} // namespace vdx
