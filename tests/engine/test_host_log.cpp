/*
 * Tests parseHostLog, which reads host-log request lines into the HTTP table of the workspace ws
 * and reports through feedback. A line holds a date and time, a request number, kind and
 * completion codes, a method, a host, source and destination address:port, and sent and received
 * counts. httpRows reads stored rows back as text so whole rows compare at once. The cases cover
 * three outcomes: a line stored, a bad line listed while reading goes on, and a failure that ends
 * the run with no rows stored. The display texts of kind and completion codes are checked last.
 */
#include "log_fixture.h"

#include "ingest/host_log_parser.h"
#include "present/datetime_format.h"
#include "tables/address.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

// One request row in readable form; empty fields read as "-".
struct HttpRow {
    // Every field is text, so rows compare with the defaulted == and a failed check prints them
    // with the operator<< below.
    std::string time;
    std::string id, kind, completion, method, host;
    std::string src, srcPort, dst, dstPort;
    std::string sent, received;
    bool operator==(const HttpRow&) const = default;
};

std::ostream& operator<<(std::ostream& os, const HttpRow& r) {
    return os << "{" << r.time << " #" << r.id << " " << r.kind << "/" << r.completion << " " << r.method
              << " " << r.host << " " << r.src << ":" << r.srcPort << " -> " << r.dst << ":" << r.dstPort
              << " sent " << r.sent << " recv " << r.received << "}";
}

// A null cell reads "-", so an empty port differs from port 0.
std::string intText(const RecordTable& t, RowId r, int f) {
    return t.isNullAt(r, f) ? "-" : std::to_string(t.intAt(r, f));
}

