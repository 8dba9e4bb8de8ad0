/*
 * Tests the cost reckoning of traffic records: time-of-day price lookup in CostModel, per-bucket
 * and total cost in CostPass for the chosen traffic direction, building a model from the
 * filter-set and price tables, the check that price periods cover the whole day, parsing of typed
 * times, prices and the byte-unit setting, and the cost, price and currency texts under Russian
 * regional settings. A CostModel is built from periods and a traf code, a CostPass is fed records
 * with addRecord, each bucket is ended with closeBucket, and total is read last. The helpers hm
 * and on15March build DateTime values, and referencePrice restates the lookup rule so priceAt can
 * be compared against it second by second.
 */
#include "test_present_fixture.h"

#include "present/datetime_format.h"
#include "report/cost.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

// Bytes in a binary megabyte; used as the byte unit, so a pass total (price times bytes) divided
// by it gives money per megabyte.
constexpr int64_t kMb = 1048576;

// A bare time of day with no date part; the typed-time tests expect such values to stay below 1.0.
DateTime hm(int h, int m, int s = 0) {
    return encodeTime(h, m, s);
}
// Adds a fixed date to the time, so priceAt must use only the time of day and ignore the date
// part.
DateTime on15March(int h, int m, int s = 0) {
    return encodeDate(2004, 3, 15) + encodeTime(h, m, s);
}

// 00:00-08:00 at 1.00 and 08:00-00:00 at 2.00.
const std::vector<PricePeriod> kDayAndNight = {{hm(0, 0), hm(8, 0), 1.0}, {hm(8, 0), hm(0, 0), 2.0}};

// The price lookup read literally: from the last period to the first, the first whose begin is
// not later than t.
double referencePrice(const std::vector<PricePeriod>& periods, double t) {
    // Walking backwards means that of two rows with the same begin, the later row answers, and a
    // time before every begin falls through to 0. Example with kDayAndNight at 09:00: the 08:00
    // row is met first and 08:00 <= 09:00, so the result is 2.0.
    for (auto it = periods.rbegin(); it != periods.rend(); ++it)
        if (it->begin <= t) return it->price;
    return 0;
}

// One pass over records as the chart builder makes it: every record in one bucket.
double passTotal(const CostModel& model,
                 const std::vector<std::pair<DateTime, std::pair<int64_t, int64_t>>>& records) {
    CostPass pass(model);
    for (const auto& [time, bytes] : records)
        pass.addRecord(time, bytes.first, bytes.second);
    // Closing the bucket adds its cost to the pass total, so the total is read only after this
    // call.
    pass.closeBucket();
    return pass.total();
}

// --- price lookup ----------------------------------------------------------------------------------

TEST(PriceAt, PeriodBoundariesBelongToThePeriodThatBegins) {
    // A boundary time takes the price of the period that begins there: 08:00 is already 2.0, while
    // 07:59:59 is still 1.0.
    const CostModel model(kDayAndNight, traf::kReceived);
    EXPECT_EQ(model.priceAt(hm(0, 0)), 1.0);
    EXPECT_EQ(model.priceAt(hm(7, 59, 59)), 1.0);
    EXPECT_EQ(model.priceAt(hm(8, 0)), 2.0);
    EXPECT_EQ(model.priceAt(hm(23, 59, 59)), 2.0);
}

TEST(PriceAt, UsesTheTimeOfDayOfAFullDateTime) {
    // A new price every hour. Adding a date leaves many of these times a little short of the
    // hour in binary; they still belong to the period beginning on the hour.
    std::vector<PricePeriod> hourly;
    for (int h = 0; h < 24; ++h)
        hourly.push_back({hm(h, 0), hm((h + 1) % 24, 0), h + 1.0});
    const CostModel model(hourly, traf::kReceived);
    // The 366 days cover all of 2004, a leap year, so every date of that year is checked at every
    // hour.
    for (int day = 0; day < 366; ++day) {
        for (int h = 0; h < 24; ++h) {
            const DateTime t = encodeDate(2004, 1, 1) + day + hm(h, 0);
            ASSERT_EQ(model.priceAt(t), h + 1.0) << formatDateTimeText("dd.mm.yyyy hh:nn:ss", t);
            if (h > 0) {
                // One second before the hour still belongs to the previous hour's period, whose
                // price is h.
                ASSERT_EQ(model.priceAt(t - hm(0, 0, 1)), double(h));
            }
        }
    }
}

