/*
 * Checks that each period preset key, resolved against a chosen "today", gives the right first and
 * last day, comparing periods as dd.mm.yyyy text. Parameterized suites run the presets on 15 March
 * 2004 and a subset on 1 January 2005, and single tests cover leap days, quarter and half-year
 * starts, February length, the time of day and key lookup. Later tests cover month captions
 * agreeing with their period's year and the date pickers keeping the first day no later than the
 * last. They also cover the ten-minute time sliders in inside and outside mode, and the
 * ReportWindow snapshot taken from a slider window.
 */
#include "present/datetime_format.h"
#include "report/periods.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vdx::test {
namespace {

// encodeDate gives a whole-day value; other tests add encodeTime fractions of a day to it, as in
// the evening case below.
DateTime date(int y, int m, int d) {
    return encodeDate(y, m, d);
}

// Periods compare as text so that a failure shows the two dates.
std::string text(const Period& p) {
    return formatDateTimeText("dd.mm.yyyy", p.first) + "-" + formatDateTimeText("dd.mm.yyyy", p.last);
}

// An unknown key gives a readable "unknown preset" text rather than dereferencing an empty
// optional, so the EXPECT_EQ fails with a message instead of undefined behaviour.
std::string text(std::string_view key, DateTime today) {
    const std::optional<Period> p = presetPeriod(key, today);
    return p ? text(*p) : "unknown preset";
}

struct PresetCase {
    const char* key;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// in failure output, so only the key is shown rather than raw bytes.
void PrintTo(const PresetCase& c, std::ostream* os) {
    *os << c.key;
}

// --- every preset on chosen days ----------------------------------------------------------------

class PresetsOn15March2004 : public ::testing::TestWithParam<PresetCase> {};

// Each table entry runs as its own test, with today fixed at midnight of 15 March 2004.
TEST_P(PresetsOn15March2004, SetsThePeriod) {
    EXPECT_EQ(text(GetParam().key, date(2004, 3, 15)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    AllItems, PresetsOn15March2004,
    ::testing::Values(
        PresetCase{"today", "15.03.2004-15.03.2004"}, PresetCase{"yesterday", "14.03.2004-14.03.2004"},
        PresetCase{"day-before-yesterday", "13.03.2004-13.03.2004"},
        PresetCase{"last2", "14.03.2004-15.03.2004"}, PresetCase{"last3", "13.03.2004-15.03.2004"},
        PresetCase{"last7", "09.03.2004-15.03.2004"}, PresetCase{"last14", "02.03.2004-15.03.2004"},
        // 29 days back crosses 29 February.
        PresetCase{"last30", "15.02.2004-15.03.2004"}, PresetCase{"this-month", "01.03.2004-15.03.2004"},
        PresetCase{"this-quarter", "01.01.2004-15.03.2004"},
        PresetCase{"this-half-year", "01.01.2004-15.03.2004"},
        PresetCase{"this-year", "01.01.2004-15.03.2004"}, PresetCase{"month-01", "01.01.2004-31.01.2004"},
        PresetCase{"month-02", "01.02.2004-29.02.2004"},
        // The current month and the later ones are last year's.
        PresetCase{"month-03", "01.03.2003-31.03.2003"}, PresetCase{"month-04", "01.04.2003-30.04.2003"},
        PresetCase{"month-05", "01.05.2003-31.05.2003"}, PresetCase{"month-06", "01.06.2003-30.06.2003"},
        PresetCase{"month-07", "01.07.2003-31.07.2003"}, PresetCase{"month-08", "01.08.2003-31.08.2003"},
        PresetCase{"month-09", "01.09.2003-30.09.2003"}, PresetCase{"month-10", "01.10.2003-31.10.2003"},
        PresetCase{"month-11", "01.11.2003-30.11.2003"}, PresetCase{"month-12", "01.12.2003-31.12.2003"},
        PresetCase{"last-year", "01.01.2003-31.12.2003"}),
    [](const auto& info) {
        // GoogleTest parameter names may hold only letters, digits and underscores, so hyphens are
        // replaced: "day-before-yesterday" becomes day_before_yesterday.
        std::string name(info.param.key);
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

class PresetsOn1January2005 : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetsOn1January2005, SetsThePeriodAcrossTheYearBoundary) {
    // On 1 January every "this-*" preset shrinks to the single day. The last30 period starts 29
    // days earlier, on 3 December 2004.
    EXPECT_EQ(text(GetParam().key, date(2005, 1, 1)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(YearBoundary, PresetsOn1January2005,
                         ::testing::Values(PresetCase{"today", "01.01.2005-01.01.2005"},
                                           PresetCase{"yesterday", "31.12.2004-31.12.2004"},
                                           PresetCase{"day-before-yesterday", "30.12.2004-30.12.2004"},
                                           PresetCase{"last2", "31.12.2004-01.01.2005"},
                                           PresetCase{"last7", "26.12.2004-01.01.2005"},
                                           PresetCase{"last30", "03.12.2004-01.01.2005"},
                                           PresetCase{"this-month", "01.01.2005-01.01.2005"},
                                           PresetCase{"this-quarter", "01.01.2005-01.01.2005"},
                                           PresetCase{"this-half-year", "01.01.2005-01.01.2005"},
                                           PresetCase{"this-year", "01.01.2005-01.01.2005"},
                                           // January is the current month, so every month item means 2004.
                                           PresetCase{"month-01", "01.01.2004-31.01.2004"},
                                           PresetCase{"month-02", "01.02.2004-29.02.2004"},
                                           PresetCase{"month-12", "01.12.2004-31.12.2004"},
                                           PresetCase{"last-year", "01.01.2004-31.12.2004"}),
                         [](const auto& info) {
                             // Same hyphen-to-underscore renaming as the first suite, for the same
                             // naming rule.
                             std::string name(info.param.key);
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(PeriodPresets, DaysBackCross29February) {
    // 2004 is a leap year, so one day before 1 March is 29 February and two days before is 28
    // February.
    EXPECT_EQ(text("yesterday", date(2004, 3, 1)), "29.02.2004-29.02.2004");
    EXPECT_EQ(text("day-before-yesterday", date(2004, 3, 1)), "28.02.2004-28.02.2004");
    // 2005 has a 28-day February, so last3 on 1 March spans 27 February, 28 February and 1 March.
    EXPECT_EQ(text("last3", date(2005, 3, 1)), "27.02.2005-01.03.2005");
}

TEST(PeriodPresets, QuarterAndHalfYearStartInEveryMonth) {
    // Quarter start months follow 3*((m-1)/3)+1 and half-year starts are 1 or 7, one entry per
    // month of today.
    const int quarterStart[12] = {1, 1, 1, 4, 4, 4, 7, 7, 7, 10, 10, 10};
    const int halfStart[12] = {1, 1, 1, 1, 1, 1, 7, 7, 7, 7, 7, 7};
    for (int m = 1; m <= 12; ++m) {
        // Day 28 exists in every month, February included, so the loop can use one day number for
        // all twelve months.
        const DateTime today = date(2005, m, 28);
        // The expected period runs from the first of the starting month to today itself. The << m
        // adds the month to any failure message.
        EXPECT_EQ(text("this-quarter", today), text(Period{date(2005, quarterStart[m - 1], 1), today})) << m;
        EXPECT_EQ(text("this-half-year", today), text(Period{date(2005, halfStart[m - 1], 1), today})) << m;
    }
}

TEST(PeriodPresets, LastDayOfTheYear) {
    const DateTime today = date(2004, 12, 31);
    // 31 December lies in the fourth quarter and second half, so the periods start on 1 October
    // and 1 July and end on today.
    EXPECT_EQ(text("this-quarter", today), "01.10.2004-31.12.2004");
    EXPECT_EQ(text("this-half-year", today), "01.07.2004-31.12.2004");
    // November is before the current month, so it keeps this year. December is the current month,
    // so month-12 falls back to 2003.
    EXPECT_EQ(text("month-11", today), "01.11.2004-30.11.2004");
    EXPECT_EQ(text("month-12", today), "01.12.2003-31.12.2003");
}

TEST(PeriodPresets, FebruaryOfTheChosenYearHasItsOwnLength) {
    EXPECT_EQ(text("month-02", date(2005, 3, 10)), "01.02.2005-28.02.2005");
    // Gregorian leap rules: 2000 is divisible by 400 and has 29 days in February; 2100 is a
    // century not divisible by 400 and has 28.
    EXPECT_EQ(text("month-02", date(2000, 3, 10)), "01.02.2000-29.02.2000");
    EXPECT_EQ(text("month-02", date(2100, 3, 10)), "01.02.2100-28.02.2100");
    // In February itself the item means last February.
    EXPECT_EQ(text("month-02", date(2005, 2, 28)), "01.02.2004-29.02.2004");
}

TEST(PeriodPresets, TheTimeOfTodayIsIgnored) {
    // 18:30 is added as a fraction of a day. Every preset must give the same dates as at midnight,
    // so presets depend only on the date part.
    const DateTime evening = date(2004, 3, 15) + encodeTime(18, 30, 0);
    for (const PeriodPreset& p : periodPresets())
        EXPECT_EQ(text(presetPeriod(p, evening)), text(presetPeriod(p, date(2004, 3, 15)))) << p.key;
}

TEST(PeriodPresets, KeysAreUniqueAndFound) {
    std::set<std::string_view> keys;
    for (const PeriodPreset& p : periodPresets()) {
        // std::set::insert returns false in .second for a key already present, which flags a
        // duplicate.
        EXPECT_TRUE(keys.insert(p.key).second) << p.key;
        // Lookup must return the address of the very entry in periodPresets(), not an equal copy.
        EXPECT_EQ(findPeriodPreset(p.key), &p);
    }
    // 25 is 8 day-count presets plus 4 "this-*" presets, 12 month items and last-year.
    EXPECT_EQ(periodPresets().size(), 25u);
    // Lookup is case-sensitive: "Today" does not match "today".
    EXPECT_EQ(findPeriodPreset("Today"), nullptr);
    EXPECT_FALSE(presetPeriod("month-13", date(2004, 3, 15)).has_value());
    // ASSERT stops the test here so the next line never dereferences a null pointer.
    ASSERT_NE(findPeriodPreset(kInitialPresetKey), nullptr);
    EXPECT_EQ(findPeriodPreset(kInitialPresetKey)->caption, "Сегодня");
}

// --- month captions ----------------------------------------------------------------------------

TEST(MonthCaptions, CarryTheYearTheItemUses) {
    // Each caption carries a leading '&' marking the accelerator letter, and the year follows the
    // month-item rule. On 15 March 2004, January and February are in 2004 and March through
    // December are in 2003.
    const auto captions = monthItemCaptions(date(2004, 3, 15));
    EXPECT_EQ(captions[0], "&Январь 2004");
    EXPECT_EQ(captions[1], "&Февраль 2004");
    EXPECT_EQ(captions[2], "&Март 2003");
    // The accelerator is not always on the first letter: for May it sits before the last one.
    EXPECT_EQ(captions[4], "Ма&й 2003");
    EXPECT_EQ(captions[11], "&Декабрь 2003");
    EXPECT_EQ(withoutAccelerator(captions[4]), "Май 2003");
    // A doubled ampersand is an escaped literal and becomes a single '&' when accelerators are
    // stripped.
    EXPECT_EQ(withoutAccelerator("A&&B"), "A&B");
}

TEST(MonthCaptions, AgreeWithThePeriodOfTheirItem) {
    // The three days are the first day of the year, a mid-year day and the last day, so every
    // month falls both before and after today at least once.
    for (const DateTime today : {date(2004, 1, 1), date(2004, 6, 30), date(2004, 12, 31)}) {
        for (int m = 1; m <= 12; ++m) {
            const Period p = monthPeriod(m, today);
            const std::string year = formatDateTimeText("yyyy", p.first);
            const std::string caption = monthItemCaption(m, today);
            // The last four characters of the caption must be the year of the period's first day;
            // this relies on four-digit years.
            EXPECT_EQ(caption.substr(caption.size() - 4), year) << caption;
        }
    }
}

// --- date pickers ------------------------------------------------------------------------------

TEST(DatePickers, AFirstDayAfterTheLastMovesTheLastDay) {
    // The pair is {first, last}. A first day of 20 March after a last day of 15 March pulls the
    // last day up to 20 March; an earlier first day leaves both days as picked.
    EXPECT_EQ(text(afterFirstDayPicked({date(2004, 3, 20), date(2004, 3, 15)})), "20.03.2004-20.03.2004");
    EXPECT_EQ(text(afterFirstDayPicked({date(2004, 3, 10), date(2004, 3, 15)})), "10.03.2004-15.03.2004");
}

TEST(DatePickers, ALastDayBeforeTheFirstMovesTheFirstDay) {
    // A last day of 1 March before the first day of 15 March pulls the first day down to it. Equal
    // days stay unchanged.
    EXPECT_EQ(text(afterLastDayPicked({date(2004, 3, 15), date(2004, 3, 1)})), "01.03.2004-01.03.2004");
    EXPECT_EQ(text(afterLastDayPicked({date(2004, 3, 15), date(2004, 3, 15)})), "15.03.2004-15.03.2004");
}

// --- sliders -----------------------------------------------------------------------------------

TEST(SliderTimes, LabelTexts) {
    // Slider positions are ten-minute steps from 0 to 144. For example, 51 steps is 510 minutes,
    // which is 08:30.
    EXPECT_EQ(sliderTimeText(0), "00:00");
    EXPECT_EQ(sliderTimeText(1), "00:10");
    EXPECT_EQ(sliderTimeText(5), "00:50");
    EXPECT_EQ(sliderTimeText(6), "01:00");
    EXPECT_EQ(sliderTimeText(51), "08:30");
    EXPECT_EQ(sliderTimeText(143), "23:50");
    // The top position prints as 24:00, not 00:00, so the end of the day reads differently from
    // its start.
    EXPECT_EQ(sliderTimeText(144), "24:00");
}

TEST(SliderTimes, FractionsOfTheDay) {
    // sliderTime is the position divided by 144 as a fraction of a day: 36/144 = 0.25 and 144/144
    // = 1.
    EXPECT_EQ(sliderTime(0), 0.0);
    EXPECT_EQ(sliderTime(36), 0.25);
    EXPECT_EQ(sliderTime(144), 1.0);
    // DOUBLE_EQ allows for the last-bit differences between 51/144 and encodeTime's own
    // arithmetic.
    EXPECT_DOUBLE_EQ(sliderTime(51), encodeTime(8, 30, 0));
}

TEST(TimeWindowSliders, StartAsTheWholeDayInsideMode) {
    // A new slider pair covers the whole day in Inside mode, from position 0 to 144.
    const TimeWindowSliders s;
    EXPECT_EQ(s.window(), (TimeWindow{0, 1, WindowMode::Inside}));
    EXPECT_EQ(s.beginText(), "00:00");
    EXPECT_EQ(s.endText(), "24:00");
    EXPECT_EQ(s.beginWord(), "с");
    EXPECT_EQ(s.endWord(), "до");
}

TEST(TimeWindowSliders, TheBeginStopsOneStepBelowTheEnd) {
    TimeWindowSliders s;
    // moveBegin returns the position it actually took. With the end at 144, asking for 144 clamps
    // to 143.
    EXPECT_EQ(s.moveBegin(144), 143);
    EXPECT_EQ(s.beginText(), "23:50");
    s.moveBegin(0);
    s.moveEnd(60);
    // With the end at 60, any begin of 60 or more becomes 59; a lower request such as 58 is taken
    // as given.
    EXPECT_EQ(s.moveBegin(60), 59);
    EXPECT_EQ(s.moveBegin(100), 59);
    EXPECT_EQ(s.moveBegin(58), 58);
    // The window stores the begin as a fraction of the day, here 58/144.
    EXPECT_DOUBLE_EQ(s.window().begin, 58 / 144.0);
}

TEST(TimeWindowSliders, TheEndStopsOneStepAboveTheBegin) {
    TimeWindowSliders s;
    s.moveBegin(30);
    // With the begin at 30, moveEnd clamps up to 31. Position 31 is 310 minutes, which prints as
    // 05:10.
    EXPECT_EQ(s.moveEnd(30), 31);
    EXPECT_EQ(s.moveEnd(0), 31);
    EXPECT_EQ(s.endText(), "05:10");
    s.moveBegin(0);
    EXPECT_EQ(s.moveEnd(0), 1);
    // The end is also capped at 144, so 200 lands on the last step and the window end becomes
    // exactly 1.0.
    EXPECT_EQ(s.moveEnd(200), 144);
    EXPECT_EQ(s.window().end, 1.0);
}

TEST(TimeWindowSliders, HighlightFollowsTheMode) {
    TimeWindowSliders s;
    s.moveBegin(48);
    s.moveEnd(108);
    // In Inside mode both sliders highlight the same kept range, from begin 48 to end 108.
    EXPECT_EQ(s.beginHighlight(), (SliderRange{48, 108}));
    EXPECT_EQ(s.endHighlight(), (SliderRange{48, 108}));
    s.toggleMode();
    EXPECT_EQ(s.mode(), WindowMode::Outside);
    // In Outside mode each slider highlights its excluded side: 0 to begin for the begin slider
    // and end to 144 for the end slider.
    EXPECT_EQ(s.beginHighlight(), (SliderRange{0, 48}));
    EXPECT_EQ(s.endHighlight(), (SliderRange{108, 144}));
    EXPECT_EQ(s.beginWord(), "до");
    EXPECT_EQ(s.endWord(), "после");
}

TEST(TimeWindowSliders, OutsideAndBackGivesInsideWordsAgain) {
    TimeWindowSliders s;
    s.toggleMode();
    // Two toggles return to Inside, and both the slider words and the report words must follow
    // that mode.
    s.toggleMode();
    EXPECT_EQ(s.beginWord(), "с");
    EXPECT_EQ(s.endWord(), "до");
    const ReportWindow r = captureWindowForReport(s.window());
    // The report snapshot uses its own English words, apart from the slider labels.
    EXPECT_EQ(r.firstWord, "with");
    EXPECT_EQ(r.secondWord, "before");
}

TEST(TimeWindowSliders, ResetKeepsTheMode) {
    TimeWindowSliders s;
    s.moveEnd(100);
    s.moveBegin(20);
    s.toggleMode();
    // reset moves both positions back to 0 and 144 but leaves the Outside mode that was set.
    s.reset();
    EXPECT_EQ(s.window(), (TimeWindow{0, 1, WindowMode::Outside}));
    EXPECT_EQ(s.beginText(), "00:00");
    EXPECT_EQ(s.endText(), "24:00");
}

// --- report snapshot -----------------------------------------------------------------------------

TEST(ReportWindow, BeforeTheFirstCaptureHasNoWords) {
    const ReportWindow r;
    // A default ReportWindow covers the whole day and has empty words until a window is captured.
    EXPECT_EQ(r.begin, 0.0);
    EXPECT_EQ(r.end, 1.0);
    EXPECT_TRUE(r.firstWord.empty());
    EXPECT_TRUE(r.secondWord.empty());
}

TEST(ReportWindow, OutsideWindowIsBeforeAndAfter) {
    TimeWindowSliders s;
    s.moveBegin(48);
    s.moveEnd(108);
    s.toggleMode();
    const ReportWindow r = captureWindowForReport(s.window());
    // Positions 48 and 108 become 1/3 and 0.75 of a day, which format as 08:00 and 18:00.
    EXPECT_EQ(r, (ReportWindow{48 / 144.0, 108 / 144.0, "before", "after"}));
    EXPECT_EQ(formatDateTimeText("hh:nn", r.begin), "08:00");
    EXPECT_EQ(formatDateTimeText("hh:nn", r.end), "18:00");
}

} // namespace
} // namespace vdx::test
