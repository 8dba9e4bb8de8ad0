#pragma once

// Shared helpers of the ingestion tests: a scratch folder, log files written as the metering
// service writes them (CR LF line ends), a feedback that records what a run tells it, and a
// workspace prepared for calling one parser directly.

#include "ingest/analysis_state.h"
#include "platform/feedback.h"
#include "present/regional.h"
#include "session/workspace.h"
#include "support/address_helper.h"
#include "support/file_bytes.h"
#include "tables/address.h"
#include "tables/datetime.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vdx::test {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> serial{0};
        m_path = fs::temp_directory_path() /
                 ("vdx_logs_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    std::string file(std::string_view relative) const { return (m_path / relative).string(); }

private:
    fs::path m_path;
};

// Things at a path that are no file to read, each made by make(path), with the reason a reader
// gives for refusing it.
struct Unreadable {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string reason;
};

inline std::vector<Unreadable> unreadableThings(uint64_t sizeLimit) {
    return {
        {"folder", [](const std::string& p) { fs::create_directory(p); }, "Это не обычный файл."},
        // A FIFO would make a reader wait forever for a writer.
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "Это не обычный файл."},
        {"link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         "Это не обычный файл."},
        // Sparse: the size counts, not the blocks.
        {"too large",
         [sizeLimit](const std::string& p) {
             writeFileBytes(p, "");
             fs::resize_file(p, sizeLimit + 1);
         },
         "Файл больше допустимого размера (" + std::to_string(sizeLimit) + " байт)."},
    };
}

// Writes the lines, each ended by CR LF, creating missing folders on the way.
inline void writeLogFile(const fs::path& path, std::initializer_list<std::string_view> lines) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::string_view line : lines)
        out << line << "\r\n";
}

inline void writeLogFile(const fs::path& path, const std::vector<std::string>& lines) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << "\r\n";
}

// Records statuses and pauses; every pump reaches handlePendingEvents, which can raise the stop
// flag after a given number of pumps (counted from the moment a given status text was shown).
class RecordingFeedback : public Feedback {
public:
    RecordingFeedback() { setPumpThrottle(1, std::chrono::milliseconds(0)); }

    void showStatus(std::string_view text) override {
        statuses.emplace_back(text);
        if (m_stopAfter && !m_counting && text == m_stopStatus) m_counting = true;
    }
    void pause(int milliseconds) override { pauses.push_back(milliseconds); }
    // Waits for reader threads are no pumps of the run: counting them would make a stop after n
    // pumps depend on how fast the threads read.
    void waiting() override {}

    // Raises the stop flag at the n-th pump after the status text was shown (with no text: at
    // the n-th pump from now).
    void stopAfterPumps(int n, std::string_view afterStatus = {}) {
        m_stopAfter = n;
        m_stopStatus = afterStatus;
        m_counting = afterStatus.empty();
    }

    // The pauses that really wait (a zero pause waits for nothing).
    std::vector<int> realPauses() const {
        std::vector<int> out;
        for (int ms : pauses)
            if (ms > 0) out.push_back(ms);
        return out;
    }

    std::vector<std::string> statuses;
    std::vector<int> pauses;
    int pumps = 0;

protected:
    void handlePendingEvents() override {
        ++pumps;
        if (!m_counting || !m_stopAfter) return;
        if (--*m_stopAfter == 0) requestStop();
    }

private:
    std::optional<int> m_stopAfter;
    std::string m_stopStatus;
    bool m_counting = false;
};

inline DateTime day(int year, int month, int dayOfMonth) {
    return encodeDate(year, month, dayOfMonth);
}
inline DateTime at(int year, int month, int dayOfMonth, int hour, int minute, int second) {
    return encodeDate(year, month, dayOfMonth) + encodeTime(hour, minute, second);
}

// Every test of the ingestion code runs with the Russian regional format and leaves the
// process-wide one as it found it (an analysis run changes its separators).
class RegionalGuard {
public:
    RegionalGuard() : m_saved(regional()) { setRegional(russianRegional()); }
    ~RegionalGuard() { setRegional(m_saved); }
    RegionalGuard(const RegionalGuard&) = delete;
    RegionalGuard& operator=(const RegionalGuard&) = delete;

private:
    RegionalFormat m_saved;
};

// A workspace set up as an analysis run sets it up before the first file: period, feedback,
// prepared accumulator, open result tables.
class ParserTest : public ::testing::Test {
protected:
    ParserTest() {
        feedback.setStopFlag(false);
        AnalysisState& st = ws.state;
        st.cpuUsage = 10;
        st.today = day(2006, 3, 15);
        setPeriod(day(2004, 1, 5), day(2004, 1, 5));
        ws.accumulator.prepare();
        for (RecordTable* t : {&ws.mLog, &ws.mHttp, &ws.mSrc, &ws.mDst}) {
            t->open();
            t->setIndexUpkeep(false);
        }
    }

    void setPeriod(DateTime first, DateTime last) {
        ws.state.firstDay = first;
        ws.state.lastDay = last;
    }

    std::string logFile(std::initializer_list<std::string_view> lines, std::string_view name = "log.txt") {
        const std::string path = dir.file(name);
        writeLogFile(path, lines);
        return path;
    }

    const std::vector<std::string>& errors() const { return ws.state.errors; }

    RegionalGuard regionalGuard;
    TempDir dir;
    RecordingFeedback feedback;
    Workspace ws;
};

// The text of a failure that ends the run, or "(no failure)".
template <typename Action> std::string runFailureOf(Action action) {
    try {
        action();
    } catch (const RunFailure& e) {
        return e.text();
    }
    return "(no failure)";
}

// An address from dotted text, failing the test when it does not convert.
// One summary row in readable form.
struct SummaryRow {
    std::string address;
    int64_t received, sent, count;
    DateTime lastDay;
    int64_t sum, dayCount;
    bool operator==(const SummaryRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SummaryRow& r) {
    return os << "{" << r.address << " recv " << r.received << " sent " << r.sent << " count " << r.count
              << " last " << r.lastDay << " sum " << r.sum << " days " << r.dayCount << "}";
}

inline std::vector<SummaryRow> summaryRows(const RecordTable& t) {
    std::vector<SummaryRow> rows;
    for (RowId r = 0; r < t.storedRows(); ++r)
        rows.push_back({formatAddress(t.intAt(r, SumField::IP)), t.intAt(r, SumField::SRecv),
                        t.intAt(r, SumField::SSent), t.intAt(r, SumField::Count),
                        t.realAt(r, SumField::LastDay), t.intAt(r, SumField::Summ),
                        t.intAt(r, SumField::CountDay)});
    return rows;
}

} // namespace vdx::test