TEST(PriceAt, TheEndOfAPeriodIsNotConsulted) {
    // The second period claims to end at noon; it lasts until midnight all the same.
    const std::vector<PricePeriod> periods = {{hm(0, 0), hm(8, 0), 1.0}, {hm(8, 0), hm(12, 0), 2.0}};
    // Only begins are consulted, so the 08:00 row answers for every later time of day.
    EXPECT_EQ(CostModel(periods, traf::kReceived).priceAt(hm(23, 59, 59)), 2.0);
}

TEST(PriceAt, BeforeTheFirstPeriodThereIsNoPrice) {
    const std::vector<PricePeriod> periods = {{hm(1, 0), hm(0, 0), 3.0}};
    const CostModel model(periods, traf::kReceived);
    // hasPrices only says that periods exist; times before the first begin still price at 0, as
    // referencePrice does.
    EXPECT_TRUE(model.hasPrices());
    EXPECT_EQ(model.priceAt(hm(0, 30)), 0.0);
    EXPECT_EQ(model.priceAt(hm(1, 0)), 3.0);
}

TEST(PriceAt, OfEqualBeginsTheLaterRowAnswers) {
    const std::vector<PricePeriod> periods = {
        {hm(0, 0), hm(8, 0), 1.0}, {hm(8, 0), hm(0, 0), 2.0}, {hm(8, 0), hm(0, 0), 3.0}};
    const CostModel model(periods, traf::kReceived);
    // Two rows begin at 08:00, and the later one (3.0) wins, as the backward walk in
    // referencePrice gives.
    EXPECT_EQ(model.priceAt(hm(8, 0)), 3.0);
    EXPECT_EQ(model.priceAt(hm(7, 0)), 1.0);
}

TEST(PriceAt, AgreesWithTheLiteralRuleAtEverySecond) {
    // Begins off the ten-minute grid (imported lists) and a repeated begin.
    const std::vector<PricePeriod> periods = {
        {hm(0, 30), 0, 0.5}, {hm(6, 0), 0, 1.25}, {hm(8, 5, 30), 0, 2.0},  {hm(8, 5, 31), 0, 2.5},
        {hm(12, 0), 0, 3.0}, {hm(12, 0), 0, 3.5}, {hm(23, 59, 59), 0, 4.0}};
    const CostModel model(periods, traf::kReceived);
    // s runs over the 86400 seconds of a day. Example: s = 29131 gives 8 h, 331 s left, so
    // 08:05:31, which must price 2.5. The ends are left at 0 because the lookup never reads them.
    for (int s = 0; s < 86400; ++s) {
        const DateTime t = hm(s / 3600, s / 60 % 60, s % 60);
        ASSERT_EQ(model.priceAt(t), referencePrice(periods, t)) << formatDateTimeText("hh:nn:ss", t);
    }
}

// --- cost of a pass ------------------------------------------------------------------------------

struct TrafCase {
    const char* what;
    // Selects which bytes are priced; the cases also use 3 and -1, and the tests expect these to
    // price nothing.
    int traf;
    int64_t received;
    int64_t sent;
    double expectedMegabytePrice; ///< total / byte unit
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const TrafCase& c, std::ostream* os) {
    *os << c.what;
}

class CostByTraf : public ::testing::TestWithParam<TrafCase> {};

// A record at 07:30 (price 1) and one at 09:15 (price 2) with the same bytes.
TEST_P(CostByTraf, PricesTheChosenBytes) {
    // Worked numbers for kDayAndNight: "received" is kMb at 1.0 plus kMb at 2.0, so 3.0 per
    // megabyte; "sent" is 2 MB at 1.0 plus 2 MB at 2.0, so 6.0; "both" prices received plus sent,
    // 1.5 MB times 3.0, so 4.5.
    const TrafCase& c = GetParam();
    const CostModel model(kDayAndNight, c.traf);
    const double total = passTotal(
        model, {{on15March(7, 30), {c.received, c.sent}}, {on15March(9, 15), {c.received, c.sent}}});
    EXPECT_DOUBLE_EQ(total / kMb, c.expectedMegabytePrice);
}

