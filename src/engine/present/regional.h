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

/// The process-wide format used by every display conversion. The application fills it from the
/// user's locale at start; until then it holds russianRegional(). Only the user-interface thread
/// may touch it.
RegionalFormat& regional();

} // namespace vdx
