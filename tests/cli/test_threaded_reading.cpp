// Reading the packet logs with reader threads must give exactly the report that reading them on
// one thread gives: rows, sums, the error list in its order, failures and stops.

#include "../engine/log_fixture.h"
#include "../engine/test_present_fixture.h"
#include "report_cli.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

namespace vdx::test {
namespace {

// Logs of five days made from good record lines and from lines cut, repeated and replaced here
// and there: bad counts, broken tails, notices, blocks without a header or out of the period,
// runs of empty lines, files with nothing but headers and empty files.
struct LogSet {
    const char* name;
    unsigned seed;
    /// A header that fails the run, put in the middle of this day's file (0: none).
    int failingDay = 0;
    std::string failingHeader;
    std::string lineEnd = "\r\n";
};

void writeLines(const std::string& path, const std::vector<std::string>& lines, const std::string& end) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + end;
    writeFileBytes(path, bytes);
}

void PrintTo(const LogSet& set, std::ostream* os) {
    *os << set.name;
}

std::string address(std::mt19937& rng, unsigned hosts) {
    const unsigned h = rng() % hosts;
    return "10." + std::to_string(h / 256 % 256) + "." + std::to_string(h % 256) + "." +
           std::to_string(1 + rng() % 3);
}

std::string recordLine(std::mt19937& rng) {
    std::string line = rng() % 9 == 0 ? " UDP " : " TCP ";
    line += address(rng, 40);
    if (rng() % 20 == 0) line += " (00A1B2C3D4E" + std::to_string(rng() % 10) + ")";
    line += rng() % 10 == 0 ? " client " : " " + std::to_string(rng() % 65536) + " ";
    line += address(rng, 300) + " " + std::to_string(rng() % 1000) + " " + std::to_string(rng() % 100000) +
            " " + std::to_string(rng() % 10000000);
    if (rng() % 25 == 0) line += " " + std::to_string(rng() % 200);
    return line;
}

std::string mutated(std::mt19937& rng, std::string line) {
    static const std::string alphabet = " .0123456789(client)R\xC0x";
    for (int e = 0, edits = 1 + int(rng() % 2); e < edits && !line.empty(); ++e) {
        const size_t at = rng() % line.size();
        switch (rng() % 3) {
        case 0:
            line.erase(at, 1 + rng() % 3);
            break;
        case 1:
            line.insert(at, 1, alphabet[rng() % alphabet.size()]);
            break;
        default:
            line[at] = alphabet[rng() % alphabet.size()];
            break;
        }
    }
    return line;
}

std::vector<std::string> dayLog(std::mt19937& rng, int dayOfMonth, const LogSet& set) {
    std::vector<std::string> lines;
    const int blocks = 20 + int(rng() % 40);
    for (int b = 0; b < blocks; ++b) {
        if (set.failingDay == dayOfMonth && b == blocks / 2) {
            lines.push_back(set.failingHeader);
        } else if (rng() % 15 == 0) {
            lines.push_back("--- more"); // a block without a header of its own
        } else {
            // Now and then a block of the day before or after the period.
            const int d = rng() % 12 == 0 ? (rng() % 2 == 0 ? 4 : 10) : dayOfMonth;
            lines.push_back("--- Time: 2004-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + " " +
                            std::to_string(10 + b % 14) + ":" + std::to_string(10 + b % 50) + ":00");
        }
        for (int i = 0, n = int(rng() % 60); i < n; ++i) {
            const unsigned kind = rng() % 100;
            if (kind < 85)
                lines.push_back(recordLine(rng));
            else if (kind < 97)
                lines.push_back(mutated(rng, recordLine(rng)));
            else if (kind < 98)
                lines.push_back(" Realtime clock adjusted");
            else
                lines.push_back(" "); // ends the block early
        }
        // Mostly one empty line ends a block; sometimes two, sometimes none (the next header is
        // then read as a line of the block).
        const unsigned ending = rng() % 8;
        for (int i = 0, n = ending == 0 ? 0 : ending == 1 ? 2 : 1; i < n; ++i)
            lines.push_back("");
    }
    return lines;
}

class ThreadedReading : public RussianRegionalTest, public ::testing::WithParamInterface<LogSet> {
protected:
    void SetUp() override {
        RussianRegionalTest::SetUp();
        const LogSet& set = GetParam();
        std::mt19937 rng(set.seed);
        std::vector<std::string> all;
        for (int d = 5; d <= 9; ++d) {
            const std::string name =
                m_logs.file("pack200401" + std::string("0") + std::to_string(d) + ".txt");
            if (d == 6 && set.seed % 2 == 0) {
                writeFileBytes(name, ""); // an empty file
                continue;
            }
            if (d == 7) {
                writeLines(name, {"--- Time: 2004-01-07 00:00:00", "", "--- Time: 2004-01-07 00:00:01", ""},
                           set.lineEnd);
                continue;
            }
            const std::vector<std::string> lines = dayLog(rng, d, set);
            writeLines(name, lines, set.lineEnd);
            all.insert(all.end(), lines.begin(), lines.end());
        }
        writeLines(m_logs.file("whole.txt"), all, set.lineEnd);
    }