// The last lambda names each instance after its what field, which is why those names use
// underscores and no spaces.
INSTANTIATE_TEST_SUITE_P(Traf, CostByTraf,
                         ::testing::Values(TrafCase{"received", traf::kReceived, kMb, 0, 3.0},
                                           TrafCase{"sent_without_sent_bytes", traf::kSent, kMb, 0, 0.0},
                                           TrafCase{"sent", traf::kSent, 0, 2 * kMb, 6.0},
                                           TrafCase{"both", traf::kBoth, kMb, kMb / 2, 4.5},
                                           TrafCase{"unknown_prices_nothing", 3, kMb, kMb, 0.0},
                                           TrafCase{"negative_prices_nothing", -1, kMb, kMb, 0.0}),
                         [](const auto& info) { return std::string(info.param.what); });

// closeBucket returns the cost of the bucket just ended and leaves bucketCost at 0, so an empty
// bucket closes at 0. The 5 sent bytes are ignored because only received bytes are priced here.
// The total is the sum of the closed buckets, 2 + 2 megabytes at price 1 and 2.
TEST(CostPass, BucketsKeepTheirOwnCostAndFeedTheTotal) {
    const CostModel model(kDayAndNight, traf::kReceived);
    CostPass pass(model);
    pass.addRecord(on15March(7, 30), kMb, 0);
    pass.addRecord(on15March(7, 35), kMb, 0);
    EXPECT_DOUBLE_EQ(pass.closeBucket(), 2.0 * kMb);
    EXPECT_EQ(pass.bucketCost(), 0.0);
    EXPECT_EQ(pass.closeBucket(), 0.0); // a bucket without records
    pass.addRecord(on15March(9, 0), kMb, 5);
    EXPECT_DOUBLE_EQ(pass.closeBucket(), 2.0 * kMb);
    EXPECT_DOUBLE_EQ(pass.total(), 4.0 * kMb);
    EXPECT_FALSE(pass.noPrice());
}

// With no price periods, noPrice is set as soon as the pass is built, each closed bucket returns
// kNoPriceMarker instead of a cost, and the total stays 0.
TEST(CostPass, WithoutPricePeriodsEveryBucketCarriesTheMarker) {
    const CostModel model({}, traf::kBoth);
    EXPECT_FALSE(model.hasPrices());
    CostPass pass(model);
    EXPECT_TRUE(pass.noPrice());
    pass.addRecord(on15March(7, 30), kMb, kMb);
    EXPECT_EQ(pass.closeBucket(), kNoPriceMarker);
    pass.addRecord(on15March(9, 30), kMb, kMb);
    EXPECT_EQ(pass.closeBucket(), kNoPriceMarker);
    EXPECT_EQ(pass.total(), 0.0);
}

// --- the model of the current filter set -------------------------------------------------------------

class CostTables : public ::testing::Test {
protected:
    // Both tables are built from their schemas and opened before any test appends rows.
    CostTables() : filters(filterSchema()), prices(priceSchema()) {
        filters.open();
        prices.open();
    }

    // A missing trafValue leaves the Traf cell default-constructed, which forCurrentFilterSet
    // reads as received traffic.
    void addFilterSet(int64_t id, std::optional<int64_t> trafValue) {
        std::vector<Cell> row(FilterField::Count);
        const std::string name = "set" + std::to_string(id); // a text cell only views its text
        row[FilterField::Name] = Cell::text(name);
        row[FilterField::ID] = Cell::integer(id);
        if (trafValue) row[FilterField::Traf] = Cell::integer(*trafValue);
        filters.appendRow(row);
    }

    void addPrice(int64_t id, DateTime begin, DateTime end, double price) {
        prices.appendRow({Cell::integer(id), Cell::real(begin), Cell::real(end), Cell::real(price)});
    }

