/*
 * Tests for expanding log file-name templates and for the walk that reads the log files of each
 * day of a period. expandFileTemplate replaces lower-case % placeholders with parts of a date, and
 * nativePath and exampleFileName turn backslashes into '/'. PeriodWalkTest writes small logs into
 * a temporary folder, runs walkPeriodFiles and checks three things: the sources stored in ws.mLog
 * or ws.mHttp, the missing-file counts kept apart per log kind, and the wholeFile flag afterwards.
 * A set name equal to the folder joined with "\\" and the template makes that one file be read
 * whole, whatever its dates.
 */
#include "log_fixture.h"

#include "ingest/file_template.h"
#include "present/datetime_format.h"
#include "tables/address.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

// what names the case both in the generated test name and in failure output.
struct ExpandCase {
    const char* what;
    std::string_view fileTemplate;
    std::string_view expected;
};

// Prints only the case name instead of its raw field values.
void PrintTo(const ExpandCase& c, std::ostream* os) {
    *os << c.what;
}

class FileTemplateExpansion : public ::testing::TestWithParam<ExpandCase> {
protected:
    RegionalGuard regionalGuard;
};

// 5 January 2004, 14:07.
TEST_P(FileTemplateExpansion, For5January2004At14) {
    // At 5 January 2004, 14:07 the placeholders give %Y 2004, %y 04, %m 01, %d 05, %M Jan and %h
    // 14. %D and %H stay as written, and "%%m" gives "%" followed by "01".
    EXPECT_EQ(expandFileTemplate(GetParam().fileTemplate, at(2004, 1, 5, 14, 7, 0)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Templates, FileTemplateExpansion,
                         ::testing::Values(ExpandCase{"daily_in_a_folder", R"(C:\Logs\pack%Y%m%d.txt)",
                                                      R"(C:\Logs\pack20040105.txt)"},
                                           ExpandCase{"monthly", "%y%M.log", "04Jan.log"},
                                           ExpandCase{"hour", "h%h.log", "h14.log"},
                                           ExpandCase{"capitals_d_and_h_are_kept", "%D%H%Y.log",
                                                      "%D%H2004.log"},
                                           ExpandCase{"every_occurrence", "%d-%d", "05-05"},
                                           ExpandCase{"percent_before_a_placeholder", "%%m", "%01"},
                                           ExpandCase{"lone_percent_at_the_end", "100%", "100%"},
                                           ExpandCase{"subfolders", R"(%Y\%m\%d.log)", R"(2004\01\05.log)"},
                                           ExpandCase{"no_placeholder", "traffic.log", "traffic.log"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(FileTemplate, MonthNamesAreEnglishAndDaysAreWhole) {
    RegionalGuard regionalGuard;
    // 31 December 2003 gives "Dec03". day() carries no time of day, so %h gives "00".
    EXPECT_EQ(expandFileTemplate("%M%y", day(2003, 12, 31)), "Dec03");
    EXPECT_EQ(expandFileTemplate("%h", day(2003, 12, 31)), "00");
}

TEST(FileTemplate, BackslashesBecomeTheNativeSeparator) {
    EXPECT_EQ(nativePath(R"(logs\2004\01\05.log)"), "logs/2004/01/05.log");
}

TEST(FileTemplate, TheExampleJoinsFolderAndExpandedTemplate) {
    // The folder D:\Logs and the expanded template are joined with '/', and every backslash
    // becomes '/'. An empty folder and an empty template still give the separator alone.
    EXPECT_EQ(exampleFileName(R"(D:\Logs)", R"(%Y\pack%m%d.txt)", at(2004, 1, 5, 14, 7, 0)),
              "D:/Logs/2004/pack0105.txt");
    EXPECT_EQ(exampleFileName("", "", day(2004, 1, 5)), "/");
}

// One block with one record of the day; a file read twice would show its rows twice.
std::vector<std::string> dayBlock(int year, int month, int dayOfMonth, std::string_view source) {
    // The formatted header is 29 characters plus the terminator, so 40 bytes leaves room.
    char header[40];
    std::snprintf(header, sizeof header, "--- Time: %04d-%02d-%02d 10:00:00", year, month, dayOfMonth);
    return {header, " TCP " + std::string(source) + " 1025 10.0.0.1 80 1 2", ""};
}

// Concatenates blocks in order, so one file can hold several days.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class PeriodWalkTest : public ParserTest {
protected:
    std::string packetFile(int dayOfMonth) const {
        char name[32];
        // The name pack200401DD.txt is what "pack%Y%m%d.txt" expands to for January 2004.
        std::snprintf(name, sizeof name, "pack200401%02d.txt", dayOfMonth);
        return dir.file(name);
    }
    void writeDailyFile(int dayOfMonth) {
        // Each daily record's source ends in its day, so sources() shows which days were read, in
        // order.
        writeLogFile(packetFile(dayOfMonth),
                     dayBlock(2004, 1, dayOfMonth, "10.0.1." + std::to_string(dayOfMonth)));
    }
    void walk(std::string_view fileTemplate, LogKind kind = LogKind::Packet,
              std::string_view setName = "set") {
        walkPeriodFiles(dir.str(), fileTemplate, kind, setName, ws.state, feedback);
    }
    std::vector<std::string> sources() const {
        std::vector<std::string> out;
        for (RowId r = 0; r < ws.mLog.storedRows(); ++r)
            out.push_back(formatAddress(ws.mLog.intAt(r, LogField::Src_IP)));
        return out;
    }
};

TEST_F(PeriodWalkTest, ReadsEachDailyFileAndCountsTheMissingOnes) {
    // Over seven days files exist for days 1, 2, 4, 5 and 7, so days 3 and 6 count as missing: 2.
    setPeriod(day(2004, 1, 1), day(2004, 1, 7));
    for (int d : {1, 2, 4, 5, 7})
        writeDailyFile(d);
    walk("pack%Y%m%d.txt");

    EXPECT_EQ(sources(),
              (std::vector<std::string>{"10.0.1.1", "10.0.1.2", "10.0.1.4", "10.0.1.5", "10.0.1.7"}));
    EXPECT_EQ(ws.state.missingPacketFiles, 2);
    EXPECT_EQ(ws.state.missingHostFiles, 0);
}

TEST_F(PeriodWalkTest, MonthlyFilesAreReadOnceEach) {
    // The template gives 03Dec.log for 30 and 31 December and 04Jan.log for 1 and 2 January. Each
    // file is read once; a second read would repeat its rows.
    setPeriod(day(2003, 12, 30), day(2004, 1, 2));
    writeLogFile(dir.file("03Dec.log"),
                 joined({dayBlock(2003, 12, 30, "10.0.12.30"), dayBlock(2003, 12, 31, "10.0.12.31")}));
    writeLogFile(dir.file("04Jan.log"),
                 joined({dayBlock(2004, 1, 1, "10.0.1.1"), dayBlock(2004, 1, 2, "10.0.1.2")}));
    walk("%y%M.log");

    EXPECT_EQ(sources(), (std::vector<std::string>{"10.0.12.30", "10.0.12.31", "10.0.1.1", "10.0.1.2"}));
    EXPECT_EQ(ws.state.missingPacketFiles, 0);
}

TEST_F(PeriodWalkTest, MissingMonthlyFileCountsOnce) {
    setPeriod(day(2004, 1, 1), day(2004, 1, 7));
    // One monthly name covers all seven days, and its absence counts once, not seven times.
    walk("%y%M.log");
    EXPECT_EQ(ws.state.missingPacketFiles, 1);
}

TEST_F(PeriodWalkTest, FixedNameIsReadOnceOnTheFirstDay) {
    setPeriod(day(2004, 1, 1), day(2004, 1, 3));
    writeLogFile(dir.file("all.log"),
                 joined({dayBlock(2004, 1, 1, "10.0.1.1"), dayBlock(2004, 1, 2, "10.0.1.2"),
                         dayBlock(2004, 1, 3, "10.0.1.3")}));
    // "all.log" expands to the same name for each of the three days, yet its rows appear once.
    walk("all.log");
    EXPECT_EQ(sources(), (std::vector<std::string>{"10.0.1.1", "10.0.1.2", "10.0.1.3"}));
}

TEST_F(PeriodWalkTest, BackslashesInTheTemplateNameSubfolders) {
    setPeriod(day(2004, 1, 5), day(2004, 1, 5));
    writeLogFile(dir.path() / "2004" / "01" / "05.log", dayBlock(2004, 1, 5, "10.0.1.5"));
    // Backslashes in the template become folders 2004/01/05.log under the walked folder.
    walk(R"(%Y\%m\%d.log)");
    EXPECT_EQ(sources(), std::vector<std::string>{"10.0.1.5"});
    EXPECT_EQ(ws.state.missingPacketFiles, 0);
}

TEST_F(PeriodWalkTest, SingleFileSetIsReadWholeAndWholeFileModeEndsWithTheWalk) {
    setPeriod(day(2004, 1, 5), day(2004, 1, 6));
    writeLogFile(dir.file("all.log"),
                 joined({dayBlock(2003, 6, 1, "10.0.6.1"), dayBlock(2005, 1, 1, "10.0.1.1")}));
    // The set name is the folder joined with "\\" and the template, so blocks dated 2003 and 2005
    // outside the period are read too. wholeFile is off again when the walk ends.
    walk("all.log", LogKind::Packet, dir.str() + "\\all.log");

    EXPECT_EQ(sources(), (std::vector<std::string>{"10.0.6.1", "10.0.1.1"}));
    EXPECT_FALSE(ws.state.wholeFile);
}

TEST_F(PeriodWalkTest, SingleHostLogSetIsReadWhole) {
    setPeriod(day(2004, 1, 5), day(2004, 1, 5));
    writeLogFile(dir.file("hosts.log"),
                 {"2003-06-01 10:00:00 1 11 1 GET old 192.168.0.2:1025 10.0.0.1:80 1 2",
                  "2005-01-01 10:00:00 2 11 1 GET new 192.168.0.2:1025 10.0.0.1:80 1 2"});
    walk("hosts.log", LogKind::Host, dir.str() + "\\hosts.log");
    EXPECT_EQ(ws.mHttp.storedRows(), 2u);
    EXPECT_FALSE(ws.state.wholeFile);
}

TEST_F(PeriodWalkTest, WholeFileModeIsOffAfterAFailureEndsTheWalk) {
    // 30 February is no date, so the reading throws. wholeFile must still be off afterwards.
    writeLogFile(dir.file("all.log"),
                 {"--- Time: 2004-02-30 10:00:00", " TCP 10.0.0.1 1 10.0.0.2 2 3 4", ""});
    EXPECT_EQ(runFailureOf([&] { walk("all.log", LogKind::Packet, dir.str() + "\\all.log"); }),
              "'2004-02-30' - неверная дата");
    EXPECT_FALSE(ws.state.wholeFile);
}

TEST_F(PeriodWalkTest, OtherSetNameKeepsThePeriod) {
    setPeriod(day(2004, 1, 5), day(2004, 1, 5));
    writeLogFile(dir.file("all.log"),
                 joined({dayBlock(2003, 6, 1, "10.0.6.1"), dayBlock(2004, 1, 5, "10.0.1.5")}));
    // A set name that is not the folder-joined form keeps the period, so only the 5 January block
    // is read.
    walk("all.log", LogKind::Packet, "all.log");
    EXPECT_EQ(sources(), std::vector<std::string>{"10.0.1.5"});
}

TEST_F(PeriodWalkTest, HostLogsAreCountedApart) {
    setPeriod(day(2004, 1, 1), day(2004, 1, 3));
    // Of three days only the 2 January host file exists. Two host files count as missing and the
    // packet counter stays at zero.
    writeLogFile(dir.file("h20040102.log"),
                 {"2004-01-02 10:00:00 1 11 1 GET h2 192.168.0.2:1025 10.0.0.1:80 1 2"});
    walk("h%Y%m%d.log", LogKind::Host);

    EXPECT_EQ(ws.mHttp.storedRows(), 1u);
    EXPECT_EQ(ws.state.missingHostFiles, 2);
    EXPECT_EQ(ws.state.missingPacketFiles, 0);
}

TEST_F(PeriodWalkTest, LastDayBeforeFirstDayVisitsTheFirstDayOnly) {
    // The last day comes before the first, so the walk visits only the first day and counts its
    // one missing file.
    setPeriod(day(2004, 1, 5), day(2004, 1, 3));
    walk("pack%Y%m%d.txt");
    EXPECT_EQ(ws.state.missingPacketFiles, 1);
}

// The walk itself does not look at the stop flag: it still visits every day, and the parser
// reads nothing.
TEST_F(PeriodWalkTest, AfterAStopEveryDayIsStillVisited) {
    // The file for day 1 exists but nothing is read from it after the stop. Days 2 and 3 are still
    // visited and counted missing: 2.
    setPeriod(day(2004, 1, 1), day(2004, 1, 3));
    writeDailyFile(1);
    feedback.requestStop();
    walk("pack%Y%m%d.txt");

    EXPECT_EQ(ws.mLog.storedRows(), 0u);
    EXPECT_EQ(ws.state.missingPacketFiles, 2);
}

} // namespace
} // namespace vdx::test
