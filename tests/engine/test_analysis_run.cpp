/*
 * Runs the whole analysis against log files written to a temporary folder and checks what
 * runAnalysis leaves behind: statuses sent through the recording feedback, the AnalysisResult
 * texts, and the rows, open state and indexing of the workspace tables. The fixture builds a
 * LogSource whose packet and host paths point at pack and http subfolders with date masks. It
 * writes one file per January 2004 day through writePacketLog and writeHostLog, then calls run
 * with that source and its Workspace, so state carries between runs within one test. Parameterized
 * suites vary missing files, failing input and the resolv setting; free tests cover the period
 * limit, error report, caption and grid layout.
 */
#include "log_fixture.h"

#include "session/analysis_run.h"
#include "tables/address.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

// Splits on every newline and always pushes the text after the last one. An empty string therefore
// gives one empty line, and a trailing newline gives a final empty entry; the expected lists below
// hold only if the report ends without a newline.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
        out.push_back(text.substr(from, nl - from));
        from = nl + 1;
    }
    out.push_back(text.substr(from));
    return out;
}

// Builds names such as p20040105.txt that match the p%Y%m%d.txt and h%Y%m%d.txt masks of sourceIn;
// %.*s is used because a string_view need not be null-terminated.
std::string dayName(std::string_view prefix, int dayOfMonth) {
    char name[48];
    std::snprintf(name, sizeof name, "%.*s200401%02d.txt", int(prefix.size()), prefix.data(), dayOfMonth);
    return name;
}

// Block header of a packet log; the records after it take their date and time from it, as the
// error text of the forty-bad-lines test shows.
std::string header(int dayOfMonth) {
    char text[40];
    std::snprintf(text, sizeof text, "--- Time: 2004-01-%02d 10:00:00", dayOfMonth);
    return text;
}

// One host log line at 10:00:00 of the given day, with the host name after the method and numeric
// ports on both address:port pairs, unlike the client_port_in_a_host_log case.
std::string request(int dayOfMonth, std::string_view host) {
    char text[48];
    std::snprintf(text, sizeof text, "2004-01-%02d 10:00:00 1 11 1 GET ", dayOfMonth);
    return text + std::string(host) + " 192.168.0.2:1025 10.0.0.1:80 420 980";
}

class AnalysisRunTest : public ::testing::Test {
protected:
    // Packet logs pack/pYYYYMMDD.txt, host logs http/hYYYYMMDD.txt.
    LogSource sourceIn(const std::string& folder) const {
        // Holds the packet folder and mask, then the host folder and mask, all under one folder,
        // so a test can move to another TempDir by rebuilding the source.
        return {"set", folder + "\\pack", "p%Y%m%d.txt", folder + "\\http", "h%Y%m%d.txt"};
    }

    // A packet log of a January day: one block with the given record lines.
    void writePacketLog(int dayOfMonth, std::vector<std::string> records, const fs::path& folder = {}) {
        // The header goes first and an empty line closes the block, the same shape the stop test
        // uses between its two blocks.
        records.insert(records.begin(), header(dayOfMonth));
        records.emplace_back();
        // An empty folder means the fixture's own TempDir.
        writeLogFile((folder.empty() ? dir.path() : folder) / "pack" / dayName("p", dayOfMonth), records);
    }
    void writeHostLog(int dayOfMonth, std::vector<std::string> lines) {
        writeLogFile(dir.path() / "http" / dayName("h", dayOfMonth), lines);
    }

    AnalysisResult run(DateTime first, DateTime last, RunSettings settings = {}) {
        return runAnalysis(ws, source, first, last, settings, feedback);
    }

    // True only when after is the very next status following the first occurrence of before, so
    // tests can check order and not just presence.
    bool statusFollows(std::string_view before, std::string_view after) const {
        const auto& s = feedback.statuses;
        const auto it = std::find(s.begin(), s.end(), before);
        return it != s.end() && it + 1 != s.end() && *(it + 1) == after;
    }

    RegionalGuard regionalGuard;
    TempDir dir;
    RecordingFeedback feedback;
    Workspace ws;
    // Members are built in declaration order, so dir exists before its path is read here.
    LogSource source = sourceIn(dir.str());
};