    // Makes the given filter set the current filter row and limits the price table to that set's
    // rows. Because this is a void helper, a failed ASSERT here returns only from the helper, not
    // from the test.
    void narrowTo(int64_t id) {
        ASSERT_TRUE(filters.seekKey({Cell::integer(id)}));
        prices.setKeyRange({Cell::integer(id)}, {Cell::integer(id)});
    }

    RecordTable filters;
    RecordTable prices;
};

// forCurrentFilterSet takes traf from the current filter row and the periods from the price rows
// in range. The rows for set 2 are appended out of begin order, yet both of its prices come out
// right.
TEST_F(CostTables, TheModelReadsTrafAndTheNarrowedPrices) {
    addFilterSet(1, traf::kSent);
    addFilterSet(2, std::nullopt);
    addPrice(1, hm(0, 0), hm(0, 0), 5.0);
    addPrice(2, hm(8, 0), hm(0, 0), 2.0);
    addPrice(2, hm(0, 0), hm(8, 0), 1.0);

    narrowTo(1);
    const CostModel first = CostModel::forCurrentFilterSet(filters, prices);
    EXPECT_EQ(first.traf(), traf::kSent);
    EXPECT_EQ(first.priceAt(hm(9, 0)), 5.0);

    narrowTo(2);
    const CostModel second = CostModel::forCurrentFilterSet(filters, prices);
    EXPECT_EQ(second.traf(), traf::kReceived); // an empty Traf prices received bytes
    EXPECT_EQ(second.priceAt(hm(7, 0)), 1.0);
    EXPECT_EQ(second.priceAt(hm(9, 0)), 2.0);
}

TEST_F(CostTables, PeriodsComeInBeginOrderWhateverTheGridOrder) {
    addFilterSet(1, traf::kReceived);
    addPrice(1, hm(8, 0), hm(0, 0), 1.0);
    addPrice(1, hm(0, 0), hm(8, 0), 2.0);
    // Sorting by price ascending puts the 08:00 row (price 1.0) first in the grid, so the begin
    // order below cannot come from the grid order.
    prices.sortByField(PriceField::Price, true);
    prices.moveLast();
    // Records the current row so the test can check that reading the periods and checking coverage
    // leave it where it was.
    const RowId current = prices.currentRow();

    const std::vector<PricePeriod> periods = visiblePricePeriods(prices);
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0].begin, hm(0, 0));
    EXPECT_EQ(periods[1].begin, hm(8, 0));
    EXPECT_TRUE(checkPriceCoverage(prices));
    EXPECT_EQ(prices.currentRow(), current);
}

TEST_F(CostTables, TheCoverageCheckSeesOnlyTheCurrentFilterSet) {
    addFilterSet(1, traf::kReceived);
    addFilterSet(2, traf::kReceived);
    addPrice(1, hm(0, 0), hm(8, 0), 1.0);
    addPrice(2, hm(8, 0), hm(0, 0), 2.0);
    narrowTo(1);
    // With only set 1 in range, its single 00:00 to 08:00 period leaves the rest of the day
    // uncovered. Once the range is cleared, the rows of both sets together cover the day.
    EXPECT_FALSE(checkPriceCoverage(prices));
    prices.clearKeyRange();
    EXPECT_TRUE(checkPriceCoverage(prices));
}

// With the price table closed, no periods are visible, and the model built from it has no prices.
TEST_F(CostTables, AClosedPriceTableGivesNoPrices) {
    prices.close();
    EXPECT_TRUE(visiblePricePeriods(prices).empty());
    EXPECT_FALSE(CostModel::forCurrentFilterSet(filters, prices).hasPrices());
}

// --- coverage ------------------------------------------------------------------------------------

struct CoverageCase {
    const char* what;
    std::vector<PricePeriod> periods;
    bool covered;
};

void PrintTo(const CoverageCase& c, std::ostream* os) {
    *os << c.what;
}

class Coverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(Coverage, OfTheWholeDay) {
    // From these cases: an empty list counts as covered, the first begin must be 00:00, each end
    // must equal the next begin, the last end must be 00:00 or 1.0, and a first period from 00:00
    // to 00:00 covers the day on its own, so any rows after it are not checked.
    EXPECT_EQ(pricePeriodsCoverDay(GetParam().periods), GetParam().covered);
}

INSTANTIATE_TEST_SUITE_P(
    PriceLists, Coverage,
    ::testing::Values(
        CoverageCase{"no_periods", {}, true}, CoverageCase{"day_and_night", kDayAndNight, true},
        CoverageCase{"one_period_all_day", {{hm(0, 0), hm(0, 0), 1}}, true},
        CoverageCase{
            "three_periods", {{hm(0, 0), hm(7, 0), 1}, {hm(7, 0), hm(19, 30), 2}, {hm(19, 30), 0, 1}}, true},
        CoverageCase{
            "whole_day_first_ends_the_check", {{hm(0, 0), hm(0, 0), 1}, {hm(9, 0), hm(10, 0), 2}}, true},
        CoverageCase{"gap", {{hm(0, 0), hm(8, 0), 1}, {hm(9, 0), hm(0, 0), 2}}, false},
        CoverageCase{"overlap", {{hm(0, 0), hm(10, 0), 1}, {hm(8, 0), hm(0, 0), 2}}, false},
        CoverageCase{"starts_at_one", {{hm(1, 0), hm(0, 0), 1}}, false},
        CoverageCase{"starts_at_one_to_one", {{hm(1, 0), hm(1, 0), 1}}, false},
        CoverageCase{"ends_at_eleven_pm", {{hm(0, 0), hm(8, 0), 1}, {hm(8, 0), hm(23, 0), 2}}, false},
        CoverageCase{"single_half_day", {{hm(0, 0), hm(12, 0), 1}}, false},
        // An end stored as 24:00 reads as 00:00.
        CoverageCase{"end_stored_as_one_whole_day", {{hm(0, 0), hm(8, 0), 1}, {hm(8, 0), 1.0, 2}}, true}),
    [](const auto& info) { return std::string(info.param.what); });

// --- typed times -----------------------------------------------------------------------------------

TEST(TypedPeriodTimes, SnapDownToTenMinutes) {
    // Minutes are floored to a multiple of ten, seconds are dropped, surrounding spaces are
    // trimmed, and a one-digit hour is accepted. The stored value is always a bare time below 1.0.
    struct {
        const char* typed;
        const char* stored;
    } const cases[] = {{"08:07", "08:00"},   {"08:37", "08:30"}, {"14:59", "14:50"}, {"08:37:45", "08:30"},
                       {" 23:59 ", "23:50"}, {"00:00", "00:00"}, {"7:10", "07:10"}};
    for (const auto& c : cases) {
        const TypedPeriodTime r = readTypedPeriodTime(c.typed);
        ASSERT_EQ(r.outcome, TypedPeriodTime::Outcome::Accepted) << c.typed;
        EXPECT_EQ(formatDateTimeText("hh:nn:ss", r.time), std::string(c.stored) + ":00") << c.typed;
        EXPECT_LT(r.time, 1.0);
    }
}

TEST(TypedPeriodTimes, AnEmptyEntryChangesNothing) {
    // Blank input leaves the cell as it was rather than being refused.
    EXPECT_EQ(readTypedPeriodTime("").outcome, TypedPeriodTime::Outcome::Unchanged);
    EXPECT_EQ(readTypedPeriodTime("   ").outcome, TypedPeriodTime::Outcome::Unchanged);
}

TEST(TypedPeriodTimes, TextThatIsNoTimeIsRefused) {
    // 24:00 is refused even though a stored end may equal 1.0, and each refusal's error text must
    // quote the typed text.
    for (const char* typed : {"24:00", "12:60", "noon", "12", "12:3x"}) {
        const TypedPeriodTime r = readTypedPeriodTime(typed);
        EXPECT_EQ(r.outcome, TypedPeriodTime::Outcome::Refused) << typed;
        EXPECT_NE(r.error.find(typed), std::string::npos) << r.error;
    }
}

