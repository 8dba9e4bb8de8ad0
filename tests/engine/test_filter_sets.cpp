/*
 * Tests FilterSets, which keeps the filter set table and the price table tied to it. It numbers
 * the IDs of stored and bulk-loaded rows, narrows the visible price rows to the current set, and
 * fills the set ID of new price rows. The tests also cover its step callbacks, reading the current
 * row as a log source, and the helpers for single-file sets, template paths and IP range masks.
 * The fixture opens the filter table and installs the hooks before any row is added, so every
 * append and post passes through them.
 */
#include "config/filter_sets.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <optional>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

// Leaves the ID empty when none is given, so the hooks decide it; path and mask default to empty
// text.
std::vector<Cell> filterRow(std::string_view name, std::optional<int64_t> id, std::string_view path = {},
                            std::string_view mask = {}) {
    std::vector<Cell> row(FilterField::Count);
    row[FilterField::Name] = Cell::text(name);
    row[FilterField::Path] = Cell::text(path);
    row[FilterField::Mask] = Cell::text(mask);
    if (id) row[FilterField::ID] = Cell::integer(*id);
    return row;
}

class FilterSetsTest : public ::testing::Test {
protected:
    // sets is built from filters and prices, which are declared before it and so constructed
    // first. The price table stays closed here, and tests open it when they need it.
    FilterSetsTest() : filters(filterSchema()), prices(priceSchema()), sets(filters, prices) {
        filters.open();
        sets.installHooks();
    }

    // Adds a filter set the way the options dialog does: a new row, a name, stored.
    int64_t addByHand(std::string_view name) {
        filters.insertRow();
        filters.setField(FilterField::Name, Cell::text(name));
        filters.postRow();
        // Reads back the ID the hooks gave the row while it was posted.
        return filters.asInt(FilterField::ID);
    }

    void makeCurrent(int64_t id) {
        // Moves the current row to the set with that ID; the price narrowing follows the current
        // row.
        ASSERT_TRUE(filters.seekKey({Cell::integer(id)})) << "no filter set " << id;
    }

    // beginHour is stored as a fraction of a day, e.g. 8 becomes 8/24. An absent idFilter leaves
    // the set ID empty for the hooks to fill.
    void addPrice(std::optional<int64_t> idFilter, double beginHour, double price) {
        prices.insertRow();
        if (idFilter) prices.setField(PriceField::IDFilter, Cell::integer(*idFilter));
        prices.setField(PriceField::BPer, Cell::real(beginHour / 24));
        prices.setField(PriceField::Price, Cell::real(price));
        prices.postRow();
    }

    // The visible price rows as (IDFilter, price) pairs in the table's order.
    std::vector<std::pair<int64_t, double>> visiblePrices() {
        std::vector<std::pair<int64_t, double>> out;
        for (RowId r : prices.visibleRows())
            out.emplace_back(prices.intAt(r, PriceField::IDFilter), prices.realAt(r, PriceField::Price));
        return out;
    }

    RecordTable filters;
    RecordTable prices;
    FilterSets sets;
};

// Before initIdCounter runs, the explicit 5 is kept while the empty and the zero row are numbered
// 1 and 2.
TEST_F(FilterSetsTest, RowsStoredBeforeTheCounterIsSetGetOneTwoThree) {
    filters.appendRow(filterRow("loaded with id", 5));
    filters.appendRow(filterRow("loaded without id", std::nullopt));
    filters.appendRow(filterRow("loaded with zero", 0));

    std::vector<int64_t> ids;
    for (RowId r = 0; r < filters.storedRows(); ++r)
        ids.push_back(filters.intAt(r, FilterField::ID));
    EXPECT_EQ(ids, (std::vector<int64_t>{5, 1, 2}));
}

TEST_F(FilterSetsTest, NewSetsGetConsecutiveIdsAboveTheHighestEvenAfterDeletions) {
    for (int64_t id : {3, 7, 4})
        filters.appendRow(filterRow("set " + std::to_string(id), id));
    // The counter takes the highest stored ID, 7, not the row count of 3.
    sets.initIdCounter();
    EXPECT_EQ(sets.idCounter(), 7);

    // Deleting the lower sets and then the highest one does not hand their IDs out again.
    for (int64_t id : {3, 4, 7}) {
        // Deleting 7 last checks that the counter does not fall back once the highest set is gone.
        makeCurrent(id);
        filters.deleteRow();
    }
    // The counter stays at 7 after the deletions, so the next two IDs are 8 and 9.
    EXPECT_EQ(addByHand("first new"), 8);
    EXPECT_EQ(addByHand("second new"), 9);

    // An ID the row already has is kept and leaves the counter alone; 0 counts as none.
    filters.appendRow(filterRow("explicit", 20));
    filters.appendRow(filterRow("zero", 0));
    makeCurrent(10);
    EXPECT_EQ(filters.asText(FilterField::Name), "zero");
}