struct PeriodCase {
    DateTime first, last;
    bool tooLong;
};

// The last two cases show that a single day, or a last day before the first, is never too long.
TEST(AnalysisPeriod, IsAtMostOneYear) {
    const PeriodCase cases[] = {
        {day(2003, 6, 1), day(2004, 5, 31), false}, // 366 days; 2004 has 366
        {day(2003, 6, 1), day(2004, 6, 1), true},   // 367 days
        {day(2005, 1, 1), day(2005, 12, 31), false},
        {day(2005, 1, 1), day(2006, 1, 1), true}, // 366 days in two years of 365
        {day(2004, 1, 5), day(2004, 1, 5), false},
        {day(2004, 1, 5), day(2004, 1, 3), false},
    };
    for (const PeriodCase& c : cases)
        EXPECT_EQ(periodTooLong(c.first, c.last), c.tooLong) << c.first << " - " << c.last;
}

// A first successful run stores one traffic row; the refused run must leave that row, show no new
// status and give empty status text, with the reason carried only in refusal.
TEST_F(AnalysisRunTest, TooLongPeriodIsRefusedAndChangesNothing) {
    writePacketLog(5, {" TCP 10.0.0.1 1 10.0.0.2 2 3 4"});
    writeHostLog(5, {request(5, "host1")});
    ASSERT_EQ(run(day(2004, 1, 5), day(2004, 1, 5)).statusText, "Анализ завершен!");
    const size_t statusesBefore = feedback.statuses.size();

    const AnalysisResult refused = run(day(2003, 6, 1), day(2004, 6, 1));
    EXPECT_EQ(refused.refusal, std::optional<std::string>(kPeriodTooLong));
    EXPECT_EQ(refused.statusText, "");
    EXPECT_EQ(feedback.statuses.size(), statusesBefore);
    EXPECT_EQ(ws.mLog.storedRows(), 1u);
}

TEST_F(AnalysisRunTest, SuccessfulRunLeavesTablesOpenAndIndexed) {
    writePacketLog(5, {" TCP 10.0.0.1 1 10.0.0.2 2 3 4", " TCP 10.0.0.3 1 10.0.0.2 2 30 40"});
    writeHostLog(5, {request(5, "host1")});
    const AnalysisResult r = run(day(2004, 1, 5), day(2004, 1, 5));

    EXPECT_EQ(r.statusText, "Анализ завершен!");
    EXPECT_EQ(feedback.statuses.back(), "Анализ завершен!");
    EXPECT_FALSE(r.failure);
    EXPECT_EQ(r.recordCountText, "2");
    EXPECT_EQ(r.errorReport, "");
    // Elapsed text has the shape 00:01,250: nine characters, with a colon at index 2 and a comma
    // at index 5.
    ASSERT_EQ(r.elapsedText.size(), 9u) << r.elapsedText;
    EXPECT_EQ(r.elapsedText[2], ':');
    EXPECT_EQ(r.elapsedText[5], ',');
    for (RecordTable* t : {&ws.mLog, &ws.mHttp, &ws.mSrc, &ws.mDst}) {
        EXPECT_TRUE(t->isOpen()) << t->name();
        EXPECT_TRUE(t->indexUpkeep()) << t->name();
    }
    EXPECT_EQ(ws.mHttp.storedRows(), 1u);
    EXPECT_EQ(ws.mSrc.storedRows(), 2u);
    EXPECT_EQ(ws.mDst.storedRows(), 1u);
    EXPECT_EQ(ws.totals.received, 44);
    // The stop flag is raised when any run ends, success included; the bad-lines test uses it as
    // the end of the busy state.
    EXPECT_TRUE(feedback.stopRequested());
}

struct MissingCase {
    int packetMissing;
    int hostMissing;
    std::string_view expected;
};

// Lets gtest print the parameter as packetMissing/hostMissing in failure messages.
void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.packetMissing << "/" << c.hostMissing;
}

class AnalysisResultText : public AnalysisRunTest, public ::testing::WithParamInterface<MissingCase> {};