TEST(TypedPeriodTimes, SnapKeepsOnlyTheTimeOfDay) {
    // Any date part is removed as well: 08:59:59 on 15 March snaps to 08:50:00 of no date.
    EXPECT_EQ(formatDateTimeText("hh:nn:ss", snapToTenMinutes(on15March(8, 59, 59))), "08:50:00");
    EXPECT_LT(snapToTenMinutes(on15March(8, 59, 59)), 1.0);
}

// --- byte unit -------------------------------------------------------------------------------------

TEST(ByteUnit, ReadsTheSettingText) {
    // A positive integer, with surrounding spaces and an optional plus sign, is taken as the unit.
    // Zero, negatives, exponents, inner spaces and values too large for int64_t all fall back to
    // kDefaultByteUnit.
    struct {
        const char* text;
        int64_t unit;
    } const cases[] = {{"1048576", 1048576},
                       {"1000000", 1000000},
                       {"1024000", 1024000},
                       {" 1000000 ", 1000000},
                       {"+512", 512},
                       {"1", 1},
                       {"", kDefaultByteUnit},
                       {"0", kDefaultByteUnit},
                       {"-1000", kDefaultByteUnit},
                       {"1e6", kDefaultByteUnit},
                       {"1 000 000", kDefaultByteUnit},
                       {"99999999999999999999", kDefaultByteUnit}};
    for (const auto& c : cases)
        EXPECT_EQ(byteUnitFromText(c.text), c.unit) << '"' << c.text << '"';
}

// --- texts -------------------------------------------------------------------------------------------

class CostTexts : public RussianRegionalTest {};

// 3 MB of cost over a unit of 1048576 gives 3.00, shown padded on the left with a comma as the
// decimal separator under the regional settings.
TEST_F(CostTexts, TheWorkedExampleTotal) {
    const CostModel model(kDayAndNight, traf::kReceived);
    const double total = passTotal(model, {{on15March(7, 30), {kMb, 0}}, {on15March(9, 15), {kMb, 0}}});
    EXPECT_EQ(costText(total, byteUnitFromText("1048576"), "р."), "        3,00р.");

    const CostModel sentOnly(kDayAndNight, traf::kSent);
    const double none = passTotal(sentOnly, {{on15March(7, 30), {kMb, 0}}, {on15March(9, 15), {kMb, 0}}});
    EXPECT_EQ(costText(none, kMb, "р."), "        0,00р.");
}

// The same cost over a decimal megabyte: 1048576 / 1000000 = 1.048576, which rounds to 1,05.
TEST_F(CostTexts, ADecimalMegabyteCostsMore) {
    const CostModel model(kDayAndNight, traf::kReceived);
    const double total = passTotal(model, {{on15March(7, 30), {kMb, 0}}});
    EXPECT_EQ(costText(total, 1048576, "$"), "        1,00$");
    EXPECT_EQ(costText(total, 1000000, "$"), "        1,05$");
}

TEST_F(CostTexts, LargeTotalsAreGrouped) {
    // Large totals are grouped by thousands; the expected text is built with nbsp.
    EXPECT_EQ(costText(1234567.891 * kMb, kMb, "€"), nbsp("1_234_567,89€"));
}

TEST_F(CostTexts, BucketCells) {
    // A bucket cost of 0 shows as an empty cell, while kNoPriceMarker shows as zero money, so a
    // bucket with no price list still shows a value.
    EXPECT_EQ(bucketCostText(0, kMb, "р."), "");
    EXPECT_EQ(bucketCostText(kNoPriceMarker, kMb, "р."), "        0,00р.");
    EXPECT_EQ(bucketCostText(2.5 * kMb, kMb, "р."), "        2,50р.");
}

TEST_F(CostTexts, PriceCellsDropTheCurrencyPoint) {
    // A currency ending in a point loses that point, and 0.005 rounds up to 0,01. 1234.5 with "р."
    // is not grouped, while the "р," case expects a grouped text, and a quoted currency keeps its
    // point.
    EXPECT_EQ(priceText(1.5, "р."), "1,50р");
    EXPECT_EQ(priceText(1.5, "$"), "1,50$");
    EXPECT_EQ(priceText(0.005, "€"), "0,01€");
    EXPECT_EQ(priceText(1234.5, "р."), "1234,50р");
    EXPECT_EQ(priceText(2, ""), "2,00");
    EXPECT_EQ(priceText(2, "'р.'"), "2,00р.");
    EXPECT_EQ(priceText(1234.5, "р,"), nbsp("1_234,50р"));
}

