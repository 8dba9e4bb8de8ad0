/*
 * Tests how a view filter decides which rows of a traffic table it accepts, and how the table
 * follows it. The filter combines four criteria: a time-of-day window with an inside or outside
 * mode, a single day, one address on either the destination or the source side, and a switch that
 * hands the decision to a shared Rules object. The fixture appends rows to a RecordTable and turns
 * the filter's per-row verdicts into strings of 1s and 0s. Further tests cover the order of the
 * criteria in the filter's text description, what reset keeps, and installing and re-applying the
 * filter as the table's row filter.
 */
#include "report/rules.h"
#include "report/view_filter.h"
#include "support/address_helper.h"
#include "tables/address.h"
#include "tables/datetime.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

// 10-minute slider positions as the window's fractions of a day.
double slider(int position) {
    // A day has 144 ten-minute steps. For example, 48 gives 1/3 (08:00), 72 gives 0.5 (12:00) and
    // 108 gives 0.75 (18:00).
    return position / 144.0;
}

// Every time built by at() falls on this date unless another date is passed.
const DateTime kDay = encodeDate(2004, 3, 5);

DateTime at(int hour, int minute, int second, DateTime date = kDay) {
    return date + encodeTime(hour, minute, second);
}

// A traffic table with the fields the filter reads.
class ViewFilterTest : public ::testing::Test {
protected:
    ViewFilterTest() { log.open(); }

    RowId add(DateTime time, std::string_view dst, std::string_view src, int dstPort = 80, int srcPort = 1025,
              std::string_view proto = "TCP") {
        // The cells must follow the column order of logSchema(): time, destination address,
        // destination port, source address, source port, protocol, then two fixed integers.
        log.appendRow({Cell::real(time), Cell::integer(ip(dst)), Cell::integer(dstPort),
                       Cell::integer(ip(src)), Cell::integer(srcPort), Cell::text(proto), Cell::integer(100),
                       Cell::integer(200)});
        // This is the index of the row just appended, so the first add in a test returns 0 and the
        // next returns 1.
        return RowId(log.storedRows() - 1);
    }

    // Which of the given rows the filter accepts, as a string of 1 (accepted) and 0.
    std::string verdicts(const std::vector<RowId>& rows) const {
        std::string out;
        for (RowId r : rows)
            out += filter.accepts(log, r) ? '1' : '0';
        return out;
    }

    RecordTable log{logSchema()};
    // The rules are declared before the filter, so they are built before it and destroyed after
    // it. The filter keeps a pointer to them.
    Rules rules;
    ViewFilter filter{&rules};
};

// --- time-of-day window --------------------------------------------------------------------------

struct WindowCase {
    const char* name;
    WindowMode mode;
    const char* expected; // 07:59:59, 08:00:01, 17:59:59, 18:00:01
};