struct LoadedIds {
    const char* name;
    std::vector<std::optional<int64_t>> loaded; // in storing order; none: empty
    // The IDs expected once the bulk load has finished, in the same storing order as loaded.
    std::vector<int64_t> settled;
};

TEST_F(FilterSetsTest, LoadedRowsKeepTheirIdsAndTheOthersGetFreshOnesAboveTheHighest) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    // Kept IDs stay, and fresh ones are handed out in storing order above the highest. With {0, 0,
    // 5} the highest is 5 and the zeros get 6 and 7. A repeated 3 keeps its first row and moves
    // the later ones to 4 and 5. A negative highest still starts fresh IDs at 1. Next to the
    // largest 32-bit value, the fresh row gets 2, one above the remaining 1.
    const LoadedIds cases[] = {
        // The price periods of the set with ID 1 stay with it.
        {"empty before an explicit one", {std::nullopt, 1}, {2, 1}},
        {"zeros", {0, 0, 5}, {6, 7, 5}},
        {"repeated", {3, 3, 3}, {3, 4, 5}},
        {"repeated after a fresh one", {std::nullopt, 1, 1}, {2, 1, 3}},
        {"negative", {-1, std::nullopt}, {-1, 1}},
        {"largest 32-bit", {kMax, std::nullopt, 1}, {kMax, 2, 1}},
    };
    for (const LoadedIds& c : cases) {
        SCOPED_TRACE(c.name);
        RecordTable loaded(filterSchema());
        FilterSets loadedSets(loaded, prices);
        loaded.open();
        loadedSets.installHooks();
        {
            // Rows appended inside the BulkLoad are settled when finish runs, and its result must
            // be 0, per the message on that check.
            RecordTable::BulkLoad bulk(loaded);
            for (const auto& id : c.loaded)
                loaded.appendRow(filterRow("set", id));
            EXPECT_EQ(bulk.finish(), 0u) << "no row is lost for its ID";
        }
        std::vector<int64_t> ids;
        for (RowId r = 0; r < loaded.storedRows(); ++r)
            ids.push_back(loaded.intAt(r, FilterField::ID));
        EXPECT_EQ(ids, c.settled);
        // A set added by hand afterwards goes above them all.
        EXPECT_EQ(loadedSets.idCounter(), *std::max_element(c.settled.begin(), c.settled.end()));
    }
}

TEST_F(FilterSetsTest, CounterOfAnEmptyTableStartsNewSetsAtOne) {
    // With no rows the counter is 0, so the first set added by hand gets 1.
    sets.initIdCounter();
    EXPECT_EQ(sets.idCounter(), 0);
    EXPECT_EQ(addByHand("only"), 1);
}

TEST_F(FilterSetsTest, PriceTableShowsOnlyThePeriodsOfTheCurrentFilterSet) {
    filters.appendRow(filterRow("office", 1));
    filters.appendRow(filterRow("lab", 2));
    sets.initIdCounter();
    // Price rows hold the set ID, the begin as a fraction of a day, an empty third cell and the
    // price.
    prices.open();
    // Stored for set 1, then for set 2, then set 1 again: the table orders them by set and begin.
    prices.appendRow({Cell::integer(1), Cell::real(8.0 / 24), Cell(), Cell::real(0.5)});
    prices.appendRow({Cell::integer(2), Cell::real(0.0), Cell(), Cell::real(3.0)});
    prices.appendRow({Cell::integer(1), Cell::real(0.0), Cell(), Cell::real(1.5)});

    makeCurrent(2);
    EXPECT_EQ(visiblePrices(), (std::vector<std::pair<int64_t, double>>{{2, 3.0}}));
    makeCurrent(1);
    // Set 1's periods come back ordered by begin, 0 before 8/24, although they were stored the
    // other way round.
    EXPECT_EQ(visiblePrices(), (std::vector<std::pair<int64_t, double>>{{1, 1.5}, {1, 0.5}}));

    // A newly stored set becomes current with no periods of its own.
    addByHand("new");
    // The new set becomes current, so no stored period is visible.
    EXPECT_TRUE(visiblePrices().empty());
    // The three stored price rows are untouched; only the visible range changed.
    EXPECT_EQ(prices.storedRows(), 3u);
}