    cli::RunOutput run(std::vector<std::string> args, int threads, uint64_t chunkBytes,
                       std::optional<int> stopAfterPumps = {}) {
        args.insert(args.end(), {"--from", "2004-01-05", "--to", "2004-01-09", "--resolv", "0", "--format",
                                 "json", "--threads", std::to_string(threads)});
        const auto parsed = cli::parseOptions(args, encodeDate(2004, 1, 5));
        EXPECT_TRUE(std::holds_alternative<cli::Options>(parsed));
        cli::Options options = std::get<cli::Options>(parsed);
        options.settings.readChunkBytes = chunkBytes;
        RecordingFeedback feedback;
        if (stopAfterPumps) feedback.stopAfterPumps(*stopAfterPumps, "Анализ трафика...");
        return cli::runReport(options, feedback);
    }

    TempDir m_logs;
};

TEST_P(ThreadedReading, GivesTheReportOfTheOneThreadReading) {
    const std::vector<std::vector<std::string>> sources = {
        {"--path", m_logs.str(), "--mask", "pack%Y%m%d.txt"},
        {"--file", m_logs.file("whole.txt")},
    };
    // Chunks from a byte (every block a chunk of its own) to larger than the files.
    const uint64_t chunkSizes[] = {1, 300, 4096, uint64_t(1) << 22};
    for (const auto& source : sources) {
        const cli::RunOutput alone = run(source, 1, 1 << 22);
        ASSERT_NE(alone.text.find("\"records\""), std::string::npos) << alone.errorText;
        for (const int threads : {2, 3}) {
            for (const uint64_t chunk : chunkSizes) {
                const cli::RunOutput shared = run(source, threads, chunk);
                SCOPED_TRACE(source[0] + ", " + std::to_string(threads) + " threads, chunks of " +
                             std::to_string(chunk));
                EXPECT_EQ(shared.exitCode, alone.exitCode);
                EXPECT_EQ(shared.errorText, alone.errorText);
                EXPECT_EQ(shared.text, alone.text);
            }
        }
    }
}

TEST_P(ThreadedReading, StopsAtTheLineTheOneThreadReadingStopsAt) {
    const std::vector<std::string> source = {"--path", m_logs.str(), "--mask", "pack%Y%m%d.txt"};
    for (const int pumps : {1, 40, 900, 5000, 20000}) {
        const cli::RunOutput alone = run(source, 1, 1 << 22, pumps);
        for (const uint64_t chunk : {uint64_t(1), uint64_t(2000)}) {
            const cli::RunOutput shared = run(source, 2, chunk, pumps);
            SCOPED_TRACE("stop after " + std::to_string(pumps) + " pumps, chunks of " +
                         std::to_string(chunk));
            EXPECT_EQ(shared.exitCode, alone.exitCode);
            EXPECT_EQ(shared.errorText, alone.errorText);
            EXPECT_EQ(shared.text, alone.text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, ThreadedReading,
    ::testing::Values(LogSet{"clean", 11, 0, {}}, LogSet{"withEmptyFile", 12, 0, {}},
                      LogSet{"badDateInALaterFile", 13, 8, "--- Time: 2004-13-08 10:00:00"},
                      LogSet{"badTimeInALaterFile", 14, 9, "--- Time: 2004-01-09 25:61:00"},
                      LogSet{"lfEnds", 16, 0, "", "\n"}, LogSet{"crEnds", 18, 0, "", "\r"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vdx::test
