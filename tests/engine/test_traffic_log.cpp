/*
 * Tests parseTrafficLog, which reads blocks that open with a "--- Time:" header and hold record
 * lines. It stores one row per good record in ws.mLog, sets the MAC and TOS marks in ws.state,
 * reports bad lines through feedback, and feeds the accumulator that buildSummaryReport later
 * turns into mSrc, mDst and totals. trafficRows and sourceAddresses turn stored rows back into
 * text, so expectations can be written as the log shows them. The parameterised suites cover field
 * parsing, marks, line errors after which the block goes on, and run failures that stop the whole
 * reading. Summary checks must call buildSummaryReport after parsing.
 */
#include "log_fixture.h"

#include "ingest/traffic_log_parser.h"
#include "present/datetime_format.h"
#include "report/summary.h"
#include "tables/address.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

using namespace std::literals;

// kHeader dates every record of its block. kGoodLine is a valid record placed after bad lines to
// show that the block goes on.
constexpr std::string_view kHeader = "--- Time: 2004-01-05 12:34:56";
constexpr std::string_view kGoodLine = " TCP 10.9.9.9 1 10.8.8.8 2 3 4";

// One traffic row in readable form.
struct TrafficRow {
    // Every field is held as text, so a source port read as "client" and an empty MAC compare
    // directly. The defaulted operator== lets EXPECT_EQ compare whole vectors, and operator<<
    // prints the mismatching rows.
    std::string time;
    std::string proto;
    std::string src, srcMac, srcPort;
    std::string dst, dstMac, dstPort;
    int64_t sent = 0;
    int64_t received = 0;
    std::string tos;
    bool operator==(const TrafficRow&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TrafficRow& r) {
    return os << "{" << r.time << " " << r.proto << " " << r.src << " (" << r.srcMac << ") " << r.srcPort
              << " -> " << r.dst << " (" << r.dstMac << ") " << r.dstPort << " sent " << r.sent << " recv "
              << r.received << " tos '" << r.tos << "'}";
}

// Walks stored rows in storage order, not visible rows, so the result follows the order in which
// the parser appended them.
std::vector<TrafficRow> trafficRows(const RecordTable& log) {
    std::vector<TrafficRow> rows;
    for (RowId r = 0; r < log.storedRows(); ++r) {
        TrafficRow row;
        row.time = formatDateTimeText("yyyy-mm-dd hh:nn:ss", log.realAt(r, LogField::Time));
        row.proto = log.textAt(r, LogField::Proto);
        row.src = formatAddress(log.intAt(r, LogField::Src_IP));
        row.srcMac = log.textAt(r, LogField::Src_MAC);
        // A port goes back through Port and formatPort, so the stored value 65535 prints again as
        // "client" (see the expectation below).
        row.srcPort = formatPort(Port(log.intAt(r, LogField::Src_port)));
        row.dst = formatAddress(log.intAt(r, LogField::Dst_IP));
        row.dstMac = log.textAt(r, LogField::Dst_MAC);
        row.dstPort = formatPort(Port(log.intAt(r, LogField::Dst_port)));
        row.sent = log.intAt(r, LogField::Send);
        row.received = log.intAt(r, LogField::Recv);
        row.tos = log.textAt(r, LogField::TOS);
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> sourceAddresses(const RecordTable& log) {
    std::vector<std::string> out;
    for (RowId r = 0; r < log.storedRows(); ++r)
        out.push_back(formatAddress(log.intAt(r, LogField::Src_IP)));
    return out;
}

using TrafficLogTest = ParserTest;

TEST_F(TrafficLogTest, TwoRowExampleReadsEveryField) {
    // The second record carries a source MAC in parentheses, "client" as its source port and a
    // trailing "16" that becomes its TOS.
    parseTrafficLog(logFile({kHeader, " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000",
                             " UDP 192.168.0.2 (0A1B2C3D4E5F) client 10.0.0.53 53 64 128 16", ""}),
                    ws.state, feedback);

    const std::vector<TrafficRow> expected = {
        {"2004-01-05 12:34:56", "TCP", "192.168.0.2", "", "1025", "10.0.0.1", "", "80", 1500, 32000, ""},
        {"2004-01-05 12:34:56", "UDP", "192.168.0.2", "0A1B2C3D4E5F", "client", "10.0.0.53", "", "53", 64,
         128, "16"},
    };
    EXPECT_EQ(trafficRows(ws.mLog), expected);
    // "client" is stored as 65535 and only shown as text by formatPort.
    EXPECT_EQ(ws.mLog.intAt(1, LogField::Src_port), 65535);
    // With no MAC or TOS present, the fields are null; textAt still yields "" for them in
    // trafficRows.
    EXPECT_TRUE(ws.mLog.isNullAt(0, LogField::Src_MAC));
    EXPECT_TRUE(ws.mLog.isNullAt(0, LogField::TOS));
    // One record with a MAC and one with a TOS are enough to set both marks for the whole parse.
    EXPECT_TRUE(ws.state.macSeen);
    EXPECT_TRUE(ws.state.tosSeen);
    EXPECT_TRUE(errors().empty());
}

TEST_F(TrafficLogTest, ALogWithOtherLineEndsReadsAsWithCrLf) {
    const std::vector<std::string_view> lines = {kHeader,
                                                 " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000",
                                                 " UDP 10.0.0.2 client 10.0.0.3 53 64 128",
                                                 "",
                                                 "--- Time: 2004-01-05 13:00:00",
                                                 kGoodLine,
                                                 ""};
    std::vector<TrafficRow> expected;
    for (const char* end : {"\r\n", "\n", "\r"}) {
        // "\n" labels LF; for the two strings starting with '\r', a non-zero second byte means
        // "\r\n" and a terminator means a lone CR.
        SCOPED_TRACE(end[0] == '\n' ? "LF" : end[1] ? "CR LF" : "CR");
        std::string file;
        for (std::string_view line : lines)
            file.append(line).append(end);
        writeFileBytes(dir.file("log.txt"), file);
        // Rows are cleared before each run so that every line ending is checked on its own three
        // rows.
        ws.mLog.clearRows();
        parseTrafficLog(dir.file("log.txt"), ws.state, feedback);
        EXPECT_TRUE(errors().empty());
        // The first run, CR LF, fixes the expectation: two records from the first block and one
        // from the second. LF and CR runs must give the same rows.
        if (expected.empty()) expected = trafficRows(ws.mLog);
        EXPECT_EQ(expected.size(), 3u);
        EXPECT_EQ(trafficRows(ws.mLog), expected);
    }
}

TEST_F(TrafficLogTest, EveryRecordReachesTheAccumulatorUnderBothAddressesWithTheBlockDate) {
    parseTrafficLog(logFile({kHeader, " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000",
                             " UDP 192.168.0.2 (0A1B2C3D4E5F) client 10.0.0.53 53 64 128 16", ""}),
                    ws.state, feedback);
    // The summary is built from what the parser put into the accumulator, so it must come after
    // parseTrafficLog.
    buildSummaryReport(ws.accumulator, ws.mSrc, ws.mDst, ws.totals, feedback);

    ASSERT_EQ(ws.mSrc.storedRows(), 1u);
    EXPECT_EQ(formatAddress(ws.mSrc.intAt(0, SumField::IP)), "192.168.0.2");
    EXPECT_EQ(ws.mSrc.intAt(0, SumField::SRecv), 32128);
    EXPECT_EQ(ws.mSrc.intAt(0, SumField::SSent), 1564);
    EXPECT_EQ(ws.mSrc.intAt(0, SumField::Count), 2);
    // The accumulator gets the day of the block, without its time.
    EXPECT_EQ(ws.mSrc.realAt(0, SumField::LastDay), day(2004, 1, 5));
    EXPECT_EQ(ws.mDst.storedRows(), 2u);
    EXPECT_EQ(ws.totals.received, 32128);
    EXPECT_EQ(ws.totals.sent, 1564);
}

struct RecordCase {
    const char* what;
    std::string_view line;
    TrafficRow expected;
};

// Only the case name is printed, so a failing case is named instead of dumping its fields.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.what;
}

class TrafficRecordLine : public ParserTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(TrafficRecordLine, IsStoredAs) {
    parseTrafficLog(logFile({kHeader, GetParam().line, ""}), ws.state, feedback);
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(trafficRows(ws.mLog), std::vector<TrafficRow>{GetParam().expected});
}

// The block time every RecordCase expects, taken from kHeader.
const std::string kT = "2004-01-05 12:34:56";

INSTANTIATE_TEST_SUITE_P(
    Fields, TrafficRecordLine,
    ::testing::Values(
        RecordCase{"runs_of_spaces",
                   "    TCP   192.168.0.2  1025    10.0.0.1 80  1500   32000",
                   {kT, "TCP", "192.168.0.2", "", "1025", "10.0.0.1", "", "80", 1500, 32000, ""}},
        RecordCase{"source_address_of_16_characters_cut_to_15",
                   " TCP 192.168.100.1001 1025 10.0.0.1 80 1 2",
                   {kT, "TCP", "192.168.100.100", "", "1025", "10.0.0.1", "", "80", 1, 2, ""}},
        RecordCase{"destination_mac",
                   " TCP 192.168.0.2 1025 10.0.0.1 (AABBCCDDEEFF) 80 1 2",
                   {kT, "TCP", "192.168.0.2", "", "1025", "10.0.0.1", "AABBCCDDEEFF", "80", 1, 2, ""}},
        RecordCase{"mac_text_cut_to_15",
                   " TCP 192.168.0.2 (00112233445566778899) 1025 10.0.0.1 80 1 2",
                   {kT, "TCP", "192.168.0.2", "001122334455667", "1025", "10.0.0.1", "", "80", 1, 2, ""}},
        RecordCase{"protocol_cut_to_5",
                   " ICMPv6 192.168.0.2 0 10.0.0.1 0 1 2",
                   {kT, "ICMPv", "192.168.0.2", "", "0", "10.0.0.1", "", "0", 1, 2, ""}},
        RecordCase{"tos_is_the_rest_cut_to_6",
                   " TCP 192.168.0.2 1025 10.0.0.1 80 1 2 a b cdefgh",
                   {kT, "TCP", "192.168.0.2", "", "1025", "10.0.0.1", "", "80", 1, 2, "a b cd"}},
        RecordCase{"client_on_both_sides",
                   " UDP 10.0.0.2 client 10.0.0.3 client 5 6",
                   {kT, "UDP", "10.0.0.2", "", "client", "10.0.0.3", "", "client", 5, 6, ""}},
        RecordCase{"fraction_with_the_regional_separator_rounds",
                   " TCP 10.0.0.2 1 10.0.0.3 2 1500,6 99,2",
                   {kT, "TCP", "10.0.0.2", "", "1", "10.0.0.3", "", "2", 1501, 99, ""}},
        // Counts of nineteen digits are read exactly, not through a floating-point number.
        RecordCase{
            "counts_of_nineteen_digits",
            " TCP 10.0.0.2 1 10.0.0.3 2 9223372036854775807 1000000000000000001",
            {kT, "TCP", "10.0.0.2", "", "1", "10.0.0.3", "", "2", INT64_MAX, 1000000000000000001, ""}}),
    [](const auto& info) { return std::string(info.param.what); });

// The marks expected in ws.state after parsing one record line.
struct MarkCase {
    const char* what;
    std::string_view line;
    bool macSeen;
    bool tosSeen;
};

void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.what;
}

class TrafficMarks : public ParserTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(TrafficMarks, AreSetByTheLine) {
    parseTrafficLog(logFile({kHeader, GetParam().line, ""}), ws.state, feedback);
    EXPECT_EQ(ws.state.macSeen, GetParam().macSeen);
    EXPECT_EQ(ws.state.tosSeen, GetParam().tosSeen);
}

// The marks come from what was seen while scanning, not from stored rows. A trailing space after
// the received count sets tosSeen though the TOS is empty, and a MAC sets macSeen even when a
// later field makes the line an error.
INSTANTIATE_TEST_SUITE_P(
    Lines, TrafficMarks,
    ::testing::Values(
        MarkCase{"plain", " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000", false, false},
        MarkCase{"source_mac_and_tos", " UDP 192.168.0.2 (0A1B) client 10.0.0.53 53 64 128 16", true, true},
        MarkCase{"destination_mac_only", " TCP 192.168.0.2 1025 10.0.0.1 (0A1B) 80 1 2", true, false},
        MarkCase{"space_after_received_count", " TCP 192.168.0.2 1025 10.0.0.1 80 1 2 ", false, true},
        MarkCase{"mac_on_a_line_that_fails_later", " TCP 192.168.0.2 (0A1B) x 10.0.0.1 80 1 2", true, false}),
    [](const auto& info) { return std::string(info.param.what); });

// A trailing space gives an empty TOS text that is stored, unlike a line without it, whose TOS
// stays null.
TEST_F(TrafficLogTest, SpaceAfterReceivedCountStoresAnEmptyTos) {
    parseTrafficLog(logFile({kHeader, " TCP 192.168.0.2 1025 10.0.0.1 80 1 2 ", ""}), ws.state, feedback);
    ASSERT_EQ(ws.mLog.storedRows(), 1u);
    EXPECT_EQ(ws.mLog.intAt(0, LogField::Recv), 2);
    EXPECT_EQ(ws.mLog.textAt(0, LogField::TOS), "");
}

// One record line that must produce a line error, with the tail of the expected message.
struct LineErrorCase {
    const char* what;
    std::string_view line;
    std::string_view expected; // after "Время 2004-01-05 12:34:56 - IP источника "
};

void PrintTo(const LineErrorCase& c, std::ostream* os) {
    *os << c.what;
}

class TrafficLineError : public ParserTest, public ::testing::WithParamInterface<LineErrorCase> {};

// The bad line gives no row and nothing for the accumulator; the block goes on after it.
TEST_P(TrafficLineError, IsListedAndTheBlockGoesOn) {
    parseTrafficLog(logFile({kHeader, GetParam().line, kGoodLine, ""}), ws.state, feedback);

    // Each message starts with the block time and the source label; the case supplies the source
    // and destination texts as far as they were read, and the reason.
    const std::vector<std::string> expected = {"Время 2004-01-05 12:34:56 - IP источника " +
                                               std::string(GetParam().expected)};
    EXPECT_EQ(errors(), expected);
    // Only kGoodLine is stored, so the bad line neither added a row nor stopped the block.
    EXPECT_EQ(sourceAddresses(ws.mLog), std::vector<std::string>{"10.9.9.9"});
    buildSummaryReport(ws.accumulator, ws.mSrc, ws.mDst, ws.totals, feedback);
    // One source and one destination in the summary prove that the bad line put nothing into the
    // accumulator.
    EXPECT_EQ(ws.totals.sourceCount, 1);
    EXPECT_EQ(ws.totals.destinationCount, 1);
}

// The quoted texts follow how far the line was read. With a space after the source address the
// source text is kept, without it the source text is empty. For a bad address part or port the
// reason quotes "32000", not the text that was wrong. A count one above the largest 64-bit value
// is a line error, not a run failure.
INSTANTIATE_TEST_SUITE_P(
    Lines, TrafficLineError,
    ::testing::Values(
        LineErrorCase{"ends_after_source_address_and_space", " TCP 192.168.0.2 ",
                      R"("192.168.0.2" IP назначения "" Обрыв строки.)"},
        LineErrorCase{"ends_right_after_source_address", " TCP 192.168.0.2",
                      R"("" IP назначения "" Неверный тип полей Recv или Send ("" не является целым))"},
        LineErrorCase{"ends_after_destination_address_and_space", " TCP 192.168.0.2 1025 10.0.0.1 ",
                      R"("192.168.0.2" IP назначения "10.0.0.1" Обрыв строки.)"},
        LineErrorCase{
            "no_received_count", " TCP 192.168.0.2 1025 10.0.0.1 80 1500",
            R"("192.168.0.2" IP назначения "10.0.0.1" Неверный тип полей Recv или Send ("" не является целым))"},
        LineErrorCase{"two_spaces", "  ", R"("" IP назначения "" Обрыв строки.)"},
        LineErrorCase{
            "sent_count_not_a_number", " TCP 192.168.0.2 1025 10.0.0.1 80 15x0 32000",
            R"("192.168.0.2" IP назначения "10.0.0.1" Неверный тип полей Recv или Send ("15x0" не является целым))"},
        LineErrorCase{
            "received_count_not_a_number", " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32k 16",
            R"("192.168.0.2" IP назначения "10.0.0.1" Неверный тип полей Recv или Send ("32k" не является целым))"},
        LineErrorCase{
            "address_part_not_a_number", " TCP 192.168.0.x 1025 10.0.0.1 80 1500 32000",
            R"("192.168.0.x" IP назначения "10.0.0.1" Неверный тип полей Recv или Send ("32000" не является целым))"},
        LineErrorCase{
            "port_not_a_number", " TCP 192.168.0.2 1025 10.0.0.1 http 1500 32000 16",
            R"("192.168.0.2" IP назначения "10.0.0.1" Неверный тип полей Recv или Send ("32000" не является целым))"},
        LineErrorCase{
            "code_page_text_in_an_address", " TCP \xC0\xC1\xC2 1025 10.0.0.1 80 1500 32000",
            R"("АБВ" IP назначения "10.0.0.1" Неверный тип полей Recv или Send ("32000" не является целым))"},
        LineErrorCase{
            "count_beyond_64_bits", " TCP 192.168.0.2 1025 10.0.0.1 80 9223372036854775808 1",
            R"("192.168.0.2" IP назначения "10.0.0.1" Неверный тип полей Recv или Send ("9223372036854775808" не является целым))"}),
    [](const auto& info) { return std::string(info.param.what); });

// A header with no empty line before it is read as a record: "Time:" lands in the source address
// and the line is an error. The block is not renewed, so the next record keeps the first block's
// time.
TEST_F(TrafficLogTest, HeaderWithoutEmptyLineBeforeItIsALineErrorAndKeepsTheFirstBlockTime) {
    parseTrafficLog(logFile({kHeader, " TCP 10.0.0.1 1 10.0.0.2 2 3 4", "--- Time: 2004-01-05 13:00:00",
                             " TCP 10.0.0.5 1 10.0.0.6 2 3 4", ""}),
                    ws.state, feedback);

    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], R"(Время 2004-01-05 12:34:56 - IP источника "Time:" IP назначения "" )"
                           R"(Неверный тип полей Recv или Send ("" не является целым))");
    ASSERT_EQ(ws.mLog.storedRows(), 2u);
    EXPECT_EQ(ws.mLog.realAt(1, LogField::Time), at(2004, 1, 5, 12, 34, 56));
}