TEST_F(FilterSetsTest, PricePeriodWithoutFilterSetJoinsTheCurrentOne) {
    filters.appendRow(filterRow("office", 1));
    filters.appendRow(filterRow("lab", 2));
    prices.open();
    makeCurrent(2);

    // An empty ID and an ID of 0 both take the current set, 2, while an ID of 1 is stored as
    // given.
    addPrice(std::nullopt, 0, 1.0);
    addPrice(0, 8, 2.0);
    addPrice(1, 9, 3.0); // belongs to another set: stored as given and not shown here

    EXPECT_EQ(visiblePrices(), (std::vector<std::pair<int64_t, double>>{{2, 1.0}, {2, 2.0}}));
    makeCurrent(1);
    EXPECT_EQ(visiblePrices(), (std::vector<std::pair<int64_t, double>>{{1, 3.0}}));
}

TEST_F(FilterSetsTest, ClosedPriceTableIsLeftAloneUntilItIsOpenedAndNarrowed) {
    int coverageChecks = 0, currentSteps = 0;
    sets.setPriceCoverageCheck([&] { ++coverageChecks; });
    sets.setCurrentStep([&](RecordTable&) { ++currentSteps; });
    filters.appendRow(filterRow("office", 1));
    filters.appendRow(filterRow("lab", 2));
    sets.initIdCounter();
    makeCurrent(2);
    // With the prices closed, storing a set runs the current step but neither the coverage check
    // nor any key range.
    addByHand("stored while prices are closed");
    EXPECT_EQ(coverageChecks, 0);
    EXPECT_FALSE(prices.hasKeyRange());
    EXPECT_GT(currentSteps, 0);

    prices.open();
    prices.appendRow({Cell::integer(1), Cell::real(0.0), Cell(), Cell::real(1.0)});
    prices.appendRow({Cell::integer(2), Cell::real(0.0), Cell(), Cell::real(2.0)});
    makeCurrent(1);
    EXPECT_EQ(visiblePrices(), (std::vector<std::pair<int64_t, double>>{{1, 1.0}}));
    // Narrowing the open price table to set 1 runs the coverage check once.
    EXPECT_EQ(coverageChecks, 1);
    addByHand("stored while prices are open");
    EXPECT_EQ(coverageChecks, 3); // after the store and after narrowing to the new current set
}

TEST_F(FilterSetsTest, CurrencyStepRunsBeforeTheRowIsStoredAndCanSetItsFields) {
    sets.setCurrencyStep([](RecordTable& t) {
        // The ID is already filled when the currency step runs, so fields it sets are stored along
        // with the numbered row.
        EXPECT_FALSE(t.isNull(FilterField::ID)) << "the ID comes first";
        t.setField(FilterField::Curr, Cell::text("EUR"));
    });
    addByHand("priced");
    EXPECT_EQ(filters.asText(FilterField::Curr), "EUR");
}

TEST_F(FilterSetsTest, CurrentLogSourceReadsTheCurrentRow) {
    std::vector<Cell> row = filterRow("office", 1, "D:\\Logs", "pack%d.log");
    row[FilterField::HostPath] = Cell::text("D:\\Hosts");
    row[FilterField::HostMask] = Cell::text("hh%d.log");
    filters.appendRow(row);
    filters.appendRow(filterRow("lab", 2, "/var/log", "x.log"));
    makeCurrent(1);

    // Every field of the log source is read from the current row, set 1, not from the last row
    // appended.
    const LogSource s = sets.currentLogSource();
    EXPECT_EQ(s.name, "office");
    EXPECT_EQ(s.path, "D:\\Logs");
    EXPECT_EQ(s.mask, "pack%d.log");
    EXPECT_EQ(s.hostPath, "D:\\Hosts");
    EXPECT_EQ(s.hostMask, "hh%d.log");
    EXPECT_EQ(sets.currentId(), 1);
}