// Period 1 to 5 January; the last days of each kind have no file.
TEST_P(AnalysisResultText, NamesTheMissingFiles) {
    // Days past 5 minus the missing count get no file; packetMissing 2 writes days 1 to 3, so days
    // 4 and 5 are counted as missing.
    for (int d = 1; d <= 5 - GetParam().packetMissing; ++d)
        writePacketLog(d, {" TCP 10.0.0.1 1 10.0.0.2 2 3 4"});
    for (int d = 1; d <= 5 - GetParam().hostMissing; ++d)
        writeHostLog(d, {request(d, "h")});
    EXPECT_EQ(run(day(2004, 1, 1), day(2004, 1, 5)).statusText, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, AnalysisResultText,
    ::testing::Values(MissingCase{0, 0, "Анализ завершен!"},
                      MissingCase{2, 0, "Анализ завершен! Не найдено log-файлов - 2"},
                      MissingCase{0, 3, "Анализ завершен! Не найдено log-файлов http- 3"},
                      MissingCase{2, 3, "Анализ завершен! Не найдено log-файлов - 2, http- 3"}),
    [](const auto& info) {
        // Gives readable test names such as packet2_host3.
        return "packet" + std::to_string(info.param.packetMissing) + "_host" +
               std::to_string(info.param.hostMissing);
    });

// With only a host log there are no traffic rows, so the run reports no data, closes the traffic
// and HTTP tables, and keeps no host rows.
TEST_F(AnalysisRunTest, NoTrafficRowsClosesTheTrafficAndHttpTables) {
    writeHostLog(5, {request(5, "host1")});
    const AnalysisResult r = run(day(2004, 1, 5), day(2004, 1, 5));

    EXPECT_EQ(r.statusText, "Нет данных!");
    EXPECT_FALSE(ws.mLog.isOpen());
    EXPECT_FALSE(ws.mHttp.isOpen());
    EXPECT_EQ(ws.mHttp.storedRows(), 0u);
}

// A last day before the first is treated as the single first day, 5 January, yet nothing is kept
// even though that day's file exists.
TEST_F(AnalysisRunTest, LastDayBeforeFirstIsOneDayThatKeepsNothing) {
    for (int d : {3, 4, 5})
        writePacketLog(d, {" TCP 10.0.0.1 1 10.0.0.2 2 3 4"});
    const AnalysisResult r = run(day(2004, 1, 5), day(2004, 1, 3));

    EXPECT_EQ(r.statusText, "Нет данных!");
    EXPECT_TRUE(r.singleDay);
    EXPECT_EQ(r.captionSuffix, " - [за 05 Jan 04]");
}

TEST_F(AnalysisRunTest, StopDuringThePacketLogsKeepsWhatWasRead) {
    writePacketLog(5, {" TCP 10.0.0.1 1 10.0.0.2 2 3 4", " TCP 10.0.0.3 1 10.0.0.2 2 3 4",
                       " TCP 10.0.0.5 1 10.0.0.2 2 3 4", "", header(5), " TCP 10.0.0.7 1 10.0.0.2 2 3 4"});
    writeHostLog(5, {request(5, "host1")});
    // Raised while the first block is read: the block is finished, nothing after it is read.
    feedback.stopAfterPumps(5, "Анализ трафика...");
    const AnalysisResult r = run(day(2004, 1, 5), day(2004, 1, 5));

    EXPECT_EQ(r.statusText, "Анализ прерван!");
    EXPECT_EQ(feedback.statuses.back(), "Анализ прерван!");
    EXPECT_FALSE(r.failure);
    EXPECT_FALSE(r.elapsedText.empty());
    EXPECT_TRUE(ws.mLog.isOpen());
    EXPECT_EQ(ws.mLog.storedRows(), 3u);
    // The host logs are not read after the stop, so the HTTP table stays empty.
    EXPECT_EQ(ws.mHttp.storedRows(), 0u);
    // The summaries are built from what was read.
    EXPECT_EQ(ws.mSrc.storedRows(), 3u);
    EXPECT_TRUE(feedback.stopRequested());
}

struct FailureCase {
    const char* what;
    std::vector<std::string> packetRecords; // after the header of 5 January
    std::string hostLine;
    std::string expected;
    size_t httpRows;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class AnalysisFailure : public AnalysisRunTest, public ::testing::WithParamInterface<FailureCase> {};

// Each case makes one input unreadable. The run must end as interrupted, carry the error text in
// failure, build no summaries and keep the HTTP table at the expected row count.
TEST_P(AnalysisFailure, EndsTheRunAsInterruptedWithTheFailureText) {
    const FailureCase& c = GetParam();
    writePacketLog(5, c.packetRecords);
    writeHostLog(5, {c.hostLine});
    const AnalysisResult r = run(day(2004, 1, 5), day(2004, 1, 5));

    EXPECT_EQ(r.statusText, "Анализ прерван!");
    EXPECT_EQ(feedback.statuses.back(), "Анализ прерван!");
    EXPECT_EQ(r.failure, std::optional<std::string>(c.expected));
    EXPECT_EQ(ws.mHttp.storedRows(), c.httpRows);
    // The summaries of such a run are not built.
    EXPECT_FALSE(ws.totals.built);
    EXPECT_EQ(ws.mSrc.storedRows(), 0u);
    EXPECT_TRUE(feedback.stopRequested());
}

// bad_block_date puts month 13 in a second block header, and port_out_of_range puts 1234567 where
// a port stands. client_port_in_a_host_log uses the word client, which the host log reader refuses
// although parsePort accepts it. The last case writes an empty host line, which fails as an empty
// date.
INSTANTIATE_TEST_SUITE_P(
    Failures, AnalysisFailure,
    ::testing::Values(
        FailureCase{"bad_block_date",
                    {" TCP 10.0.0.1 1 10.0.0.2 2 3 4", "", "--- Time: 2004-13-05 10:00:00",
                     " TCP 10.0.0.3 1 10.0.0.2 2 3 4"},
                    request(5, "host1"),
                    "'2004-13-05' - неверная дата",
                    0},
        FailureCase{"port_out_of_range",
                    {" TCP 10.0.0.1 1 10.0.0.2 1234567 3 4"},
                    request(5, "host1"),
                    "Ошибка выхода за границы (Range check)",
                    0},
        FailureCase{"client_port_in_a_host_log",
                    {" TCP 10.0.0.1 1 10.0.0.2 2 3 4"},
                    "2004-01-05 12:34:56 1 11 1 GET host1 192.168.0.2:client 10.0.0.1:80 420 980",
                    "'client' - неверное целое значение для поля 'Порт'",
                    0},
        FailureCase{
            "empty_line_in_a_host_log", {" TCP 10.0.0.1 1 10.0.0.2 2 3 4"}, "", "'' - неверная дата", 0}),
    [](const auto& info) { return std::string(info.param.what); });

struct ResolvCase {
    bool resolv;
    size_t httpRows;
    std::string_view status;
};

void PrintTo(const ResolvCase& c, std::ostream* os) {
    *os << "resolv " << c.resolv;
}

class AnalysisResolv : public AnalysisRunTest, public ::testing::WithParamInterface<ResolvCase> {};

// Period 1 to 2 January; only the first day has a host log.
TEST_P(AnalysisResolv, DecidesWhetherHostLogsAreRead) {
    for (int d : {1, 2})
        writePacketLog(d, {" TCP 10.0.0.1 1 10.0.0.2 2 3 4"});
    writeHostLog(1, {request(1, "host1")});
    RunSettings settings;
    settings.resolv = GetParam().resolv;
    const AnalysisResult r = run(day(2004, 1, 1), day(2004, 1, 2), settings);

    EXPECT_EQ(r.statusText, GetParam().status);
    EXPECT_EQ(ws.mHttp.storedRows(), GetParam().httpRows);
    EXPECT_NE(std::find(feedback.statuses.begin(), feedback.statuses.end(), "Анализ HTTP..."),
              feedback.statuses.end());
}

INSTANTIATE_TEST_SUITE_P(Settings, AnalysisResolv,
                         ::testing::Values(ResolvCase{true, 1,
                                                      "Анализ завершен! Не найдено log-файлов http- 1"},
                                           ResolvCase{false, 0, "Анализ завершен!"}),
                         [](const auto& info) { return info.param.resolv ? "on" : "off"; });

// With no host path, the HTTP stage reports the missing path right after its own status, and the
// run still completes.
TEST_F(AnalysisRunTest, EmptyHostPathIsReportedAndTheRunCompletes) {
    writePacketLog(5, {" TCP 10.0.0.1 1 10.0.0.2 2 3 4"});
    source.hostPath.clear();
    const AnalysisResult r = run(day(2004, 1, 5), day(2004, 1, 5));

    EXPECT_TRUE(statusFollows("Анализ HTTP...", "Не указаны путь или маска!"));
    EXPECT_EQ(r.statusText, "Анализ завершен!");
}

// With no packet mask the traffic stage reports it and the host logs are still read next; with no
// traffic rows the run ends with no data.
TEST_F(AnalysisRunTest, EmptyPacketMaskIsReportedAndTheHostLogsAreStillRead) {
    writePacketLog(5, {" TCP 10.0.0.1 1 10.0.0.2 2 3 4"});
    writeHostLog(5, {request(5, "host1")});
    source.mask.clear();
    const AnalysisResult r = run(day(2004, 1, 5), day(2004, 1, 5));

    EXPECT_TRUE(statusFollows("Анализ трафика...", "Не указаны путь или маска!"));
    EXPECT_TRUE(statusFollows("Не указаны путь или маска!", "Анализ HTTP..."));
    EXPECT_EQ(r.statusText, "Нет данных!");
}

TEST_F(AnalysisRunTest, ConsecutiveRunsNeverMix) {
    // The blank third record is the one bad line, and the extra fields of the first record set
    // macSeen; the second run must start from empty errors and cleared flags.
    writePacketLog(5, {" TCP 10.0.0.1 (AABB) 1 10.0.0.2 2 3 4 16", " TCP 10.0.0.3 1 10.0.0.2 2 3 4", "  "});
    writeHostLog(5, {request(5, "host1")});
    const AnalysisResult first = run(day(2004, 1, 5), day(2004, 1, 5));
    ASSERT_EQ(first.statusText, "Анализ завершен!");
    ASSERT_EQ(ws.state.errors.size(), 1u);
    ASSERT_TRUE(ws.state.macSeen);

    // Names learned from HTTP are forgotten by the next run; names typed by hand stay.
    ws.mResolv.open();
    // The third cell marks a name learned from HTTP; only the row marked false must survive the
    // next run.
    ws.mResolv.appendRow({Cell::integer(167772161), Cell::text("learned"), Cell::boolean(true)});
    ws.mResolv.appendRow({Cell::integer(167772162), Cell::text("typed"), Cell::boolean(false)});

    // A view narrowed to one destination of the first run does not narrow the second.
    ws.viewFilter.selectAddress(AddressSide::Destination, 167772162);
    applyViewFilter(ws.mLog, ws.viewFilter);
    ASSERT_TRUE(ws.mLog.rowFilterOn());

    TempDir other;
    writePacketLog(6, {" UDP 10.0.9.9 1 10.0.9.8 2 5 6"}, other.path());
    source = sourceIn(other.str());
    const AnalysisResult second = run(day(2004, 1, 6), day(2004, 1, 6));
    EXPECT_FALSE(ws.viewFilter.isOn());
    // The second run's one row is visible again because the view filter was switched off.
    EXPECT_EQ(ws.mLog.visibleRows().size(), 1u);

    EXPECT_EQ(second.statusText, "Анализ завершен! Не найдено log-файлов http- 1");
    ASSERT_EQ(ws.mLog.storedRows(), 1u);
    EXPECT_EQ(formatAddress(ws.mLog.intAt(0, LogField::Src_IP)), "10.0.9.9");
    EXPECT_EQ(ws.mHttp.storedRows(), 0u);
    EXPECT_EQ(ws.mSrc.storedRows(), 1u);
    EXPECT_EQ(ws.mDst.storedRows(), 1u);
    // The single UDP record's last number, 6, is the whole received total.
    EXPECT_EQ(ws.totals.received, 6);
    EXPECT_TRUE(ws.state.errors.empty());
    EXPECT_EQ(second.errorReport, "");
    EXPECT_FALSE(ws.state.macSeen);
    EXPECT_FALSE(ws.state.tosSeen);
    ASSERT_EQ(ws.mResolv.storedRows(), 1u);
    EXPECT_EQ(ws.mResolv.textAt(0, ResolvField::HostName), "typed");
}

TEST_F(AnalysisRunTest, FortyBadLinesAreReportedByCountAndTheFirstFive) {
    // Forty records with no content each become an error. Past 32 errors the report shows a count
    // line and only the first five.
    std::vector<std::string> records(40, "  ");
    records.push_back(" TCP 10.0.0.1 1 10.0.0.2 2 3 4");
    writePacketLog(5, records);
    const AnalysisResult r = run(day(2004, 1, 5), day(2004, 1, 5));

    // Each empty record gives this text, with the block's time and empty source and destination
    // addresses.
    const std::string broken =
        R"(Время 2004-01-05 10:00:00 - IP источника "" IP назначения "" Обрыв строки.)";
    const std::vector<std::string> expected = {
        "Найдено 40 ошибок! Вот первые пять:", broken, broken, broken, broken, broken};
    EXPECT_EQ(splitLines(r.errorReport), expected);
    EXPECT_EQ(ws.state.errors.size(), 40u);
}

TEST_F(AnalysisRunTest, BadLinesAreShownWhileTheRunIsStillBusy) {
    writePacketLog(5, {"  ", " TCP 10.0.0.1 1 10.0.0.2 2 3 4"});
    RunSettings settings;
    std::vector<std::string> shown;
    bool busyWhenShown = false;
    size_t statusesWhenShown = 0;
    // Records whether the run was still busy, with the stop flag not yet raised, and how many
    // statuses had been shown when the report arrived.
    settings.showErrors = [&](const std::string& report) {
        shown.push_back(report);
        busyWhenShown = !feedback.stopRequested();
        statusesWhenShown = feedback.statuses.size();
    };
    const AnalysisResult r = run(day(2004, 1, 5), day(2004, 1, 5), settings);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], r.errorReport);
    EXPECT_TRUE(busyWhenShown) << "before the ending lowers the busy state";
    EXPECT_EQ(feedback.statuses.back(), r.statusText);
    EXPECT_LT(statusesWhenShown, feedback.statuses.size()) << "before the result is shown";

    shown.clear();
    // Overwrites the day 5 file with one good record, so the second run has no bad lines.
    writePacketLog(5, {" TCP 10.0.0.1 1 10.0.0.2 2 3 4"});
    run(day(2004, 1, 5), day(2004, 1, 5), settings);
    EXPECT_TRUE(shown.empty()) << "a run without bad lines shows no list";
}

