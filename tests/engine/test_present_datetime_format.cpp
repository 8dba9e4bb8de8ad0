/*
 * Checks formatDateTimeText patterns under the Russian regional format. Letter runs pick a field
 * and a form, '/' and ':' become the regional date and time separators, and 'm' after an hour and
 * a time separator means minutes. It also covers values used as durations, millisecond rounding
 * that carries into the next day, and the Russian defaults themselves.
 */
#include "present/datetime_format.h"
#include "test_present_fixture.h"

#include <vector>

namespace vdx::test {
namespace {

using PresentDateTimeFormat = RussianRegionalTest;

struct DateTimeCase {
    const char* pattern;
    DateTime value;
    const char* expected;
};

// The pattern goes into the scoped trace, so a failure shows which row broke.
void expectTexts(const std::vector<DateTimeCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatDateTimeText(c.pattern, c.value), c.expected);
    }
}

// Date and time of day are added as one value, with the time as a fraction of a day and
// milliseconds optional.
DateTime at(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    return encodeDate(year, month, day) + encodeTime(hour, minute, second, ms);
}

TEST_F(PresentDateTimeFormat, WritesEachToken) {
    const DateTime record = at(2004, 1, 15, 14, 5, 9);
    const DateTime early = at(2004, 1, 5, 3, 4, 5, 7);
    expectTexts({
        {"hh:nn:ss  dd mmm yyyy", record, "14:05:09  15 Jan 2004"},
        {"dd mmm yy", early, "05 Jan 04"},
        {"d.m.yy h:n:s", early, "5.1.04 3:4:5"},
        {"dd.mm.yyyy hh:nn:ss.zzz", early, "05.01.2004 03:04:05.007"},
        {"z|zzz", early, "7|007"},
        {"HH:NN Dd.mM.YYYY", record, "14:05 15.01.2004"},
        {"dd/mm/yy", record, "15.01.04"},
        {"hh:nn:ss dd.mm", record, "14:05:09 15.01"},
        {"[dd] at -,", record, "[15] at -,"},
        {"yyyy-mm-dd", at(987, 3, 1, 0, 0, 0), "0987-03-01"},
    });
}

TEST_F(PresentDateTimeFormat, ReadsMonthTokensAfterAnHourAsMinutes) {
    const DateTime record = at(2004, 1, 15, 14, 5, 9);
    expectTexts({
        {"hh:mm", record, "14:05"},
        {"h:m:ss", record, "14:5:09"},
        {"hhmm", record, "1405"},
        {"mm hh:mm", record, "01 14:05"},
        // Only the time separator keeps the hour context; a month name is never minutes.
        {"hh mm", record, "14 01"},
        {"hh.mm", record, "14.01"},
        {"hh:mmm", record, "14:Jan"},
        {"hh:nn:mm", record, "14:05:01"},
    });
}

TEST_F(PresentDateTimeFormat, LongerRunsOfALetterPickTheLongestForm) {
    const DateTime record = at(2004, 1, 15, 4, 5, 9, 30);
    expectTexts({
        {"y", record, "04"},
        {"yyy", record, "2004"},
        {"yyyyy", record, "2004"},
        {"mmmm", record, "Jan"},
        {"ddd", record, "15"},
        {"hhh:nnn:sss", record, "04:05:09"},
        {"zz|zzzz", record, "30|030"},
    });
}

TEST_F(PresentDateTimeFormat, FormatsDurations) {
    expectTexts({
        {"nn:ss,zzz", 65.5 / 86400.0, "01:05,500"},
        // An hour or more shows only the minutes within the hour.
        {"nn:ss", 3725.0 / 86400.0, "02:05"},
        {"hh:nn:ss", 0.0, "00:00:00"},
    });
}

TEST_F(PresentDateTimeFormat, RoundsTheTimeOfDayIntoTheNextDay) {
    // 23:59:59.9996 rounds to midnight; date and time must come from the same rounding.
    const DateTime almostMidnight = encodeDate(2004, 2, 29) + 86399.9996 / 86400.0;
    EXPECT_EQ(formatDateTimeText("dd.mm.yyyy hh:nn:ss.zzz", almostMidnight), "01.03.2004 00:00:00.000");
}

TEST_F(PresentDateTimeFormat, UsesTheRegionalSeparatorsAndMonthNames) {
    const DateTime record = at(2004, 1, 15, 14, 5, 9);
    adjustRegional([](RegionalFormat& f) {
        f.dateSeparator = "-";
        f.timeSeparator = ":";
    });
    // The '/' in the pattern prints as the new "-" date separator.
    EXPECT_EQ(formatDateTimeText("dd/mm/yyyy hh:nn:ss", record), "15-01-2004 14:05:09");
    adjustRegional([](RegionalFormat& f) { f.timeSeparator = "."; });
    EXPECT_EQ(formatDateTimeText("hh:nn", record), "14.05");

    const auto english = englishShortMonthNames();
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(formatDateTimeText("mmm", encodeDate(2004, month, 1)), english[month - 1]);
    }
    // "mmm" reads its name from shortMonthNames, so changing index 0 changes only January.
    adjustRegional([](RegionalFormat& f) { f.shortMonthNames[0] = "янв"; });
    EXPECT_EQ(formatDateTimeText("dd mmm", record), "15 янв");
}

TEST(PresentRegional, AreRussianWithEnglishMonths) {
    const RegionalFormat format = russianRegional();
    // The group separator is the UTF-8 no-break space, two bytes long.
    EXPECT_EQ(format.groupSeparator, "\xC2\xA0");
    EXPECT_EQ(format.decimalSeparator, ",");
    EXPECT_EQ(format.dateSeparator, ".");
    EXPECT_EQ(format.timeSeparator, ":");
    const std::array<std::string, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    EXPECT_EQ(format.shortMonthNames, months);
}

} // namespace
} // namespace vdx::test