// Rows come out in stored order, with time in the yyyy-mm-dd hh:nn:ss pattern and addresses in
// dotted form, so expected rows read like the log line.
std::vector<HttpRow> httpRows(const RecordTable& http) {
    std::vector<HttpRow> rows;
    for (RowId r = 0; r < http.storedRows(); ++r) {
        HttpRow row;
        row.time = formatDateTimeText("yyyy-mm-dd hh:nn:ss", http.realAt(r, HttpField::Time));
        row.id = intText(http, r, HttpField::ID);
        row.kind = intText(http, r, HttpField::tHttp);
        row.completion = intText(http, r, HttpField::tcHttp);
        row.method = http.textAt(r, HttpField::mHttp);
        row.host = http.textAt(r, HttpField::HostName);
        row.src = formatAddress(http.intAt(r, HttpField::SrcIP));
        row.srcPort = intText(http, r, HttpField::SrcPort);
        row.dst = formatAddress(http.intAt(r, HttpField::DstIP));
        row.dstPort = intText(http, r, HttpField::DstPort);
        row.sent = intText(http, r, HttpField::Send);
        row.received = intText(http, r, HttpField::Recv);
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> hostNames(const RecordTable& http) {
    std::vector<std::string> out;
    for (RowId r = 0; r < http.storedRows(); ++r)
        out.emplace_back(http.textAt(r, HttpField::HostName));
    return out;
}

// The row the plain example line must give; other cases change one or two of its fields through
// withSource and withText.
const HttpRow kExampleRow = {"2004-01-05 12:34:56", "1",    "11",       "1",  "GET", "host1",
                             "192.168.0.2",         "1025", "10.0.0.1", "80", "420", "980"};

struct RequestCase {
    const char* what;
    std::string_view line;
    HttpRow expected;
};

// gtest uses a declared PrintTo to show a parameter, so a failing case is named by its what text.
void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.what;
}

class HostLogRequest : public ParserTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(HostLogRequest, IsStoredAs) {
    parseHostLog(logFile({GetParam().line}), ws.state, feedback);
    // The message, with its front(), is only built when the check fails, so an empty error list
    // never reaches front().
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(httpRows(ws.mHttp), std::vector<HttpRow>{GetParam().expected});
    // A plain request line must leave the tosSeen and macSeen flags of the parse state unset.
    EXPECT_FALSE(ws.state.tosSeen);
    EXPECT_FALSE(ws.state.macSeen);
}

HttpRow withSource(HttpRow row, std::string src) {
    row.src = std::move(src);
    return row;
}
HttpRow withText(HttpRow row, std::string method, std::string host) {
    row.method = std::move(method);
    row.host = std::move(host);
    return row;
}

// One word too many before the addresses is dropped, and words after the received count are
// ignored. The source keeps 15 characters, the method 10 and the host 31. An empty port, or an
// address with no colon, stores a null port.
INSTANTIATE_TEST_SUITE_P(
    Lines, HostLogRequest,
    ::testing::Values(
        RequestCase{"example", "2004-01-05 12:34:56 1 11 1 GET host1 192.168.0.2:1025 10.0.0.1:80 420 980",
                    kExampleRow},
        RequestCase{"extra_word_dropped",
                    "2004-01-05 12:34:56 1 11 1 GET host1 /a 192.168.0.2:1025 10.0.0.1:80 420 980",
                    kExampleRow},
        RequestCase{
            "trailing_word_ignored",
            "2004-01-05 12:34:56 1 11 1 GET host1 192.168.0.2:1025 10.0.0.1:80 420 980 trailing words",
            kExampleRow},
        RequestCase{"runs_of_spaces",
                    "2004-01-05 12:34:56   1  11 1 GET    host1 192.168.0.2:1025  10.0.0.1:80 420 980",
                    kExampleRow},
        RequestCase{"source_address_of_16_characters_cut_to_15",
                    "2004-01-05 12:34:56 1 11 1 GET host1 192.168.100.1001:1025 10.0.0.1:80 420 980",
                    withSource(kExampleRow, "192.168.100.100")},
        RequestCase{"method_and_host_cut",
                    "2004-01-05 12:34:56 1 11 1 PROPFINDXYZ "
                    "a-very-long-host-name.example.com 192.168.0.2:1025 10.0.0.1:80 420 980",
                    withText(kExampleRow, "PROPFINDXY", "a-very-long-host-name.example.c")},
        RequestCase{"empty_ports",
                    "2004-01-05 12:34:56 1 11 1 GET host1 192.168.0.2: 10.0.0.1 420 980",
                    {"2004-01-05 12:34:56", "1", "11", "1", "GET", "host1", "192.168.0.2", "-", "10.0.0.1",
                     "-", "420", "980"}}),
    [](const auto& info) { return std::string(info.param.what); });

struct LineErrorCase {
    const char* what;
    std::string_view line;
    std::string_view expected; // after "Время 2004-01-05 12:34:56 - IP источника "
};

void PrintTo(const LineErrorCase& c, std::ostream* os) {
    *os << c.what;
}

class HostLogLineError : public ParserTest, public ::testing::WithParamInterface<LineErrorCase> {};

TEST_P(HostLogLineError, IsListedAndTheNextLineIsRead) {
    // The good line after the bad one is the only row stored, and exactly one error is listed, so
    // a bad field costs only its own line. Each message begins with the line's time, so the case
    // gives only what follows that fixed start.
    parseHostLog(
        logFile({GetParam().line, "2004-01-05 12:40:00 2 11 1 GET next 192.168.0.2:1025 10.0.0.1:80 1 2"}),
        ws.state, feedback);
    const std::vector<std::string> expected = {"Время 2004-01-05 12:34:56 - IP источника " +
                                               std::string(GetParam().expected)};
    EXPECT_EQ(errors(), expected);
    EXPECT_EQ(hostNames(ws.mHttp), std::vector<std::string>{"next"});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HostLogLineError,
    ::testing::Values(
        LineErrorCase{"request_number_1a",
                      "2004-01-05 12:34:56 1a 11 1 GET host1 192.168.0.2:1025 10.0.0.1:80 420 980",
                      R"("" IP назначения "" Неверный тип полей Recv или Send ("" не является целым))"},
        LineErrorCase{"completion_not_a_number",
                      "2004-01-05 12:34:56 1 11 FIN GET host1 192.168.0.2:1025 10.0.0.1:80 420 980",
                      R"("" IP назначения "" Неверный тип полей Recv или Send ("" не является целым))"},
        // The three codes go into 32-bit fields: one that does not fit is a bad field of the line.
        LineErrorCase{"request_number_beyond_32_bits",
                      "2004-01-05 12:34:56 4294967295 11 1 GET host1 192.168.0.2:1025 10.0.0.1:80 420 980",
                      R"("" IP назначения "" Неверный тип полей Recv или Send ("" не является целым))"},
        LineErrorCase{"kind_beyond_32_bits",
                      "2004-01-05 12:34:56 1 2147483648 1 GET host1 192.168.0.2:1025 10.0.0.1:80 420 980",
                      R"("" IP назначения "" Неверный тип полей Recv или Send ("" не является целым))"},
        LineErrorCase{"completion_below_32_bits",
                      "2004-01-05 12:34:56 1 11 -2147483649 GET host1 192.168.0.2:1025 10.0.0.1:80 420 980",
                      R"("" IP назначения "" Неверный тип полей Recv или Send ("" не является целым))"},
        LineErrorCase{
            "two_extra_words",
            "2004-01-05 12:34:56 1 11 1 GET host1 /a /b 192.168.0.2:1025 10.0.0.1:80 420 980",
            R"("/b" IP назначения "192.168.0.2" Неверный тип полей Recv или Send ("10.0.0.1:80" не является целым))"},
        LineErrorCase{
            "sent_not_a_number", "2004-01-05 12:34:56 1 11 1 GET host1 192.168.0.2:1025 10.0.0.1:80 4x0 980",
            R"("192.168.0.2" IP назначения "10.0.0.1" Неверный тип полей Recv или Send ("4x0" не является целым))"},
        LineErrorCase{
            "received_not_a_number",
            "2004-01-05 12:34:56 1 11 1 GET host1 192.168.0.2:1025 10.0.0.1:80 420 98o tail",
            R"("192.168.0.2" IP назначения "10.0.0.1" Неверный тип полей Recv или Send ("98o" не является целым))"},
        LineErrorCase{
            "address_not_a_number",
            "2004-01-05 12:34:56 1 11 1 GET host1 192.168.0.2:1025 10.0.x.1:80 420 980",
            R"("192.168.0.2" IP назначения "10.0.x.1" Неверный тип полей Recv или Send ("980" не является целым))"}),
    [](const auto& info) { return std::string(info.param.what); });

struct FailureCase {
    const char* what;
    std::string_view line;
    std::string_view expected;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class HostLogRunFailure : public ParserTest, public ::testing::WithParamInterface<FailureCase> {};

// A line of an earlier day comes first: the failure does not depend on the period.
TEST_P(HostLogRunFailure, EndsTheReadingWithItsText) {
    // Good lines surround the bad one, yet the run ends with no rows stored and no line error
    // listed; only the text that runFailureOf returns describes the failure.
    const std::string path =
        logFile({"2004-01-04 09:00:00 1 11 1 GET early 192.168.0.2:1025 10.0.0.1:80 1 2", GetParam().line,
                 "2004-01-05 12:40:00 2 11 1 GET after 192.168.0.2:1025 10.0.0.1:80 1 2"});
    EXPECT_EQ(runFailureOf([&] { parseHostLog(path, ws.state, feedback); }), GetParam().expected);
    EXPECT_EQ(ws.mHttp.storedRows(), 0u);
    EXPECT_TRUE(errors().empty());
}

// A non-numeric port, a port over 65535 or an address part over 255 ends the run, unlike the
// listed field errors above. So does a start that is not a date and time. The quoted text is the
// part tried: the first 10 characters, "GET host1 ", as the date, or "12:34:6x" as the time.
INSTANTIATE_TEST_SUITE_P(
    Lines, HostLogRunFailure,
    ::testing::Values(
        FailureCase{"client_port",
                    "2004-01-05 12:34:56 1 11 1 GET host1 192.168.0.2:client 10.0.0.1:80 420 980",
                    "'client' - неверное целое значение для поля 'Порт'"},
        FailureCase{"port_above_65535",
                    "2004-01-05 12:34:56 1 11 1 GET host1 192.168.0.2:1025 10.0.0.1:99999 420 980",
                    "99999 - неверное значение для поля 'Порт'. Разрешенный диапазон - от 0 до 65535"},
        FailureCase{"address_part_above_255",
                    "2004-01-05 12:34:56 1 11 1 GET host1 192.168.0.300:1025 10.0.0.1:80 420 980",
                    "Ошибка выхода за границы (Range check)"},
        FailureCase{"empty_line", "", "'' - неверная дата"},
        FailureCase{"no_date", "GET host1 192.168.0.2:1025", "'GET host1 ' - неверная дата"},
        FailureCase{"bad_time", "2004-01-05 12:34:6x 1 11 1 GET host1 192.168.0.2:1025 10.0.0.1:80 420 980",
                    "'12:34:6x' - неверное время"}),
    [](const auto& info) { return std::string(info.param.what); });

// Lines of three days, the last going back to an earlier day, so the stored host names show how
// far reading got.
const std::initializer_list<std::string_view> kFourDays = {
    "2004-01-04 10:00:00 1 11 1 GET day4 192.168.0.2:1025 10.0.0.1:80 1 2",
    "2004-01-05 11:00:00 2 11 1 GET day5 192.168.0.2:1025 10.0.0.1:80 1 2",
    "2004-01-06 12:00:00 3 11 1 GET day6 192.168.0.2:1025 10.0.0.1:80 1 2",
    "2004-01-05 13:00:00 4 11 1 GET day5again 192.168.0.2:1025 10.0.0.1:80 1 2",
};

using HostLogTest = ParserTest;

// At CPUsage 10 events are handled once before and once after each line; a stop raised after
// the second line is seen before the third.
TEST_F(HostLogTest, StopIsSeenBeforeTheNextLine) {
    ws.state.wholeFile = true;
    // The stop is raised on the fourth pump: pumps 1 and 2 surround line one, 3 and 4 surround
    // line two. The check before line three sees it, so only day4 and day5 are stored.
    feedback.stopAfterPumps(4);
    parseHostLog(logFile(kFourDays), ws.state, feedback);
    EXPECT_EQ(hostNames(ws.mHttp), (std::vector<std::string>{"day4", "day5"}));
}

TEST(HostLogDisplay, RequestKindText) {
    // Kinds 10, 11, 20 and 22 have names; any other code, 21 and 0 included, is shown as its
    // number.
    const std::vector<std::pair<int, std::string>> cases = {
        {10, "HTTP/1.0"}, {11, "HTTP/1.1"}, {20, "Proxy?"}, {21, "21"}, {22, "PROXY"}, {0, "0"}};
    for (const auto& [kind, text] : cases)
        EXPECT_EQ(httpKindText(kind), text) << kind;
}

TEST(HostLogDisplay, CompletionText) {
    // Completions 1 to 5 have names; 0 and 6 lie outside and are shown as numbers.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0"}, {1, "FIN"}, {2, "RST"}, {3, "Keepalive"}, {4, "Timeout"}, {5, "Force"}, {6, "6"}};
    for (const auto& [completion, text] : cases)
        EXPECT_EQ(httpCompletionText(completion), text) << completion;
}

} // namespace
} // namespace vdx::test
