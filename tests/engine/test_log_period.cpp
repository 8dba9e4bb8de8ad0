// The period rules both log readers share, run as one table over both: days before the period
// are passed over, a later day ends the file, whole-file mode reads every day, a stop asked for
// beforehand reads nothing, a missing file is passed over without a word, and dates written with
// two digits of the year or none are read against the run's today.

#include "log_fixture.h"

#include "ingest/host_log_parser.h"
#include "ingest/traffic_log_parser.h"
#include "present/datetime_format.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vdx::test {
namespace {

enum class Reader { Packet, Host };

// One entry per day, in file order: 4, 5, 6 and again 5 January; each names its own source.
struct Entry {
    const char* date;
    const char* time;
    const char* source;
};
const Entry kFourDays[] = {{"2004-01-04", "10:00:00", "10.0.0.4"},
                           {"2004-01-05", "11:00:00", "10.0.0.5"},
                           {"2004-01-06", "12:00:00", "10.0.0.6"},
                           {"2004-01-05", "13:00:00", "10.0.0.55"}};

std::vector<std::string> packetBlock(const Entry& e) {
    return {std::string("--- Time: ") + e.date + " " + e.time,
            std::string(" TCP ") + e.source + " 1 10.0.0.99 2 3 4", ""};
}

std::string hostLine(const Entry& e) {
    return std::string(e.date) + " " + e.time + " 1 11 1 GET host " + e.source + ":1025 10.0.0.99:80 1 2";
}

class LogPeriodRules : public ParserTest, public ::testing::WithParamInterface<Reader> {
protected:
    // The log of the given entries as the reader under test reads it, followed by lines that
    // fail to read: a reader that looks past the end of the period trips over them.
    std::string log(std::span<const Entry> entries, bool trailingFailure = false) {
        std::vector<std::string> lines;
        for (const Entry& e : entries) {
            if (GetParam() == Reader::Packet) {
                for (std::string& l : packetBlock(e))
                    lines.push_back(std::move(l));
            } else {
                lines.push_back(hostLine(e));
            }
        }
        if (trailingFailure)
            lines.push_back(GetParam() == Reader::Packet ? "--- Time: 2004-13-01 10:00:00" : "");
        const std::string path = dir.file("log.txt");
        writeLogFile(path, lines);
        return path;
    }

    void read(const std::string& path) {
        if (GetParam() == Reader::Packet)
            parseTrafficLog(path, ws.state, feedback);
        else
            parseHostLog(path, ws.state, feedback);
    }

    const RecordTable& table() const { return GetParam() == Reader::Packet ? ws.mLog : ws.mHttp; }

    std::vector<std::string> sourcesRead() const {
        const int field = GetParam() == Reader::Packet ? int(LogField::Src_IP) : int(HttpField::SrcIP);
        std::vector<std::string> out;
        for (RowId r = 0; r < table().storedRows(); ++r)
            out.push_back(formatAddress(table().intAt(r, field)));
        return out;
    }

    std::string timeRead(RowId row) const {
        const int field = GetParam() == Reader::Packet ? int(LogField::Time) : int(HttpField::Time);
        return formatDateTimeText("yyyy-mm-dd hh:nn:ss", table().realAt(row, field));
    }
};

// The fixture's period is 5 January.
TEST_P(LogPeriodRules, EarlierDaysArePassedOverAndALaterDayEndsTheFile) {
    read(log(kFourDays));
    EXPECT_EQ(sourcesRead(), std::vector<std::string>{"10.0.0.5"});
    EXPECT_EQ(timeRead(0), "2004-01-05 11:00:00");
    EXPECT_TRUE(errors().empty());
}

TEST_P(LogPeriodRules, ALaterDayEndsTheFileBeforeALineThatFailsIsReached) {
    const Entry later[] = {kFourDays[2]};
    EXPECT_EQ(runFailureOf([&] { read(log(later, true)); }), "(no failure)");
    EXPECT_EQ(table().storedRows(), 0u);
}

TEST_P(LogPeriodRules, WholeFileModeReadsEveryDay) {
    ws.state.wholeFile = true;
    read(log(kFourDays));
    EXPECT_EQ(sourcesRead(), (std::vector<std::string>{"10.0.0.4", "10.0.0.5", "10.0.0.6", "10.0.0.55"}));
    EXPECT_EQ(timeRead(2), "2004-01-06 12:00:00");
}

TEST_P(LogPeriodRules, AStopAskedForBeforehandReadsNothing) {
    ws.state.wholeFile = true;
    feedback.requestStop();
    read(log(kFourDays));
    EXPECT_EQ(table().storedRows(), 0u);
}

TEST_P(LogPeriodRules, AMissingFileIsPassedOverSilently) {
    EXPECT_EQ(runFailureOf([&] { read(dir.file("absent.txt")); }), "(no failure)");
    EXPECT_EQ(table().storedRows(), 0u);
    EXPECT_TRUE(errors().empty());
}

// Both readers take the date from a field ten characters wide; shorter dates are padded.
TEST_P(LogPeriodRules, DatesWithoutAFullYearAreReadAgainstTheRunsToday) {
    struct Case {
        DateTime today;
        const char* written;
        const char* read;
    };
    const Case cases[] = {
        {day(2006, 3, 15), "2004-01-05", "2004-01-05"},
        // A two-digit year lies within fifty years of today's: 1956 to 2055 here.
        {day(2006, 3, 15), "04-01-05  ", "2004-01-05"},
        {day(2006, 3, 15), "56-01-05  ", "1956-01-05"},
        {day(2006, 3, 15), "55-12-31  ", "2055-12-31"},
        {day(2060, 6, 1), "04-01-05  ", "2104-01-05"},
        {day(2060, 6, 1), "10-01-05  ", "2010-01-05"},
        // Month and day alone take today's year.
        {day(2006, 3, 15), "01-05     ", "2006-01-05"},
        {day(2004, 12, 31), "1-5       ", "2004-01-05"},
    };
    ws.state.wholeFile = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ws.mLog.clearRows();
        ws.mHttp.clearRows();
        ws.state.today = c.today;
        const Entry entry[] = {{c.written, "10:00:00", "10.0.0.1"}};
        read(log(entry));
        ASSERT_EQ(table().storedRows(), 1u);
        EXPECT_EQ(timeRead(0), std::string(c.read) + " 10:00:00");
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, LogPeriodRules, ::testing::Values(Reader::Packet, Reader::Host),
                         [](const auto& info) { return info.param == Reader::Packet ? "packet" : "host"; });

} // namespace
} // namespace vdx::test
