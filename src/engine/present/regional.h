#pragma once

#include <array>
#include <string>
#include <string_view>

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

    bool operator==(const RegionalFormat&) const = default;
};

/// "Jan" to "Dec", which the application puts into the month-name table at start.
std::array<std::string, 12> englishShortMonthNames();

/// Russian regional settings: no-break space and comma, date separator ".", time separator ":",
/// English short month names.
RegionalFormat russianRegional();

/// What the programs show: the locale's group and decimal separators and English month names,
/// with dates written with "-" and times with ":" whatever the locale.
RegionalFormat programRegional(std::string groupSeparator, std::string decimalSeparator);

/// The locale whose conventions both programs follow, by name: the one the environment gives for
/// numbers (LC_ALL, else LC_NUMERIC, else LANG, the first that is set and not empty), or "ru_RU"
/// when that is none or the plain C or POSIX locale ("C", "C.UTF-8", "POSIX"): every text of the
/// programs is written for Russian settings.
std::string displayLocaleName(const char* lcAll, const char* lcNumeric, const char* lang);
/// The same from this process's environment.
std::string displayLocaleName();

/// programRegional() with the group and decimal separators of a locale (a name such as "ru_RU",
/// "en_US.UTF-8" or "de_DE@euro"), from Qt's locale data so that they are the same on every
/// machine whatever locales it has generated.
RegionalFormat regionalFor(std::string_view localeName);

/// What both programs do at start: the display conversions follow displayLocaleName(), and so does
/// Qt's default locale (the date pickers' month names). Qt's file chooser dates its files by the
/// system locale itself.
void useDisplayLocale();

/// The format every display conversion follows. It holds russianRegional() until a program puts
/// its own in force at start; nothing changes it after that, so any thread may read it.
const RegionalFormat& regional();

/// Puts a format in force for the whole process: called once by a program at start, before any
/// conversion, and by tests that try another format for their own length.
void setRegional(RegionalFormat format);

} // namespace vdx
