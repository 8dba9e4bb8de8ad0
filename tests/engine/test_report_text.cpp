/*
 * Checks the plain-text report that buildReportText assembles from a source summary table and a
 * destination summary table, along with the single-line helpers formatReportLine and
 * formatReportPeriodLine. The ReportText fixture opens two RecordTables that tests fill through
 * addRow, optionally sort, filter or select, and then compare the whole report against text built
 * with crlf. ReportTextNames adds a resolver table and a HostNameCache to check that addresses are
 * replaced by host names. Expected numbers use a comma as the decimal mark and a no-break space as
 * the group separator.
 */
#include "names/host_name_cache.h"
#include "present/report_text.h"
#include "tables/address.h"
#include "tables/schemas.h"
#include "test_present_fixture.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vdx::test {
namespace {

// The lines of a report, each followed by CR LF.
std::string crlf(std::initializer_list<std::string_view> lines) {
    // Every line, including the last, gets its own CR LF, so an empty entry in the list yields a
    // blank line; crlf({kPeriod, ""}) gives the period line followed by one empty line.
    std::string out;
    for (const std::string_view line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

class ReportText : public RussianRegionalTest {
protected:
    // Both tables are opened before any test appends rows; EmptySummariesGiveHeadersAndZeroTotals
    // closes them again to check the closed case.
    ReportText() : src(srcSchema()), dst(dstSchema()) {
        src.open();
        dst.open();
    }

    // Parses the dotted text into an Address and appends one row of (address, received, sent). A
    // parse failure is reported with the offending text, but the row is still appended with
    // address 0. The returned id is the stored index of the new row, so the first row of an empty
    // table is 0.
    static RowId addRow(RecordTable& table, std::string_view dotted, int64_t received, int64_t sent) {
        Address address = 0;
        EXPECT_EQ(parseAddress(dotted, address), ConvError::None) << dotted;
        table.appendRow({Cell::integer(address), Cell::integer(received), Cell::integer(sent)});
        return static_cast<RowId>(table.storedRows() - 1);
    }

    // The summaries of the example a user would copy after a day's analysis.
    void fillExample() {
        // Each table's totals come to 1546240 received and 206848 sent. The source sum is
        // 1536000+10240 and the destination sum is 1000000+546240, so a total line here cannot
        // show which block it was taken from.
        addRow(src, "192.168.1.10", 1536000, 204800);
        addRow(src, "192.168.1.11", 10240, 2048);
        addRow(dst, "10.0.0.1", 1000000, 200000);
        addRow(dst, "10.0.0.2", 546240, 6848);
    }

    // Summaries whose source and destination totals differ, so that a total line tells which
    // block it was added from.
    void fillUneven() {
        // The source totals are 300/30 and the destination totals are 4000/4, so the expected
        // Total line shows which table fed it.
        addRow(src, "10.1.1.1", 100, 10);
        addRow(src, "10.1.1.2", 200, 20);
        addRow(dst, "10.2.2.1", 1000, 1);
        addRow(dst, "10.2.2.2", 3000, 3);
    }

    RecordTable src;
    RecordTable dst;
};

// These three lines are the fixed period line and block headers: addresses padded to 15 characters
// and numeric headings padded to 12, separated by tabs.
constexpr std::string_view kPeriod = "Period:\twith 00:00\tbefore 24:00";
constexpr std::string_view kSrcHeader = "IP Src         \tRecv        \tSent        ";
constexpr std::string_view kDstHeader = "IP Dst         \tRecv        \tSent        ";

TEST_F(ReportText, WorkedExampleIsCopiedByteForByte) {
    fillExample();
    // With both blocks on, the Total line equals either block's sum, 1546240 and 206848, since
    // fillExample balances them.
    const ReportOptions options{.sources = true, .destinations = true, .total = true};
    const std::string text = buildReportText(options, {.sources = src, .destinations = dst});
    EXPECT_EQ(text, "Period:\twith 00:00\tbefore 24:00\r\n"
                    "\r\n"
                    "IP Src         \tRecv        \tSent        \r\n"
                    "192.168.1.10   \t     1536000\t      204800\r\n"
                    "192.168.1.11   \t       10240\t        2048\r\n"
                    "\r\n"
                    "IP Dst         \tRecv        \tSent        \r\n"
                    "10.0.0.1       \t     1000000\t      200000\r\n"
                    "10.0.0.2       \t      546240\t        6848\r\n"
                    "Total:         \t     1546240\t      206848\r\n");
}

TEST_F(ReportText, WorkedExampleInMegabytesFormatsEveryNumberLine) {
    fillExample();
    // Only the format options are named, yet both blocks and the total appear, so the other flags
    // default to on. Values are divided by 1048576 and shown to three decimals: 1536000 becomes
    // 1,465 Mb and the total 1546240 becomes 1,475 Mb.
    const ReportOptions options{.chooseFormat = true, .unit = SizeUnit::MegaBytes};
    const std::string text = buildReportText(options, {.sources = src, .destinations = dst});
    EXPECT_EQ(text, nbsp("Period:\twith 00:00\tbefore 24:00\r\n"
                         "\r\n"
                         "IP Src         \tRecv        \tSent        \r\n"
                         "192.168.1.10   \t       1,465 Mb\t       0,195 Mb\r\n"
                         "192.168.1.11   \t       0,010 Mb\t       0,002 Mb\r\n"
                         "\r\n"
                         "IP Dst         \tRecv        \tSent        \r\n"
                         "10.0.0.1       \t       0,954 Mb\t       0,191 Mb\r\n"
                         "10.0.0.2       \t       0,521 Mb\t       0,007 Mb\r\n"
                         "Total:         \t       1,475 Mb\t       0,197 Mb\r\n"));
}

TEST_F(ReportText, DataLineFollowsTheChosenFormat) {
    struct Case {
        bool chooseFormat;
        SizeUnit unit;
        const char* line; // '_' stands for the no-break group separator
    };
    // Without chooseFormat the unit is ignored and numbers are right-aligned in 12 columns. With
    // it, a number fills 12 columns before the unit suffix: 1536000/1024 = 1500 gives "1_500 kb".
    // SizeUnit::None falls back to the plain form.
    const std::vector<Case> cases = {
        {false, SizeUnit::Bytes, "192.168.1.10   \t     1536000\t      204800"},
        {false, SizeUnit::KiloBytes, "192.168.1.10   \t     1536000\t      204800"},
        {false, SizeUnit::MegaBytes, "192.168.1.10   \t     1536000\t      204800"},
        {true, SizeUnit::Bytes, "192.168.1.10   \t   1_536_000 b\t     204_800 b"},
        {true, SizeUnit::KiloBytes, "192.168.1.10   \t       1_500 kb\t         200 kb"},
        {true, SizeUnit::MegaBytes, "192.168.1.10   \t       1,465 Mb\t       0,195 Mb"},
        {true, SizeUnit::None, "192.168.1.10   \t     1536000\t      204800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chooseFormat << " unit " << int(c.unit));
        EXPECT_EQ(formatReportLine("192.168.1.10", 1536000, 204800, c.chooseFormat, c.unit), nbsp(c.line));
    }
}

TEST_F(ReportText, DataLineRoundsHalvesAwayAndNeverCutsLongFields) {
    struct Case {
        const char* address;
        double received;
        double sent;
        bool chooseFormat;
        SizeUnit unit;
        const char* line;
    };
    // Halves round away from zero: 1536/1024 = 1.5 gives 2 kb, 512/1024 = 0.5 gives 1 kb and
    // 2560/1024 = 2.5 gives 3 kb. In megabytes, 1023/1048576 ≈ 0.00098 gives 0,001. Numbers wider
    // than their column push the following fields right instead of being cut.
    const std::vector<Case> cases = {
        {"a", 1536, 512, true, SizeUnit::KiloBytes, "a              \t           2 kb\t           1 kb"},
        {"a", 2560, 1023, true, SizeUnit::KiloBytes, "a              \t           3 kb\t           1 kb"},
        {"a", 1023, 0, true, SizeUnit::MegaBytes, "a              \t       0,001 Mb\t       0,000 Mb"},
        {"a", 0, 0, true, SizeUnit::Bytes, "a              \t           0 b\t           0 b"},
        // Plain numbers are never grouped, however long.
        {"Total:", 12345678901234.0, 5000000000.0, false, SizeUnit::Bytes,
         "Total:         \t12345678901234\t  5000000000"},
        {"a", 5000000000.0, 1, true, SizeUnit::Bytes, "a              \t5_000_000_000 b\t           1 b"},
        // A host name longer than the column pushes the rest of the line to the right.
        {"fileserver.office.local", 10, 20, false, SizeUnit::Bytes,
         "fileserver.office.local\t          10\t          20"},
        // The column counts characters, not bytes.
        {"шлюз-офиса", 10, 20, false, SizeUnit::Bytes, "шлюз-офиса     \t          10\t          20"},
        {"", 10, 20, false, SizeUnit::Bytes, "               \t          10\t          20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(formatReportLine(c.address, c.received, c.sent, c.chooseFormat, c.unit), nbsp(c.line));
    }
}

using ReportPeriodLine = RussianRegionalTest;

TEST_F(ReportPeriodLine, ShowsTheWindowWithItsWords) {
    struct Case {
        ReportPeriod period;
        const char* line;
    };
    // Start and end are fractions of a day, each printed after its own word. An end of 1 prints as
    // 24:00 rather than 00:00, and 0 prints as 00:00.
    const std::vector<Case> cases = {
        {{"with", "before", 0, 1}, "Period:\twith 00:00\tbefore 24:00"},
        {{"before", "after", encodeTime(8, 0, 0), encodeTime(18, 0, 0)},
         "Period:\tbefore 08:00\tafter 18:00"},
        {{"with", "before", encodeTime(8, 30, 0), encodeTime(23, 59, 0)},
         "Period:\twith 08:30\tbefore 23:59"},
        // An end that only misses the end of the day by arithmetic noise is still the whole day.
        {{"with", "before", encodeTime(0, 10, 0), 1.0 - 1e-12}, "Period:\twith 00:10\tbefore 24:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(formatReportPeriodLine(c.period), c.line);
    }
}

TEST_F(ReportText, BlocksAndTotalFollowTheTickedBoxes) {
    fillUneven();
    // Expected lines for each of the four fillUneven rows in the plain format, reused by every
    // case below.
    const std::string a = "10.1.1.1       \t         100\t          10";
    const std::string b = "10.1.1.2       \t         200\t          20";
    const std::string c = "10.2.2.1       \t        1000\t           1";
    const std::string d = "10.2.2.2       \t        3000\t           3";
    const std::string totalOfSources = "Total:         \t         300\t          30";
    const std::string totalOfDestinations = "Total:         \t        4000\t           4";

    struct Case {
        const char* what;
        bool sources;
        bool destinations;
        bool total;
        std::string text;
    };
    // When the source block is shown, the total is taken from the sources. Otherwise it comes from
    // the destinations, even when no block is listed. The period line and the blank line after it
    // appear in every case, including "nothing".
    const std::vector<Case> cases = {
        {"all", true, true, true,
         crlf({kPeriod, "", kSrcHeader, a, b, "", kDstHeader, c, d, totalOfSources})},
        {"total only: added from the destinations", false, false, true,
         crlf({kPeriod, "", totalOfDestinations})},
        {"sources and total", true, false, true, crlf({kPeriod, "", kSrcHeader, a, b, "", totalOfSources})},
        {"destinations and total", false, true, true,
         crlf({kPeriod, "", kDstHeader, c, d, totalOfDestinations})},
        {"no total", true, true, false, crlf({kPeriod, "", kSrcHeader, a, b, "", kDstHeader, c, d})},
        {"destinations only", false, true, false, crlf({kPeriod, "", kDstHeader, c, d})},
        {"nothing", false, false, false, crlf({kPeriod, ""})},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const ReportOptions options{.sources = k.sources, .destinations = k.destinations, .total = k.total};
        EXPECT_EQ(buildReportText(options, {.sources = src, .destinations = dst}), k.text);
    }
}

TEST_F(ReportText, RowsFollowTheTablesCurrentOrder) {
    fillUneven();
    // Both tables are sorted in descending order, and the report follows the sorted order rather
    // than insertion order.
    src.sortByField(SumField::SRecv, true);
    dst.sortByField(SumField::SSent, true);
    const ReportOptions options{.total = false};
    EXPECT_EQ(
        buildReportText(options, {.sources = src, .destinations = dst}),
        crlf({kPeriod, "", kSrcHeader, "10.1.1.2       \t         200\t          20",
              "10.1.1.1       \t         100\t          10", "", kDstHeader,
              "10.2.2.2       \t        3000\t           3", "10.2.2.1       \t        1000\t           1"}));
}

TEST_F(ReportText, TotalsAddBytesBeforeTheyAreFormatted) {
    addRow(src, "10.1.1.1", 512, 1536);
    addRow(src, "10.1.1.2", 512, 1536);
    // Totals add raw bytes before any unit is applied. Each row shows 512 as 1 kb and 1536 as 2
    // kb, yet the sums 1024 and 3072 print as 1 kb and 3 kb, not 2 and 4.
    const ReportOptions options{.destinations = false, .chooseFormat = true, .unit = SizeUnit::KiloBytes};
    EXPECT_EQ(buildReportText(options, {.sources = src, .destinations = dst}),
              crlf({kPeriod, "", kSrcHeader, "10.1.1.1       \t           1 kb\t           2 kb",
                    "10.1.1.2       \t           1 kb\t           2 kb", "",
                    "Total:         \t           1 kb\t           3 kb"}));
}

TEST_F(ReportText, OnlySelectedCopiesTheSelectionBottomMostFirst) {
    std::vector<RowId> s;
    for (int i = 1; i <= 5; ++i)
        s.push_back(addRow(src, "10.1.1." + std::to_string(i), i * 100, i * 10));
    const RowId d0 = addRow(dst, "10.2.2.1", 1000, 1);
    addRow(dst, "10.2.2.2", 3000, 3);
    const RowId d2 = addRow(dst, "10.2.2.3", 5000, 5);
    // Largest first: 10.1.1.5 at the top, 10.1.1.1 at the bottom.
    src.sortByField(SumField::SRecv, true);

    // The selection order given here does not matter. Selected rows are printed from the bottom of
    // the table's current order upward, so the sources come out as .2, .3, .5 and the unsorted
    // destinations as .3, .1.
    const std::vector<RowId> selectedSources = {s[1], s[4], s[2]};
    const std::vector<RowId> selectedDestinations = {d2, d0};
    const ReportSource source{.sources = src,
                              .destinations = dst,
                              .selectedSources = selectedSources,
                              .selectedDestinations = selectedDestinations};

    // The total sums only the selected source rows: 200+300+500 = 1000 and 20+30+50 = 100.
    const ReportOptions all{.onlySelected = true};
    EXPECT_EQ(
        buildReportText(all, source),
        crlf({kPeriod, "", kSrcHeader, "10.1.1.2       \t         200\t          20",
              "10.1.1.3       \t         300\t          30", "10.1.1.5       \t         500\t          50",
              "", kDstHeader, "10.2.2.3       \t        5000\t           5",
              "10.2.2.1       \t        1000\t           1", "Total:         \t        1000\t         100"}));

    // With both blocks off, the total comes from the selected destinations: 5000+1000 = 6000 and
    // 5+1 = 6.
    const ReportOptions totalOnly{.sources = false, .destinations = false, .onlySelected = true};
    EXPECT_EQ(buildReportText(totalOnly, source),
              crlf({kPeriod, "", "Total:         \t        6000\t           6"}));

    // Without the box the selection plays no part.
    const ReportOptions everyRow{.destinations = false};
    // Every source row is printed from the top of the sorted order down, and the total is the full
    // sum 100+…+500 = 1500.
    EXPECT_EQ(
        buildReportText(everyRow, source),
        crlf({kPeriod, "", kSrcHeader, "10.1.1.5       \t         500\t          50",
              "10.1.1.4       \t         400\t          40", "10.1.1.3       \t         300\t          30",
              "10.1.1.2       \t         200\t          20", "10.1.1.1       \t         100\t          10",
              "", "Total:         \t        1500\t         150"}));
}

TEST_F(ReportText, OnlySelectedWithoutSelectionCopiesHeadersAndZeroTotals) {
    fillUneven();
    // No selection is passed, so both blocks print only their headers and the total is zero.
    const ReportOptions options{.onlySelected = true};
    EXPECT_EQ(buildReportText(options, {.sources = src, .destinations = dst}),
              crlf({kPeriod, "", kSrcHeader, "", kDstHeader, "Total:         \t           0\t           0"}));
}

TEST_F(ReportText, SelectedRowsThatAreNotShownAreLeftOut) {
    const RowId shown = addRow(src, "10.1.1.1", 100, 10);
    const RowId hidden = addRow(src, "10.1.1.2", 200, 20);
    // The filter hides one row. The selection then mixes that hidden row, an id (77) that is not a
    // stored row, and a duplicate of the shown row. Only one copy of the shown row remains, and
    // the total of 100/10 confirms the duplicate is counted once.
    src.setFilterCallback([hidden](const RecordTable&, RowId row) { return row != hidden; });
    src.setRowFilter(true);

    const std::vector<RowId> selected = {hidden, shown, 77, shown};
    const ReportOptions options{.destinations = false, .onlySelected = true};
    EXPECT_EQ(buildReportText(options, {.sources = src, .destinations = dst, .selectedSources = selected}),
              crlf({kPeriod, "", kSrcHeader, "10.1.1.1       \t         100\t          10", "",
                    "Total:         \t         100\t          10"}));
}

TEST_F(ReportText, EmptySummariesGiveHeadersAndZeroTotals) {
    const ReportPeriod outside{"before", "after", encodeTime(8, 0, 0), encodeTime(18, 0, 0)};
    const std::string header = "Period:\tbefore 08:00\tafter 18:00";
    // Default options print both headers and a total. An empty table contributes no lines and zero
    // to the total, and the period words come from the ReportPeriod in the source.
    EXPECT_EQ(buildReportText({}, {.sources = src, .destinations = dst, .period = outside}),
              crlf({header, "", kSrcHeader, "", kDstHeader, "Total:         \t           0\t           0"}));

    const ReportOptions mega{.chooseFormat = true, .unit = SizeUnit::MegaBytes};
    src.close();
    dst.close();
    // Closed tables give the same headers, and the zero total still follows the chosen unit: 0,000
    // Mb.
    EXPECT_EQ(
        buildReportText(mega, {.sources = src, .destinations = dst, .period = outside}),
        crlf({header, "", kSrcHeader, "", kDstHeader, "Total:         \t       0,000 Mb\t       0,000 Mb"}));
}

class ReportTextNames : public ReportText {
protected:
    // The resolver table is opened and the cache hooks are installed before any names are added.
    // Only two of the example addresses get names, so the others stay dotted.
    ReportTextNames() : resolv(resolvSchema()), names(resolv) {
        resolv.open();
        names.installHooks();
        addName("192.168.1.10", "fileserver.office.local");
        addName("10.0.0.1", "шлюз-офиса");
    }

    // A resolver row is inserted, its host name and address text are filled in, and the row is
    // committed by postRow.
    void addName(std::string_view dotted, std::string_view name) {
        resolv.insertRow();
        resolv.setField(ResolvField::HostName, Cell::text(name));
        HostNameCache::enterAddressText(resolv, dotted);
        resolv.postRow();
    }

    // resolv is declared before names so it is constructed first; names is built from it in the
    // initializer list.
    RecordTable resolv;
    HostNameCache names;
};

TEST_F(ReportTextNames, AddressesShowAsHostNamesWhenNamesAreOn) {
    fillExample();
    const ReportOptions options{.total = false};
    const std::string dotted =
        crlf({kPeriod, "", kSrcHeader, "192.168.1.10   \t     1536000\t      204800",
              "192.168.1.11   \t       10240\t        2048", "", kDstHeader,
              "10.0.0.1       \t     1000000\t      200000", "10.0.0.2       \t      546240\t        6848"});

    // Named addresses replace the dotted text. The long name is not padded or cut and shifts its
    // line right, while the Cyrillic name is padded by characters to 15.
    EXPECT_EQ(
        buildReportText(options, {.sources = src, .destinations = dst, .names = &names}),
        crlf({kPeriod, "", kSrcHeader, "fileserver.office.local\t     1536000\t      204800",
              "192.168.1.11   \t       10240\t        2048", "", kDstHeader,
              "шлюз-офиса     \t     1000000\t      200000", "10.0.0.2       \t      546240\t        6848"}));

    // With resolving switched off, the cache is still passed but the report returns to dotted
    // addresses.
    names.setResolv(false);
    EXPECT_EQ(buildReportText(options, {.sources = src, .destinations = dst, .names = &names}), dotted);

    // Passing no cache at all gives the same dotted report.
    EXPECT_EQ(buildReportText(options, {.sources = src, .destinations = dst}), dotted);
}

} // namespace
} // namespace vdx::test