// Gives the texts e1 to en, in order.
std::vector<std::string> numberedErrors(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i)
        out.push_back("e" + std::to_string(i));
    return out;
}

// Up to 32 errors are listed whole; from 33 on, the report is a count line plus e1 to e5; no
// errors give empty text.
TEST(AnalysisErrorReport, ListsUpTo32AndOtherwiseCountsAndShowsFive) {
    const std::vector<std::string> firstFive = {"e1", "e2", "e3", "e4", "e5"};
    EXPECT_EQ(splitLines(errorReportText(numberedErrors(1))), std::vector<std::string>{"e1"});
    EXPECT_EQ(splitLines(errorReportText(numberedErrors(32))), numberedErrors(32));

    for (int n : {33, 40}) {
        std::vector<std::string> expected = {"Найдено " + std::to_string(n) + " ошибок! Вот первые пять:"};
        expected.insert(expected.end(), firstFive.begin(), firstFive.end());
        EXPECT_EQ(splitLines(errorReportText(numberedErrors(n))), expected) << n;
    }
    EXPECT_EQ(errorReportText({}), "");
}

// One day uses the single-date form, a longer period names both ends, and a last day before the
// first falls back to the first day alone.
TEST(AnalysisCaption, NamesTheDayOrTheTwoEnds) {
    RegionalGuard regionalGuard;
    EXPECT_EQ(periodCaptionSuffix(day(2004, 1, 5), day(2004, 1, 5)), " - [за 05 Jan 04]");
    EXPECT_EQ(periodCaptionSuffix(day(2004, 1, 1), day(2004, 1, 31)), " - [c 01 Jan 04 по 31 Jan 04]");
    EXPECT_EQ(periodCaptionSuffix(day(2004, 1, 5), day(2004, 1, 3)), " - [за 05 Jan 04]");
}

