/*
 * Checks the accumulator that sums traffic per pair of address and side, and the summary build
 * that turns its entries into source rows, destination rows and totals. Accumulator entries sit in
 * buckets chosen by the exclusive-or of an address's four octets. prepare must run before the
 * first add and gives each bucket one free entry; resetSummaries empties the buckets until the
 * next prepare. Parts summed apart in whole numbers must merge into exactly the entries, in the
 * same order, that adding their records one by one gives. Summary rows come out bucket by bucket,
 * and each build test runs under the Russian regional format held by RegionalGuard.
 */
#include "log_fixture.h"

#include "report/accumulator.h"
#include "report/summary.h"
#include "tables/address.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

// Worked cases: 10^0^0^1 = 11, the same as 10^0^1^0; 192^168 is 104 and the two 1s cancel out;
// four equal octets cancel to 0.
TEST(AccumulatorBucket, IsTheExclusiveOrOfTheOctets) {
    const std::vector<std::pair<std::string_view, int>> cases = {
        {"10.0.0.1", 11}, {"10.0.1.0", 11}, {"192.168.1.1", 104}, {"1.1.1.1", 0}, {"255.0.0.0", 255}};
    for (const auto& [address, bucket] : cases)
        EXPECT_EQ(Accumulator::bucketOf(ip(address)), bucket) << address;
}

TEST(AccumulatorBucket, GrowsByFiveFreeEntriesWhenFull) {
    Accumulator acc;
    acc.prepare();
    // A prepared bucket already holds one free entry before anything is added.
    ASSERT_EQ(acc.bucket(11).size(), 1u);
    // Seven distinct pairs of address and side, all in bucket 11.
    const std::vector<std::pair<std::string_view, Side>> pairs = {
        {"10.0.0.1", Side::Source},      {"10.0.0.1", Side::Destination}, {"10.0.1.0", Side::Source},
        {"10.1.0.0", Side::Source},      {"11.0.0.0", Side::Source},      {"0.11.0.0", Side::Source},
        {"0.0.11.0", Side::Destination},
    };
    // The first pair takes the free entry (1); the second finds the bucket full and grows it to 6,
    // leaving five free; pairs three to six fill those; the seventh grows it to 11. The same
    // address on the other side is a new pair.
    const std::vector<size_t> lengths = {1, 6, 6, 6, 6, 6, 11};
    std::vector<size_t> seen;
    for (const auto& [address, side] : pairs) {
        acc.add(ip(address), side, day(2004, 1, 5), 1, 1);
        seen.push_back(acc.bucket(11).size());
    }
    EXPECT_EQ(seen, lengths);
    // A pair that is already there adds no entry.
    acc.add(ip("10.0.0.1"), Side::Source, day(2004, 1, 5), 1, 1);
    EXPECT_EQ(acc.bucket(11).size(), 11u);
}

// One order of days for a single source address, with the day count and last day the build must
// give.
struct DayCase {
    const char* what;
    std::vector<DateTime> days;
    int64_t dayCount;
    DateTime lastDay;
};

void PrintTo(const DayCase& c, std::ostream* os) {
    *os << c.what;
}

class AccumulatorDayCount : public ::testing::TestWithParam<DayCase> {};

// The day count is how often a day differs from the previous add's day, not how many distinct days
// occur: D1, D1, D2, D1 counts 3. The last day is that of the last add (D1), not the latest day.
TEST_P(AccumulatorDayCount, CountsChangesOfDayInArrivalOrder) {
    Workspace ws;
    RecordingFeedback feedback;
    ws.mSrc.open();
    ws.mDst.open();
    ws.accumulator.prepare();
    for (DateTime d : GetParam().days)
        ws.accumulator.add(ip("10.0.0.5"), Side::Source, d, 1, 1);
    buildSummaryReport(ws.accumulator, ws.mSrc, ws.mDst, ws.totals, feedback);

    ASSERT_EQ(ws.mSrc.storedRows(), 1u);
    EXPECT_EQ(ws.mSrc.intAt(0, SumField::CountDay), GetParam().dayCount);
    EXPECT_EQ(ws.mSrc.realAt(0, SumField::LastDay), GetParam().lastDay);
    // Count rises by one per add, whatever the day.
    EXPECT_EQ(ws.mSrc.intAt(0, SumField::Count), int64_t(GetParam().days.size()));
}

const DateTime D1 = day(2004, 1, 1), D2 = day(2004, 1, 2), D3 = day(2004, 1, 3);