// The "Realtime" line is reported with its own text after the block time and ends the block. The
// record after it is skipped, and reading resumes only at the next header.
TEST_F(TrafficLogTest, RealtimeLineIsANoticeAndEndsTheBlock) {
    parseTrafficLog(logFile({kHeader, " TCP 10.0.0.1 1 10.0.0.2 2 3 4", " Realtime statistics follow",
                             " TCP 10.0.0.3 1 10.0.0.2 2 3 4", "", "--- Time: 2004-01-05 13:00:00",
                             " TCP 10.0.0.4 1 10.0.0.2 2 3 4", ""}),
                    ws.state, feedback);

    EXPECT_EQ(errors(), std::vector<std::string>{"Время 2004-01-05 12:34:56 -  Realtime statistics follow"});
    EXPECT_EQ(sourceAddresses(ws.mLog), (std::vector<std::string>{"10.0.0.1", "10.0.0.4"}));
}

// A line of one space ends the block without an error. "--- next" carries no time, yet it reopens
// a block dated with the last header's time, 12:34:56.
TEST_F(TrafficLogTest, LineOfOneSpaceEndsTheBlockAndAnOpenerReusesTheLastHeader) {
    parseTrafficLog(logFile({kHeader, " TCP 10.0.0.1 1 10.0.0.2 2 3 4", " ", " TCP 10.0.0.3 1 10.0.0.2 2 3 4",
                             "--- next", " TCP 10.0.0.4 1 10.0.0.2 2 3 4"}),
                    ws.state, feedback);

    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(sourceAddresses(ws.mLog), (std::vector<std::string>{"10.0.0.1", "10.0.0.4"}));
    EXPECT_EQ(ws.mLog.realAt(1, LogField::Time), at(2004, 1, 5, 12, 34, 56));
}