TEST_F(AnalysisRunTest, CaptionAndLayoutFollowThePeriodLength) {
    writePacketLog(5, {" TCP 10.0.0.1 1 10.0.0.2 2 3 4"});
    const AnalysisResult oneDay = run(day(2004, 1, 5), day(2004, 1, 5));
    EXPECT_TRUE(oneDay.singleDay);
    EXPECT_EQ(oneDay.captionSuffix, " - [за 05 Jan 04]");

    const AnalysisResult month = run(day(2004, 1, 1), day(2004, 1, 31));
    EXPECT_FALSE(month.singleDay);
    EXPECT_EQ(month.captionSuffix, " - [c 01 Jan 04 по 31 Jan 04]");
}

TEST_F(AnalysisRunTest, ClearingEmptiesResultsAndPausesPerTable) {
    writePacketLog(5, {" TCP 10.0.0.1 1 10.0.0.2 2 3 4"});
    writeHostLog(5, {request(5, "host1")});
    ASSERT_EQ(run(day(2004, 1, 5), day(2004, 1, 5)).statusText, "Анализ завершен!");
    feedback.statuses.clear();
    feedback.pauses.clear();
    // Learned names hidden: the clearing looks past the filter to forget them, then hides again.
    ws.mResolv.open();
    ws.mResolv.appendRow({Cell::integer(167772163), Cell::text("typed"), Cell::boolean(false)});
    // Hiding the learned names switches the row filter on. Clearing must still forget the hidden
    // learned rows, keep the typed row and leave the filter on.
    ws.hostNames.setAddrFromHttp(false);
    ASSERT_TRUE(ws.mResolv.rowFilterOn());

    clearResults(ws, 4, feedback);

    EXPECT_EQ(feedback.statuses, (std::vector<std::string>{"Очистка базы...", "Очистка завершена!"}));
    EXPECT_EQ(feedback.pauses, (std::vector<int>{30, 30}));
    EXPECT_FALSE(ws.mLog.isOpen());
    EXPECT_FALSE(ws.mHttp.isOpen());
    EXPECT_EQ(ws.mLog.storedRows(), 0u);
    EXPECT_EQ(ws.mHttp.storedRows(), 0u);
    EXPECT_EQ(ws.mSrc.storedRows(), 0u);
    EXPECT_EQ(ws.mDst.storedRows(), 0u);
    EXPECT_FALSE(ws.totals.built);
    EXPECT_TRUE(ws.mResolv.rowFilterOn());
    ASSERT_EQ(ws.mResolv.storedRows(), 1u);
    EXPECT_EQ(ws.mResolv.textAt(0, ResolvField::HostName), "typed");
}

} // namespace
} // namespace vdx::test