INSTANTIATE_TEST_SUITE_P(Orders, AccumulatorDayCount,
                         ::testing::Values(DayCase{"one_day", {D1, D1}, 1, D1},
                                           DayCase{"return_to_an_earlier_day", {D1, D1, D2, D1}, 3, D1},
                                           DayCase{"ascending", {D1, D2, D3}, 3, D3},
                                           DayCase{"descending", {D3, D2}, 2, D2}),
                         [](const auto& info) { return std::string(info.param.what); });

// Sums of parts of a log must add up to exactly what its records add up to one by one; a part
// that would not (a sum past 2^53, where doubles stop counting every byte) is refused, and its
// records are then added one by one.
struct PartCase {
    const char* name;
    std::vector<int64_t> values; // received of the records in turn; sent is a third of it
};

void PrintTo(const PartCase& c, std::ostream* os) {
    *os << c.name;
}

class AccumulatorParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(AccumulatorParts, AddUpAsTheirRecordsDo) {
    const auto& values = GetParam().values;
    const Address addresses[] = {ip("10.0.0.1"), ip("10.0.0.2"), ip("10.0.1.0"), ip("192.168.1.1")};
    struct Record {
        Address src, dst;
        DateTime day;
        int64_t received, sent;
    };
    std::vector<Record> records;
    // Record i goes from addresses[i%4] to addresses[(i*7+1)%4], and its day moves every three
    // records over 5, 6, 7 and back to 5, so parts see day changes, shared buckets and both sides
    // of one address.
    for (size_t i = 0; i < values.size(); ++i)
        records.push_back({addresses[i % 4], addresses[(i * 7 + 1) % 4], day(2004, 1, 5 + int(i / 3 % 3)),
                           values[i], values[i] / 3});
    // The reference path: Accumulator::add with doubles, as the parser adds a record.
    const auto addOne = [](Accumulator& acc, const Record& r) {
        acc.add(r.src, Side::Source, r.day, double(r.received), double(r.sent));
        acc.add(r.dst, Side::Destination, r.day, double(r.received), double(r.sent));
    };
    Accumulator one;
    one.prepare();
    for (const Record& r : records)
        addOne(one, r);

    // Part sizes range from one record to the whole log, so parts begin and end at different
    // records.
    for (const size_t partSize : {size_t(1), size_t(2), size_t(5), records.size()}) {
        SCOPED_TRACE("parts of " + std::to_string(partSize));
        Accumulator parts;
        parts.prepare();
        for (size_t from = 0; from < records.size(); from += partSize) {
            AccumulatorPart part;
            const size_t to = std::min(records.size(), from + partSize);
            for (size_t i = from; i < to; ++i) {
                const Record& r = records[i];
                part.add(r.src, Side::Source, r.day, r.received, r.sent);
                part.add(r.dst, Side::Destination, r.day, r.received, r.sent);
            }
            // A part that addsExactly refuses falls back to the one-by-one path, which must then
            // give the same doubles as the reference.
            if (parts.addsExactly(part))
                parts.add(part);
            else
                for (size_t i = from; i < to; ++i)
                    addOne(parts, records[i]);
        }
        // Entries are compared position by position in each bucket, so merging parts must keep the
        // reference's order of entries as well as its sums.
        ASSERT_EQ(parts.size(), one.size());
        for (int b = 0; b < Accumulator::kBuckets; ++b) {
            const auto& x = parts.bucket(b);
            const auto& y = one.bucket(b);
            ASSERT_EQ(x.size(), y.size()) << "bucket " << b;
            for (size_t e = 0; e < x.size(); ++e) {
                EXPECT_EQ(x[e].address, y[e].address);
                EXPECT_EQ(x[e].side, y[e].side);
                EXPECT_EQ(x[e].received, y[e].received);
                EXPECT_EQ(x[e].sent, y[e].sent);
                EXPECT_EQ(x[e].count, y[e].count);
                EXPECT_EQ(x[e].dayCount, y[e].dayCount);
                EXPECT_EQ(x[e].lastDay, y[e].lastDay);
            }
        }
    }
}

// 2^53: above it a double no longer holds every whole number.
constexpr int64_t kExact = int64_t(1) << 53;