// Only a line starting with "--- " opens a block, so the records here, including the one after an
// undashed "Time:" line, are all skipped.
TEST_F(TrafficLogTest, FileWithoutHeadersAddsNothing) {
    parseTrafficLog(logFile({" TCP 10.0.0.1 1 10.0.0.2 2 3 4", "", "Time: 2004-01-05 12:34:56",
                             " TCP 10.0.0.3 1 10.0.0.2 2 3 4"}),
                    ws.state, feedback);
    buildSummaryReport(ws.accumulator, ws.mSrc, ws.mDst, ws.totals, feedback);

    EXPECT_EQ(ws.mLog.storedRows(), 0u);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(ws.totals.sourceCount, 0);
}

// wholeFile is set for this run; a "---" opener seen before any header dates its block 0.0.
TEST_F(TrafficLogTest, BlockBeforeAnyHeaderIsDatedZero) {
    ws.state.wholeFile = true;
    parseTrafficLog(logFile({"--- opened without a time", " TCP 10.0.0.1 1 10.0.0.2 2 3 4", ""}), ws.state, feedback);
    ASSERT_EQ(ws.mLog.storedRows(), 1u);
    EXPECT_EQ(ws.mLog.realAt(0, LogField::Time), 0.0);
}

// A header and a following line, one of which makes the whole reading fail with the expected text.
struct FailureCase {
    const char* what;
    std::string_view header;
    std::string_view line;
    std::string_view expected;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class TrafficRunFailure : public ParserTest, public ::testing::WithParamInterface<FailureCase> {};

// The failure ends the reading at once: the records before it stay, nothing after it is read.
TEST_P(TrafficRunFailure, EndsTheReadingWithItsText) {
    // A good record sits before the failing line and more records follow it, including a second
    // block. At most one row may be stored: a header failure stores none, and a record failure
    // keeps the record before it.
    const std::string path = logFile({GetParam().header, " TCP 10.0.0.1 1 10.0.0.2 2 3 4", GetParam().line,
                                      " TCP 10.0.0.3 1 10.0.0.2 2 3 4", "", "--- Time: 2004-01-05 13:00:00",
                                      " TCP 10.0.0.4 1 10.0.0.2 2 3 4", ""});
    // runFailureOf returns the text of the failure that ended the reading.
    EXPECT_EQ(runFailureOf([&] { parseTrafficLog(path, ws.state, feedback); }), GetParam().expected);
    EXPECT_LE(ws.mLog.storedRows(), 1u);
    // A run failure is not added to the list of line errors.
    EXPECT_TRUE(errors().empty());
}

// Ports above 65535, an address part above 255 and an address of five parts fail with the range
// message. A bad header date or time quotes the text it read. With the NUL inside the time, the
// quote holds eight bytes, NUL included, and the final 6 falls outside it.
INSTANTIATE_TEST_SUITE_P(
    Lines, TrafficRunFailure,
    ::testing::Values(FailureCase{"port_of_seven_digits", kHeader, " TCP 192.168.0.2 1234567 10.0.0.1 80 1 2",
                                  "Ошибка выхода за границы (Range check)"},
                      FailureCase{"destination_port_above_65535", kHeader,
                                  " TCP 192.168.0.2 1025 10.0.0.1 65536 1 2",
                                  "Ошибка выхода за границы (Range check)"},
                      FailureCase{"address_part_above_255", kHeader,
                                  " TCP 192.168.0.256 1025 10.0.0.1 80 1 2",
                                  "Ошибка выхода за границы (Range check)"},
                      FailureCase{"address_of_five_parts", kHeader, " TCP 10.1.2.3.4 1025 10.0.0.1 80 1 2",
                                  "Ошибка выхода за границы (Range check)"},
                      FailureCase{"bad_header_date", "--- Time: 2004-13-05 12:34:56",
                                  " TCP 10.0.0.9 1 10.0.0.2 2 3 4", "'2004-13-05' - неверная дата"},
                      FailureCase{"bad_header_time", "--- Time: 2004-01-05 12:61:56",
                                  " TCP 10.0.0.9 1 10.0.0.2 2 3 4", "'12:61:56' - неверное время"},
                      FailureCase{"header_cut_short", "--- Time: 2004-01", " TCP 10.0.0.9 1 10.0.0.2 2 3 4",
                                  "'2004-01' - неверная дата"},
                      // A NUL is a byte of the text like any other: the whole text is told.
                      FailureCase{"time_with_a_nul",
                                  "--- Time: 2004-01-05 12:3\0"
                                  "6:56"sv,
                                  " TCP 10.0.0.9 1 10.0.0.2 2 3 4",
                                  "'12:3\0"
                                  "6:5' - неверное время"sv}),
    [](const auto& info) { return std::string(info.param.what); });

// The range failure is on the second record, so only the first one stays.
TEST_F(TrafficLogTest, RangeFailureKeepsTheRecordsReadBeforeIt) {
    const std::string path =
        logFile({kHeader, " TCP 10.0.0.1 1 10.0.0.2 2 3 4", " TCP 10.0.0.3 1 10.0.0.2 1234567 3 4", ""});
    EXPECT_EQ(runFailureOf([&] { parseTrafficLog(path, ws.state, feedback); }),
              "Ошибка выхода за границы (Range check)");
    EXPECT_EQ(sourceAddresses(ws.mLog), std::vector<std::string>{"10.0.0.1"});
}

// The stop is requested while the first block is being read. All three records of that block are
// stored, and the record of the second block is not.
TEST_F(TrafficLogTest, StopDuringABlockTakesEffectAtItsEnd) {
    feedback.stopAfterPumps(3);
    parseTrafficLog(logFile({kHeader, " TCP 10.0.0.1 1 10.0.0.2 2 3 4", " TCP 10.0.0.3 1 10.0.0.2 2 3 4",
                             " TCP 10.0.0.5 1 10.0.0.2 2 3 4", "", "--- Time: 2004-01-05 13:00:00",
                             " TCP 10.0.0.7 1 10.0.0.2 2 3 4", ""}),
                    ws.state, feedback);
    EXPECT_EQ(sourceAddresses(ws.mLog), (std::vector<std::string>{"10.0.0.1", "10.0.0.3", "10.0.0.5"}));
}

// A header and a hundred record lines of equal length.
std::vector<std::string> hundredRecords() {
    std::vector<std::string> lines = {std::string(kHeader)};
    for (int i = 0; i < 100; ++i)
        lines.push_back(" TCP 10.0.0." + std::to_string(100 + i) + " 1025 10.0.0.1 80 15 32");
    return lines;
}

struct CpuCase {
    int cpuUsage;
    int pauseMs; // 0: no pause at all
};

void PrintTo(const CpuCase& c, std::ostream* os) {
    *os << "CPUsage " << c.cpuUsage;
}

class TrafficCpuUsage : public ParserTest, public ::testing::WithParamInterface<CpuCase> {};

// cpuUsage 10 gives no pause, 5 gives pauses of 25 ms and 0 gives pauses of 50 ms, one after each
// tenth of the file.
TEST_P(TrafficCpuUsage, PausesAfterEveryTenthOfTheFile) {
    ws.state.cpuUsage = GetParam().cpuUsage;
    const std::string path = dir.file("big.txt");
    writeLogFile(path, hundredRecords());
    parseTrafficLog(path, ws.state, feedback);

    ASSERT_EQ(ws.mLog.storedRows(), 100u);
    // realPauses holds only pauses actually taken, so an empty list means the reading never
    // waited.
    const std::vector<int> pauses = feedback.realPauses();
    if (GetParam().pauseMs == 0) {
        EXPECT_TRUE(pauses.empty());
        return;
    }
    // Nine or ten pauses are allowed, since the pause at the last tenth may fall at the end of the
    // file.
    EXPECT_GE(pauses.size(), 9u);
    EXPECT_LE(pauses.size(), 10u);
    for (int ms : pauses)
        EXPECT_EQ(ms, GetParam().pauseMs);
}

// Each case is named after its cpuUsage, such as "cpu5".
INSTANTIATE_TEST_SUITE_P(Settings, TrafficCpuUsage,
                         ::testing::Values(CpuCase{10, 0}, CpuCase{5, 25}, CpuCase{0, 50}),
                         [](const auto& info) { return "cpu" + std::to_string(info.param.cpuUsage); });

} // namespace
} // namespace vdx::test