namespace vdx::test {
namespace {

// A single day, including a reversed period, uses a time-only pattern and puts the day column at
// 4. Longer periods add the date, widen the time column and narrow the protocol column. Their
// position follows poz less one in the cases shown (2 gives 1, 6 gives 5), and 0 stays at 0.
TEST(GridLayout, OneDayPutsTheDayCountBeforeTheRecordCountLongerPeriodsFollowTheSetting) {
    const DateTime jan5 = encodeDate(2004, 1, 5), jan31 = encodeDate(2004, 1, 31);
    struct Case {
        DateTime first, last;
        int poz;
        const char* pattern;
        int position, timeWidth, protoWidth;
    } cases[] = {
        {jan5, jan5, 2, "hh:nn:ss", 4, 53, 56},
        {jan31, jan5, 2, "hh:nn:ss", 4, 53, 56}, // last day before the first: laid out as one day
        {jan5, jan31, 2, "hh:nn:ss dd.mm", 1, 78, 35},
        {jan5, jan31, 6, "hh:nn:ss dd.mm", 5, 78, 35},
        {jan5, jan31, 0, "hh:nn:ss dd.mm", 0, 78, 35}, // out of range: kept within the grid
    };
    for (const Case& c : cases) {
        const GridLayout layout = gridLayoutFor(c.first, c.last, c.poz);
        EXPECT_EQ(layout.timePattern, c.pattern);
        EXPECT_EQ(layout.dayColumnPosition, c.position);
        EXPECT_EQ(layout.timeWidth, c.timeWidth);
        EXPECT_EQ(layout.protoWidth, c.protoWidth);
    }
}

} // namespace
} // namespace vdx::test