struct SingleFileCase {
    const char* name;
    const char* path;
    const char* mask;
    bool single;
};

TEST(SingleFileSet, NameMustBePathBackslashMaskWithEitherSeparator) {
    const SingleFileCase cases[] = {
        {"D:\\Logs\\pack.log", "D:\\Logs", "pack.log", true},
        {"/var/log/pack.log", "/var/log", "pack.log", true},
        {"D:/Logs/pack.log", "D:\\Logs", "pack.log", true},
        {"D:\\Logs\\pack.log", "D:\\Logs", "pack.lo", false},
        {"D:\\Logs_pack.log", "D:\\Logs", "pack.log", false},
        {"Office", "D:\\Logs", "pack%d.log", false},
        {"d:\\logs\\pack.log", "D:\\Logs", "pack.log", false}, // letter case counts
    };
    // The name must equal the path, one separator and the mask. A forward slash in the name
    // matches a backslash in the path, and letter case must match.
    for (const auto& c : cases)
        EXPECT_EQ(isSingleFileSet(c.name, c.path, c.mask), c.single) << c.name;
}

TEST_F(FilterSetsTest, SaveTestLeavesOutSingleFileSets) {
    filters.appendRow(filterRow("D:\\Logs\\pack.log", 1, "D:\\Logs", "pack.log"));
    filters.appendRow(filterRow("Office", 2, "D:\\Logs", "pack%d.log"));
    filters.appendRow(filterRow("/home/u/one.log", 3, "/home/u", "one.log"));
    // saveTest is the table's per-row predicate; it gives false for the two single-file sets, so
    // only Office passes.
    const auto& test = filters.saveTest();
    ASSERT_TRUE(test);
    std::vector<bool> saved;
    for (RowId r = 0; r < filters.storedRows(); ++r)
        saved.push_back(test(filters, r));
    EXPECT_EQ(saved, (std::vector<bool>{false, true, false}));
}

struct SplitCase {
    const char* path;
    const char* folder;
    const char* fileTemplate;
};

TEST(SplitTemplatePath, TrailingPlaceholderComponentsBecomeTheTemplate) {
    const SplitCase cases[] = {
        {"D:\\Logs\\%Y\\%m\\pack%d.log", "D:\\Logs", "%Y\\%m\\pack%d.log"},
        {"C:\\Logs\\pack%d.txt", "C:\\Logs", "pack%d.txt"},
        {"C:\\pack%d.log", "C:\\", "pack%d.log"},
        {"C:pack%d.log", "C:", "pack%d.log"},
        {"C:\\Logs\\pack.txt", "C:\\Logs\\pack.txt", ""},
        {"/var/log/%Y/pack%d.log", "/var/log", "%Y/pack%d.log"},
        {"/pack%d.log", "/", "pack%d.log"},
        {"\\\\server\\logs\\%Y\\p%d.log", "\\\\server\\logs", "%Y\\p%d.log"},
        {"D:\\Logs%Y\\pack.log", "D:\\", "Logs%Y\\pack.log"}, // a placeholder higher up takes the rest along
        {"pack%d.log", "", "pack%d.log"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const TemplatePath split = splitTemplatePath(c.path);
        EXPECT_EQ(split.folder, c.folder) << c.path;
        EXPECT_EQ(split.fileTemplate, c.fileTemplate) << c.path;
    }
}

TEST(RangeToMask, EachOctetThatDiffersBecomesAStar) {
    const std::pair<const char*, const char*> cases[] = {
        {"10.1.0.0,10.1.255.255", "10.1.*.*"},
        {"192.168.1.1,192.168.1.254", "192.168.1.*"},
        {"10.1.2.3,10.2.2.3", "10.*.2.3"},
        {"172.16.5.9,172.16.5.9", "172.16.5.9"},
        {"192.168.0.0,192.168.0.255", "192.168.0.*"},
        {"1.2.3.4,5.2.3.4", "*.2.3.4"},
        {"10.0.0.1,10.0.0.10", "10.0.0.*"},           // octets are compared whole, not as prefixes
        {"10.0.0.1,10.0.0.1junk-beyond", "10.0.0.*"}, // the second address is read to 15 characters
    };
    for (const auto& [range, mask] : cases)
        EXPECT_EQ(rangeToMask(range), mask) << range;
}

} // namespace
} // namespace vdx::test