INSTANTIATE_TEST_SUITE_P(
    Values, AccumulatorParts,
    ::testing::Values(PartCase{"small", {1500, 32000, 0, 7, 99, 123456, 5, 5, 5, 1, 2, 3, 4, 5}},
                      // Sums that pass 2^53 on the way: one by one, doubles round there.
                      PartCase{"pastTheExactLimit", {kExact - 3, 1, 1, 1, 1, 1, 1, 1, 1, kExact, 3, 3, 3}},
                      PartCase{"oneValuePastTheLimit", {10, kExact + 1, 10, 10, 10, 10}},
                      PartCase{"nearTheLimit", {kExact / 4, kExact / 4, kExact / 4, kExact / 4, 1, 1, 1, 1}},
                      PartCase{"largestCounts", {INT64_MAX, INT64_MAX, 1, INT64_MAX, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

class SummaryBuildTest : public ::testing::Test {
protected:
    SummaryBuildTest() {
        ws.mSrc.open();
        ws.mDst.open();
        ws.accumulator.prepare();
    }
    // Adds one traffic record the way the parser does: source first, then destination.
    void record(std::string_view src, std::string_view dst, double received, double sent, DateTime d = D1) {
        ws.accumulator.add(ip(src), Side::Source, d, received, sent);
        ws.accumulator.add(ip(dst), Side::Destination, d, received, sent);
    }
    void build() { buildSummaryReport(ws.accumulator, ws.mSrc, ws.mDst, ws.totals, feedback); }

    RegionalGuard regionalGuard;
    RecordingFeedback feedback;
    Workspace ws;
};

TEST_F(SummaryBuildTest, OneRecordGivesOneRowPerSide) {
    record("10.0.0.5", "10.0.0.9", 100, 20);
    build();

    // The sum is received plus sent (100 + 20 = 120); both sides of one record get the same bytes.
    EXPECT_EQ(summaryRows(ws.mSrc), (std::vector<SummaryRow>{{"10.0.0.5", 100, 20, 1, D1, 120, 1}}));
    EXPECT_EQ(summaryRows(ws.mDst), (std::vector<SummaryRow>{{"10.0.0.9", 100, 20, 1, D1, 120, 1}}));
    EXPECT_EQ(ws.totals.received, 100);
    EXPECT_EQ(ws.totals.sent, 20);
    EXPECT_EQ(ws.totals.sourceCount, 1);
    EXPECT_EQ(ws.totals.destinationCount, 1);
    EXPECT_TRUE(ws.totals.built);
    EXPECT_NE(std::find(feedback.statuses.begin(), feedback.statuses.end(), "Формирование итогового отчета."),
              feedback.statuses.end());
}

TEST_F(SummaryBuildTest, SumsBeyondTheirFieldsShowTheLargestValueInsteadOfEndingTheBuild) {
    // 5e18 twice is 1e19, past INT64_MAX (about 9.22e18): received and sum show INT64_MAX, while
    // sent (3) and the total received keep their true values.
    record("10.0.0.5", "10.0.0.9", 5e18, 1);
    record("10.0.0.5", "10.0.0.9", 5e18, 2);
    build();
    const SummaryRow row{"10.0.0.5", INT64_MAX, 3, 2, D1, INT64_MAX, 1};
    EXPECT_EQ(summaryRows(ws.mSrc), std::vector<SummaryRow>{row});
    EXPECT_EQ(ws.totals.received, 1e19);
}

TEST_F(SummaryBuildTest, AddressesSharingABucketKeepSeparateRows) {
    record("10.0.0.1", "10.0.0.9", 100, 20);
    record("10.0.1.0", "10.0.0.9", 7, 3);
    record("10.0.0.1", "10.0.0.9", 1, 1, D2);
    build();

    EXPECT_EQ(summaryRows(ws.mSrc), (std::vector<SummaryRow>{{"10.0.0.1", 101, 21, 2, D2, 122, 2},
                                                             {"10.0.1.0", 7, 3, 1, D1, 10, 1}}));
    EXPECT_EQ(summaryRows(ws.mDst), (std::vector<SummaryRow>{{"10.0.0.9", 108, 24, 3, D2, 132, 2}}));
}

TEST_F(SummaryBuildTest, AddressOnBothSidesHasARowOnEachWithItsOwnBytes) {
    record("10.0.0.1", "10.0.0.2", 100, 10);
    record("10.0.0.2", "10.0.0.1", 7, 3);
    build();

    // Rows come bucket by bucket: 10.0.0.2 (bucket 8) before 10.0.0.1 (bucket 11).
    EXPECT_EQ(summaryRows(ws.mSrc), (std::vector<SummaryRow>{{"10.0.0.2", 7, 3, 1, D1, 10, 1},
                                                             {"10.0.0.1", 100, 10, 1, D1, 110, 1}}));
    EXPECT_EQ(summaryRows(ws.mDst), (std::vector<SummaryRow>{{"10.0.0.2", 100, 10, 1, D1, 110, 1},
                                                             {"10.0.0.1", 7, 3, 1, D1, 10, 1}}));
}

// Interleaved records: consecutive calls for the same pair and calls for other pairs between them.
TEST_F(SummaryBuildTest, InterleavedRecordsAreSummedUnderTheirOwnPair) {
    record("10.0.0.1", "10.0.0.7", 1, 0);
    record("10.0.0.1", "10.0.0.8", 2, 0);
    record("10.0.0.2", "10.0.0.7", 4, 0);
    record("10.0.0.1", "10.0.0.7", 8, 0);
    record("10.0.0.1", "10.0.0.7", 16, 0);
    build();

    EXPECT_EQ(summaryRows(ws.mSrc),
              (std::vector<SummaryRow>{{"10.0.0.2", 4, 0, 1, D1, 4, 1}, {"10.0.0.1", 27, 0, 4, D1, 27, 1}}));
    EXPECT_EQ(summaryRows(ws.mDst),
              (std::vector<SummaryRow>{{"10.0.0.8", 2, 0, 1, D1, 2, 1}, {"10.0.0.7", 29, 0, 4, D1, 29, 1}}));
}

TEST_F(SummaryBuildTest, TotalsCountDestinationsOnlyAndMaximaSpanBothSides) {
    record("10.0.0.1", "10.0.0.2", 100, 20);
    record("10.0.0.3", "10.0.0.2", 50, 5);
    record("10.0.0.2", "10.0.0.1", 7, 3);
    build();

    // Totals add each record once, not once per side: 100+50+7 = 157 received and 20+5+3 = 28
    // sent.
    EXPECT_EQ(ws.totals.received, 157);
    EXPECT_EQ(ws.totals.sent, 28);
    EXPECT_EQ(ws.totals.sourceCount, 3);
    EXPECT_EQ(ws.totals.destinationCount, 2);
    EXPECT_EQ(ws.totals.maxReceived, 150); // 10.0.0.2 as destination
    EXPECT_EQ(ws.totals.maxSent, 25);
    EXPECT_EQ(ws.totals.maxSum, 175);
}

TEST_F(SummaryBuildTest, EmptyPassGivesZeroCountsAndAResetForgetsThem) {
    // A build with no adds still marks the totals as built.
    build();
    EXPECT_EQ(ws.mSrc.storedRows(), 0u);
    EXPECT_EQ(ws.mDst.storedRows(), 0u);
    EXPECT_EQ(ws.totals.sourceCount, 0);
    EXPECT_EQ(ws.totals.destinationCount, 0);
    EXPECT_EQ(ws.totals.received, 0);
    // Built with nothing ("0") is not the same as not built ("нет").
    EXPECT_TRUE(ws.totals.built);

    resetSummaries(ws.mSrc, ws.mDst, ws.accumulator, ws.totals);
    EXPECT_FALSE(ws.totals.built);
}

TEST_F(SummaryBuildTest, ResetEmptiesTheBucketsAndTheNextPassStartsAfresh) {
    record("10.0.0.1", "10.0.0.2", 100, 20);
    build();
    resetSummaries(ws.mSrc, ws.mDst, ws.accumulator, ws.totals);
    // After a reset the buckets hold no entries at all, not even the free one prepare gives.
    for (int b = 0; b < Accumulator::kBuckets; ++b)
        ASSERT_TRUE(ws.accumulator.bucket(b).empty()) << b;
    EXPECT_EQ(ws.mSrc.storedRows(), 0u);
    EXPECT_EQ(ws.totals.maxReceived, 0);

    // Adding again needs a fresh prepare, which puts back one free entry per bucket.
    ws.accumulator.prepare();
    for (int b = 0; b < Accumulator::kBuckets; ++b)
        ASSERT_EQ(ws.accumulator.bucket(b).size(), 1u) << b;
    record("10.0.0.1", "10.0.0.2", 5, 6);
    build();
    EXPECT_EQ(summaryRows(ws.mSrc), (std::vector<SummaryRow>{{"10.0.0.1", 5, 6, 1, D1, 11, 1}}));
    // The maximum reflects only the second pass; the first pass's 100 is gone.
    EXPECT_EQ(ws.totals.maxReceived, 5);
}

} // namespace
} // namespace vdx::test
