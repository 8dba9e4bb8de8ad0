// The one-pass reading of common record lines must give exactly what the full reading gives.

#include "ingest/traffic_log_parser.h"
#include "log_fixture.h"
#include "tables/schemas.h"

#include <random>

namespace vdx::test {
namespace {

struct Outcome {
    std::vector<std::string> rows;
    std::vector<std::string> errors;
    bool macSeen = false;
    bool tosSeen = false;
    std::string failure;
    bool operator==(const Outcome&) const = default;
};

Outcome readWith(bool onePass, const std::string& path) {
    Workspace ws;
    RecordingFeedback feedback;
    ws.mLog.open();
    ws.accumulator.prepare();
    ws.state.firstDay = encodeDate(2004, 1, 5);
    ws.state.lastDay = encodeDate(2004, 1, 5);
    feedback.setStopFlag(false);
    Outcome out;
    ws.state.onePassReading = onePass;
    try {
        parseTrafficLog(path, ws.state, feedback);
    } catch (const std::exception& e) {
        out.failure = failureText(e);
    }
    for (RowId r = 0; r < ws.mLog.storedRows(); ++r) {
        std::string row;
        for (int f = 0; f < LogField::Date; ++f) {
            row += ws.mLog.isNullAt(r, f) ? "<null>" : ws.mLog.displayText(r, f);
            row += '|';
        }
        out.rows.push_back(row);
    }
    out.errors = ws.state.errors;
    out.macSeen = ws.state.macSeen;
    out.tosSeen = ws.state.tosSeen;
    return out;
}

void expectSameBothWays(const TempDir& dir, const std::vector<std::string>& records) {
    std::vector<std::string> lines = {"--- Time: 2004-01-05 12:34:56"};
    for (const auto& r : records) {
        lines.push_back(r);
        lines.push_back("");
        lines.push_back("--- Time: 2004-01-05 12:35:00");
    }
    const std::string path = dir.file("pack.txt");
    writeLogFile(path, lines);
    const Outcome full = readWith(false, path);
    const Outcome fast = readWith(true, path);
    EXPECT_EQ(fast.rows, full.rows);
    EXPECT_EQ(fast.errors, full.errors);
    EXPECT_EQ(fast.macSeen, full.macSeen);
    EXPECT_EQ(fast.tosSeen, full.tosSeen);
    EXPECT_EQ(fast.failure, full.failure);
}

TEST(OnePassReading, TrickyLinesReadAsTheFullReadingReadsThem) {
    const std::vector<std::string> lines = {
        " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000",
        " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000 ",
        " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000 16",
        " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000 16  x",
        " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000  16",
        " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000 1234567890",
        " TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000 Realtime",
        " UDP 192.168.0.2 client 10.0.0.53 53 64 128",
        " UDP 192.168.0.2 clientx 10.0.0.53 53 64 128",
        " UDP 192.168.0.2 (0A1B2C3D4E5F) client 10.0.0.53 53 64 128 16",
        "  TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000",
        "XTCP 192.168.0.2 1025 10.0.0.1 80 1500 32000",
        " TCPIPX 192.168.0.2 1025 10.0.0.1 80 1500 32000",
        " TCP 192.168.100.1001 1025 10.0.0.1 80 1500 32000",
        " TCP 010.000.000.001 00080 10.0.0.1 080 1500 32000",
        " TCP 1.2.3 1025 10.0.0.1 80 1500 32000",
        " TCP 1.2.3.4.5 1025 10.0.0.1 80 1500 32000",
        " TCP 1.2.3.256 1025 10.0.0.1 80 1500 32000",
        " TCP 1.2.3.4 65535 10.0.0.1 65536 1500 32000",
        " TCP 1.2.3.4 1234567 10.0.0.1 80 1500 32000",
        " TCP 1.2.3.4 +80 10.0.0.1 80 1500 32000",
        " TCP 1.2.3.4 80 10.0.0.1 80 -5 32000",
        " TCP 1.2.3.4 80 10.0.0.1 80 15,5 32000",
        " TCP 1.2.3.4 80 10.0.0.1 80 1500",
        " TCP 1.2.3.4 80 10.0.0.1 80 1500 32000x",
        " TCP 1.2.3.4 80 10.0.0.1 80 999999999999999999 9999999999999999999",
        " TCP 192.168.0.2 ",
        " TCP 192.168.0.2",
        "  ",
        " TCP 0.0.0.0 0 0.0.0.0 0 0 0",
        " \xD2\xCF 1.2.3.4 80 10.0.0.1 80 1 2 \xEF\xF0\xE8",
    };
    TempDir dir;
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        expectSameBothWays(dir, {line});
    }
}

TEST(OnePassReading, ManyMutatedLinesReadAsTheFullReadingReadsThem) {
    // Lines made by cutting, repeating and replacing characters of good record lines.
    const std::string seeds[] = {" TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000 16",
                                 " UDP 192.168.10.200 client 10.0.0.53 53 64 128",
                                 " ICMP 172.16.5.4 (AB) 0 8.8.8.8 (CD) 0 10 20"};
    const std::string alphabet = " .0123456789(client)R\xC0x";
    std::mt19937 rng(12345);
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        std::string line = seeds[rng() % 3];
        const int edits = 1 + int(rng() % 3);
        for (int e = 0; e < edits && !line.empty(); ++e) {
            const size_t at = rng() % line.size();
            switch (rng() % 3) {
            case 0:
                line[at] = alphabet[rng() % alphabet.size()];
                break;
            case 1:
                line.erase(at, 1 + rng() % 3);
                break;
            default:
                line.insert(at, 1, alphabet[rng() % alphabet.size()]);
                break;
            }
        }
        lines.push_back(line);
    }
    TempDir dir;
    // One file per line keeps a run-ending failure from hiding the lines after it.
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        expectSameBothWays(dir, {line});
        if (HasFailure()) break;
    }
}

} // namespace
} // namespace vdx::test