TEST(Currency, ChoicesAndTheUsersOwnText) {
    // Indices 0 to 2 are fixed currency texts, kOwnCurrencyChoice returns the user's own text, and
    // an index outside the choices gives an empty currency.
    ASSERT_EQ(currencyChoices().size(), 4u);
    EXPECT_EQ(currencyText(0, "грн"), "р.");
    EXPECT_EQ(currencyText(1, "грн"), "$");
    EXPECT_EQ(currencyText(2, "грн"), "€");
    EXPECT_EQ(currencyChoices()[kOwnCurrencyChoice].caption, "Другая");
    EXPECT_EQ(currencyText(kOwnCurrencyChoice, "грн"), "грн");
    EXPECT_EQ(currencyText(-1, "грн"), "");
}

TEST(Currency, TheChoiceThatShowsAFilterSetsCurrency) {
    struct Case {
        const char* currency;
        const char* userCurrency;
        int choice;
    } const cases[] = {{"р.", "грн", 0},
                       {"$", "грн", 1},
                       {"€", "", 2},
                       {"грн", "грн", kOwnCurrencyChoice},
                       // A fixed text wins over an equal user text; an unknown or empty one shows none.
                       {"$", "$", 1},
                       {"грн", "zł", -1},
                       {"", "", -1},
                       {"0", "", -1}};
    // This is the reverse of currencyText: a fixed text maps to its index even when the user text
    // is equal to it, the user text maps to kOwnCurrencyChoice, and anything else, including
    // empty, maps to -1.
    for (const Case& c : cases)
        EXPECT_EQ(currencyChoiceOf(c.currency, c.userCurrency), c.choice)
            << c.currency << " / " << c.userCurrency;
}

TEST_F(CostTexts, TypedPricesTakeEitherDecimalSeparator) {
    struct Case {
        const char* text;
        std::optional<double> price;
    } const cases[] = {
        {"1,50", 1.5},        {"1.5", 1.5},           {" 2 ", 2.0},          {"0,005", 0.005},
        {"", std::nullopt},   {"1,5р", std::nullopt}, {"abc", std::nullopt}, {"1,2,3", std::nullopt},
        {"1e3", std::nullopt}};
    // Either a comma or a point separates the decimals, and surrounding spaces are trimmed. Empty
    // text, a unit suffix, a second separator or an exponent all give no price.
    for (const Case& c : cases)
        EXPECT_EQ(readTypedPrice(c.text), c.price) << '"' << c.text << '"';
    // What a price cell offers for editing reads back as the same price.
    EXPECT_EQ(priceEntryText(1.5), "1,50");
    EXPECT_EQ(readTypedPrice(priceEntryText(1234.25)), 1234.25);
}

TEST_F(CostTexts, PriceCellsShowTimesAndTheCurrencyOfTheMoment) {
    RecordTable prices(priceSchema());
    prices.open();
    std::string currency = "р.";
    // The hooks take the currency variable itself, so its later change at the end of the test
    // shows in the next displayText without installing them again.
    installPriceDisplayHooks(prices, currency);
    prices.appendRow({Cell::integer(1), Cell::real(encodeTime(8, 0, 0)), Cell::real(0), Cell::real(1.5)});
    // Begin and end cells show hours and minutes only, and an end stored as 0 shows as 00:00.
    EXPECT_EQ(prices.displayText(0, PriceField::BPer), "08:00");
    EXPECT_EQ(prices.displayText(0, PriceField::EPer), "00:00");
    EXPECT_EQ(prices.displayText(0, PriceField::Price), "1,50р");
    currency = "$";
    EXPECT_EQ(prices.displayText(0, PriceField::Price), "1,50$");
}

} // namespace
} // namespace vdx::test