// This makes gtest print the case name instead of the struct's raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowBoundaries : public ViewFilterTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowBoundaries, StrictOnBothSidesInEitherMode) {
    // Each row lies one second before or after one edge of a window from 08:00 to 18:00.
    const std::vector<RowId> rows = {
        add(at(7, 59, 59), "10.0.0.1", "192.168.1.5"), add(at(8, 0, 1), "10.0.0.1", "192.168.1.5"),
        add(at(17, 59, 59), "10.0.0.1", "192.168.1.5"), add(at(18, 0, 1), "10.0.0.1", "192.168.1.5")};
    filter.setWindowBegin(slider(48));
    filter.setWindowEnd(slider(108));
    filter.setWindowMode(GetParam().mode);
    // The window is on because it no longer spans the whole day.
    EXPECT_TRUE(filter.isOn());
    EXPECT_EQ(verdicts(rows), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(EightToSix, WindowBoundaries,
                         ::testing::Values(WindowCase{"Inside", WindowMode::Inside, "0110"},
                                           WindowCase{"Outside", WindowMode::Outside, "1001"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewFilterTest, ARecordExactlyOnABoundaryIsOnTheBoundaryWhateverItsDate) {
    // A date added to 08:00:00 leaves the fraction a little above or below 1/3 depending on the
    // date; the window must still see the record exactly on its boundary.
    std::vector<RowId> rows;
    // Over 400 consecutive dates, the fraction of 08:00:00 lands both slightly above and slightly
    // below 1/3.
    for (int d = 0; d < 400; ++d)
        rows.push_back(add(encodeDate(2004, 1, 1) + d + encodeTime(8, 0, 0), "10.0.0.1", "10.0.0.2"));
    filter.setWindowBegin(slider(48));
    filter.setWindowEnd(slider(108));
    for (WindowMode mode : {WindowMode::Inside, WindowMode::Outside}) {
        filter.setWindowMode(mode);
        // With strict comparisons, a row exactly on the begin edge is neither after the begin nor
        // before it. Every row is therefore rejected in both modes.
        EXPECT_EQ(verdicts(rows), std::string(rows.size(), '0'))
            << "strict comparisons hide a record at 08:00:00";
    }
}

TEST_F(ViewFilterTest, WholeDayWindowMakesNoTimeTest) {
    // With no setter called, the window runs from 0 to 1, which counts as no time test.
    const std::vector<RowId> rows = {add(at(0, 0, 0), "10.0.0.1", "192.168.1.5"),
                                     add(at(23, 59, 59), "10.0.0.1", "192.168.1.5")};
    for (WindowMode mode : {WindowMode::Inside, WindowMode::Outside}) {
        filter.setWindowMode(mode);
        EXPECT_FALSE(filter.windowOn());
        EXPECT_FALSE(filter.isOn());
        EXPECT_EQ(verdicts(rows), "11");
    }
}

TEST_F(ViewFilterTest, MidnightFallsOutsideAWindowStartingAtMidnight) {
    const std::vector<RowId> rows = {add(at(0, 0, 0), "10.0.0.1", "192.168.1.5"),
                                     add(at(0, 0, 1), "10.0.0.1", "192.168.1.5")};
    // The window runs from 0 to 12:00 in the default mode. Midnight equals the begin, so the
    // strict test rejects it, while 00:00:01 is accepted: "01".
    filter.setWindowEnd(slider(72));
    EXPECT_TRUE(filter.isOn());
    EXPECT_EQ(verdicts(rows), "01");
}

TEST_F(ViewFilterTest, MovingEitherEndAwayFromTheWholeDayTurnsTheWindowOn) {
    // Moving either end away from 0 or 1 turns the window on. Putting both ends back at exactly 0
    // and 1 turns it off again.
    filter.setWindowBegin(slider(1));
    EXPECT_TRUE(filter.windowOn());
    filter.setWindowBegin(0);
    EXPECT_FALSE(filter.windowOn());
    filter.setWindowEnd(slider(143));
    EXPECT_TRUE(filter.windowOn());
    filter.setWindowEnd(1);
    EXPECT_FALSE(filter.windowOn());
}

// --- day ------------------------------------------------------------------------------------------

TEST_F(ViewFilterTest, DayFilterKeepsTheWholeChosenDayOnly) {
    // The four rows are the last second of the previous day, the first and last seconds of kDay,
    // and the next midnight. Only the middle two belong to kDay: "0110".
    const std::vector<RowId> rows = {add(at(23, 59, 59, kDay - 1), "10.0.0.1", "192.168.1.5"),
                                     add(at(0, 0, 0), "10.0.0.1", "192.168.1.5"),
                                     add(at(23, 59, 59), "10.0.0.1", "192.168.1.5"),
                                     add(at(0, 0, 0, kDay + 1), "10.0.0.1", "192.168.1.5")};
    // The day is passed as the whole-day value of kDay.
    filter.setDay(static_cast<int64_t>(kDay));
    EXPECT_TRUE(filter.isOn());
    EXPECT_EQ(verdicts(rows), "0110");
}

TEST_F(ViewFilterTest, DayAndWindowMustBothHold) {
    // The first row fails the day, the second passes both criteria, and the third (20:00) fails
    // the window: "010".
    const std::vector<RowId> rows = {add(at(12, 0, 0, kDay - 1), "10.0.0.1", "192.168.1.5"),
                                     add(at(12, 0, 0), "10.0.0.1", "192.168.1.5"),
                                     add(at(20, 0, 0), "10.0.0.1", "192.168.1.5")};
    filter.setDay(static_cast<int64_t>(kDay));
    filter.setWindowBegin(slider(48));
    filter.setWindowEnd(slider(108));
    EXPECT_EQ(verdicts(rows), "010");
}

// --- address ----------------------------------------------------------------------------------------

TEST_F(ViewFilterTest, DestinationSelectionComparesOnlyTheDestination) {
    const std::vector<RowId> rows = {add(at(9, 0, 0), "10.0.0.1", "192.168.1.5"),
                                     add(at(9, 0, 0), "192.168.1.5", "10.0.0.1"),
                                     add(at(9, 0, 0), "10.0.0.2", "192.168.1.5")};
    // The destination selection matches only the first row. Selecting the same address as a source
    // then matches only the second row, where that address is the source.
    filter.selectAddress(AddressSide::Destination, ip("10.0.0.1"));
    EXPECT_EQ(verdicts(rows), "100");
    filter.selectAddress(AddressSide::Source, ip("10.0.0.1"));
    EXPECT_EQ(verdicts(rows), "010");
}

TEST_F(ViewFilterTest, ANewSelectionReplacesTheOtherSide) {
    filter.selectAddress(AddressSide::Destination, ip("10.0.0.1"));
    filter.selectAddress(AddressSide::Source, ip("192.168.1.5"));
    EXPECT_EQ(filter.addressSide(), AddressSide::Source);
    // The description names only the last side selected.
    EXPECT_EQ(filter.describe(), (ViewFilterText{"IP ист.=192.168.1.5", true}));

    const std::vector<RowId> rows = {add(at(9, 0, 0), "10.0.0.1", "192.168.1.5"),
                                     add(at(9, 0, 0), "10.0.0.1", "192.168.1.6")};
    EXPECT_EQ(verdicts(rows), "10");
}

TEST_F(ViewFilterTest, ClearingTheAddressLeavesTheOtherCriteria) {
    const std::vector<RowId> rows = {add(at(9, 0, 0), "10.0.0.1", "192.168.1.5"),
                                     add(at(9, 0, 0), "10.0.0.2", "192.168.1.5"),
                                     add(at(9, 0, 0, kDay + 1), "10.0.0.1", "192.168.1.5")};
    // The day stays in force after the address is cleared, so the third row (next day) is still
    // rejected: "110".
    filter.setDay(static_cast<int64_t>(kDay));
    filter.selectAddress(AddressSide::Destination, ip("10.0.0.1"));
    EXPECT_EQ(verdicts(rows), "100");
    filter.clearAddress();
    EXPECT_FALSE(filter.addressOn());
    EXPECT_TRUE(filter.isOn());
    EXPECT_EQ(verdicts(rows), "110");
    // The day alone is described in day.month.two-digit-year form.
    EXPECT_EQ(filter.describe().text, "05.03.04");
}

// --- rules switch -------------------------------------------------------------------------------------

TEST_F(ViewFilterTest, RulesDecideOnlyWhileTheSwitchIsOn) {
    Settings s;
    s.rules.push_back({"IPDst 10.0.0.1 hide", "10.0.0.1", "2", "$0000FF", "1", "0"});
    rules.load(s);
    rules.setSwitches({.only = false, .mirror = false, .all = false});
    const std::vector<RowId> rows = {add(at(9, 0, 0), "10.0.0.1", "192.168.1.5"),
                                     add(at(9, 0, 0), "10.0.0.2", "192.168.1.5")};
    // Loaded rules have no effect while the filter's rule switch is off, so both rows pass.
    EXPECT_FALSE(filter.isOn());
    EXPECT_EQ(verdicts(rows), "11");
    filter.setRulesOn(true);
    EXPECT_TRUE(filter.isOn());
    // Once the switch is on, the rules reject the row sent to 10.0.0.1.
    EXPECT_EQ(verdicts(rows), "01");
}

// --- description ----------------------------------------------------------------------------------

struct DescribeCase {
    const char* name;
    bool day;
    bool window;
    int address; // 0 none, 1 destination, 2 source
    bool rules;
    const char* expected;
};

void PrintTo(const DescribeCase& c, std::ostream* os) {
    *os << c.name;
}

class Description : public ViewFilterTest, public ::testing::WithParamInterface<DescribeCase> {};

TEST_P(Description, NamesTheCriteriaInForceInFixedOrder) {
    const DescribeCase& c = GetParam();
    if (c.day) filter.setDay(static_cast<int64_t>(kDay));
    // Moving one end is enough to turn the window on.
    if (c.window) filter.setWindowBegin(slider(48));
    if (c.address == 1) filter.selectAddress(AddressSide::Destination, ip("10.0.0.1"));
    if (c.address == 2) filter.selectAddress(AddressSide::Source, ip("10.0.0.1"));
    // This is called in every case, so cases without rules set the switch to off explicitly.
    filter.setRulesOn(c.rules);

    const ViewFilterText d = filter.describe();
    EXPECT_EQ(d.text, c.expected);
    EXPECT_EQ(d.on, filter.isOn());
    // "нет" is the text when no criterion is in force, and only then is the description off.
    EXPECT_EQ(d.on, std::string(c.expected) != "нет");
}

// Criteria are joined with " && " in the fixed order: day, window, address, rules.
INSTANTIATE_TEST_SUITE_P(
    Criteria, Description,
    ::testing::Values(DescribeCase{"None", false, false, 0, false, "нет"},
                      DescribeCase{"Day", true, false, 0, false, "05.03.04"},
                      DescribeCase{"Window", false, true, 0, false, "[Время]"},
                      DescribeCase{"Destination", false, false, 1, false, "IP наз.=10.0.0.1"},
                      DescribeCase{"Source", false, false, 2, false, "IP ист.=10.0.0.1"},
                      DescribeCase{"Rules", false, false, 0, true, "[правила]"},
                      DescribeCase{"DayAndAddress", true, false, 1, false, "05.03.04 && IP наз.=10.0.0.1"},
                      DescribeCase{"WindowAndRules", false, true, 0, true, "[Время] && [правила]"},
                      DescribeCase{"All", true, true, 1, true,
                                   "05.03.04 && [Время] && IP наз.=10.0.0.1 && [правила]"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- reset and the table's row filter --------------------------------------------------------------

TEST_F(ViewFilterTest, ResetTurnsEveryCriterionOffButKeepsTheMode) {
    add(at(3, 0, 0), "10.0.0.1", "192.168.1.5");
    // Before the reset, every criterion is set away from its default.
    filter.selectAddress(AddressSide::Source, ip("10.0.0.9"));
    filter.setWindowBegin(slider(48));
    filter.setWindowEnd(slider(108));
    filter.setWindowMode(WindowMode::Outside);
    filter.setDay(static_cast<int64_t>(kDay) + 7);
    filter.setRulesOn(true);
    rules.setSwitches({.only = true, .mirror = true, .all = true}); // no ticked rule: rejects all

    // Reset returns the window to 0 and 1, the day to 0, and turns the address and rule switch
    // off. It leaves the window mode unchanged.
    filter.reset();
    EXPECT_FALSE(filter.isOn());
    EXPECT_FALSE(filter.addressOn());
    EXPECT_EQ(filter.windowBegin(), 0.0);
    EXPECT_EQ(filter.windowEnd(), 1.0);
    EXPECT_EQ(filter.day(), 0);
    EXPECT_FALSE(filter.rulesOn());
    EXPECT_EQ(filter.windowMode(), WindowMode::Outside);
    EXPECT_EQ(filter.describe(), (ViewFilterText{"нет", false}));
    EXPECT_TRUE(filter.accepts(log, 0));
}

TEST_F(ViewFilterTest, InstalledFilterNarrowsTheTableAndFollowsChanges) {
    add(at(9, 0, 0), "10.0.0.1", "192.168.1.5");
    add(at(9, 0, 0), "10.0.0.2", "192.168.1.5");
    add(at(20, 0, 0), "10.0.0.1", "192.168.1.6");
    // This sets a current row before the filter is installed.
    log.moveFirst();

    ViewFilterText d = installViewFilter(log, filter);
    // With no criteria in force, installing the filter leaves the table unfiltered, with all 3
    // rows.
    EXPECT_FALSE(log.rowFilterOn());
    EXPECT_EQ(log.countRows(), 3u);
    EXPECT_EQ(d.text, "нет");

    filter.selectAddress(AddressSide::Destination, ip("10.0.0.1"));
    // The filter must be applied again after each change before the table sees it. Here the
    // destination keeps rows 0 and 2.
    d = applyViewFilter(log, filter);
    EXPECT_TRUE(log.rowFilterOn());
    EXPECT_EQ(log.countRows(), 2u);
    EXPECT_EQ(d, (ViewFilterText{"IP наз.=10.0.0.1", true}));

    // The filter stays on while a further criterion narrows it; the current row follows.
    log.moveLast();
    // Ending the window at 12:00 drops row 2 (20:00). The current row was on row 2, so it moves to
    // row 0.
    filter.setWindowEnd(slider(72));
    applyViewFilter(log, filter);
    EXPECT_TRUE(log.rowFilterOn());
    EXPECT_EQ(log.countRows(), 1u);
    ASSERT_TRUE(log.hasCurrent());
    EXPECT_EQ(log.currentRow(), 0u);

    filter.reset();
    // After the reset, applying the filter turns the table's row filter off and shows all 3 rows
    // again.
    d = applyViewFilter(log, filter);
    EXPECT_FALSE(log.rowFilterOn());
    EXPECT_EQ(log.countRows(), 3u);
    EXPECT_FALSE(d.on);
}

} // namespace
} // namespace vdx::test
