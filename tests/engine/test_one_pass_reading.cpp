// The one-pass reading of common record lines must give exactly what the full reading gives.

#include "ingest/record_line.h"
#include "ingest/traffic_log_parser.h"
#include "log_fixture.h"
#include "tables/schemas.h"

#include <random>

#include <sys/mman.h>
#include <unistd.h>

namespace vdx::test {
namespace {

// Everything one reading leaves behind, compared as a whole by the defaulted operator==.
struct Outcome {
    std::vector<std::string> rows;
    std::vector<std::string> errors;
    bool macSeen = false;
    bool tosSeen = false;
    std::string failure;
    bool operator==(const Outcome&) const = default;
};

// A fresh Workspace for each reading keeps the two readings from sharing state. The period is
// fixed to 5 January 2004, and a thrown failure is turned into text so that a reading that stops
// early can still be compared.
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
        // Each row becomes the text of every field numbered before LogField::Date, each followed
        // by '|'. "<null>" keeps a null field apart from an empty text.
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

// The one-pass reading has a portable form and one for processors with AVX2; each test runs with
// both (the AVX2 one where the processor has it).
class OnePassReading : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The parameter false means the processor form: it is skipped unless an AVX2 reader exists
        // and bestReader chooses it. The parameter true forces the portable form.
        if (!GetParam() &&
            !(record_line::avx2Reader() && &record_line::bestReader() == record_line::avx2Reader()))
            GTEST_SKIP() << "no AVX2 here";
        record_line::forcePortableReader(GetParam());
    }
    // Resetting to false puts the default choice back for any later test.
    void TearDown() override { record_line::forcePortableReader(false); }
};

// A log kept in memory, not on disk: its name opens it as a regular file while the object lives,
// so thousands of small logs cost no file-system work.
class MemoryLog {
public:
    // memfd_create gives an anonymous in-memory file; the descriptor is closed in the destructor.
    // Copying is deleted so that two objects never close the same descriptor.
    MemoryLog() : m_fd(::memfd_create("pack.txt", MFD_CLOEXEC)) { EXPECT_GE(m_fd, 0); }
    ~MemoryLog() { ::close(m_fd); }
    MemoryLog(const MemoryLog&) = delete;
    MemoryLog& operator=(const MemoryLog&) = delete;

    // The /proc/self/fd path lets code that opens by name reach the same memory file while m_fd
    // stays open.
    std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

    // The lines, each ended with CR LF, as the whole content.
    void assign(const std::vector<std::string>& lines) {
        m_bytes.clear();
        for (const std::string& line : lines)
            m_bytes.append(line).append("\r\n");
        // Truncating before writing at offset 0 keeps no tail from a longer earlier content when
        // the object is reused.
        ASSERT_EQ(::ftruncate(m_fd, 0), 0);
        ASSERT_EQ(::pwrite(m_fd, m_bytes.data(), m_bytes.size(), 0), ssize_t(m_bytes.size()));
    }

private:
    int m_fd;
    std::string m_bytes;
};

void expectSameBothWays(MemoryLog& log, const std::vector<std::string>& records) {
    // The log reads header, record, blank line, next header for each record. Every record thus
    // sits in its own block of the 5 January period, and the last header has no records.
    std::vector<std::string> lines = {"--- Time: 2004-01-05 12:34:56"};
    for (const auto& r : records) {
        lines.push_back(r);
        lines.push_back("");
        lines.push_back("--- Time: 2004-01-05 12:35:00");
    }
    log.assign(lines);
    const Outcome full = readWith(false, log.path());
    const Outcome fast = readWith(true, log.path());
    // Parts are compared one by one so that a mismatch shows which part differs.
    EXPECT_EQ(fast.rows, full.rows);
    EXPECT_EQ(fast.errors, full.errors);
    EXPECT_EQ(fast.macSeen, full.macSeen);
    EXPECT_EQ(fast.tosSeen, full.tosSeen);
    EXPECT_EQ(fast.failure, full.failure);
}

TEST_P(OnePassReading, TrickyLinesReadAsTheFullReadingReadsThem) {
    // The lines cover odd spacing, leading zeros, octets and ports out of range, signs, commas,
    // missing and extra fields, bracketed MAC fields, NUL bytes and non-ASCII bytes. Only
    // agreement between the two readings is checked, not what each line reads as.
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
        // MAC fields: whole, empty, cut to fifteen, on both sides; lines past 64 and 127 bytes.
        " TCP 192.168.0.121 (00A1B2C3D4E5) 63092 39.208.41.114 443 12345 67890",
        " TCP 192.168.0.121 (00A1B2C3D4E5) 63092 192.168.0.1 (00FFEEDDCCBB) 445 12345 67890 184",
        " TCP 1.2.3.4 ( 80 10.0.0.1 () 80 1 2",
        " TCP 1.2.3.4 (0123456789ABCDEFGHIJ) 80 10.0.0.1 80 1 2",
        " TCP 1.2.3.4 (AB) (CD) 10.0.0.1 80 1 2",
        " TCP 1.2.3.4 80 (AB) 10.0.0.1 80 1 2",
        " TCP 255.255.255.255 65535 0.0.0.0 0 123456789012345678 1",
        " TCP 1.2.3.4 80 10.0.0.1 80 1234567890123456789 1",
        " LONGPROTO 1.2.3.4 80 10.0.0.1 80 1 2",
        " TCP 1.2.3.4 80 10.0.0.1 80 1 2 " + std::string(70, 'x'),
        " TCP 1.2.3.4 80 10.0.0.1 80 1 2 " + std::string(100, 'x'),
        " TCP 1.2.3.4 80 10.0.0.1 80 1 2 tail with R",
        " TCP 1.2.3.4 80 10.0.0.1 80 1 2 a b c d e f",
        " TCP 1.2.3.4 80 10.0.0.1 80 00000001 0000000000000000002",
        std::string(" TCP 1.2.3.4 80 10.0.0.1 80 1 2\x00\x01", 33),
        std::string(" TCP 1.2.3.4 80 10.0\x00.1 80 1 2", 30),
        " TCP 01.2.3.4 80 10.0.0.1 80 1 2",
        " TCP 1..3.4 80 10.0.0.1 80 1 2",
        " TCP .1.2.3 80 10.0.0.1 80 1 2",
        " TCP 1.2.3. 80 10.0.0.1 80 1 2",
        " TCP 1234.2.3.4 80 10.0.0.1 80 1 2",
        " TCP 1.2.3.4 080000 10.0.0.1 80 1 2",
        " TCP 1.2.3.4 99999 10.0.0.1 80 1 2",
    };
    // One memory file serves every line; assign replaces its content each time.
    MemoryLog log;
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        expectSameBothWays(log, {line});
    }
}

TEST_P(OnePassReading, ManyMutatedLinesReadAsTheFullReadingReadsThem) {
    // Lines made by cutting, repeating and replacing characters of good record lines.
    const std::string seeds[] = {" TCP 192.168.0.2 1025 10.0.0.1 80 1500 32000 16",
                                 " UDP 192.168.10.200 client 10.0.0.53 53 64 128",
                                 " ICMP 172.16.5.4 (AB) 0 8.8.8.8 (CD) 0 10 20",
                                 " TCP 192.168.100.200 (00A1B2C3D4E5) 65000 203.0.113.254 (00FFEEDDCCBB) "
                                 "8080 123456789012 987654321098 184"};
    const std::string alphabet = " .0123456789(client)R\xC0x";
    // A fixed seed makes the same 3000 lines on every run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        std::string line = seeds[rng() % std::size(seeds)];
        // One to three edits per line. Each edit replaces one character, erases one to three
        // (erase stops at the end), or inserts one from the alphabet.
        const int edits = 1 + int(rng() % 3);
        // The emptiness check keeps rng() % line.size() from dividing by zero once edits have
        // erased the whole line.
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
    MemoryLog log;
    // One log per line keeps a run-ending failure from hiding the lines after it.
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        expectSameBothWays(log, {line});
        // Stopping at the first mismatch leaves one failing line in the output instead of
        // thousands.
        if (HasFailure()) break;
    }
}

TEST_P(OnePassReading, AWholeFileOfRecordsReadsAsTheFullReadingReadsIt) {
    // Thousands of lines in one file, so that runs of lines are read from large blocks of the
    // file, across block borders; line lengths from short to past 64 bytes; every third block
    // dated outside the period, some blocks opened without a header, a notice now and then.
    std::mt19937 rng(777);
    std::vector<std::string> lines;
    // Every octet is 0 to 255, so these addresses are always well-formed dotted quads.
    const auto address = [&] {
        return std::to_string(rng() % 256) + "." + std::to_string(rng() % 256) + "." +
               std::to_string(rng() % 256) + "." + std::to_string(rng() % 256);
    };
    for (int block = 0; block < 200; ++block) {
        // Blocks where block % 3 == 2 are dated 4 January, outside the period; the others are
        // dated 5 January. When block % 7 == 3 the header is "--- more" with no time. For example,
        // block 3 gets "--- more", and block 5 gets "--- Time: 2004-01-04 12:15:00".
        const int day = block % 3 == 2 ? 4 : 5;
        lines.push_back(block % 7 == 3 ? "--- more"
                                       : "--- Time: 2004-01-0" + std::to_string(day) +
                                             " 12:" + std::to_string(10 + block % 50) + ":00");
        // Zero to 119 records per block, so some blocks are empty.
        for (int i = 0, n = int(rng() % 120); i < n; ++i) {
            std::string line = " TCP " + address();
            // About one line in 25 gets a MAC field, one in 12 has "client" for the port, and one
            // in 30 gets an extra trailing number. About one in 500 is replaced whole by "
            // Realtime".
            if (rng() % 25 == 0) line += " (00A1B2C3D4E" + std::to_string(rng() % 10) + ")";
            line += rng() % 12 == 0 ? " client " : " " + std::to_string(rng() % 65536) + " ";
            line += address() + " " + std::to_string(rng() % 1000);
            line += " " + std::to_string(rng() % 100000000) + " " + std::to_string(rng() % 1000000000);
            if (rng() % 30 == 0) line += " " + std::to_string(rng() % 200);
            if (rng() % 500 == 0) line = " Realtime";
            lines.push_back(line);
        }
        lines.push_back("");
    }
    MemoryLog log;
    log.assign(lines);
    const Outcome full = readWith(false, log.path());
    const Outcome fast = readWith(true, log.path());
    // More than 5000 rows must be read, so that equal results cannot come from both readings
    // reading almost nothing.
    ASSERT_GT(full.rows.size(), 5000u);
    EXPECT_EQ(fast.rows, full.rows);
    EXPECT_EQ(fast.errors, full.errors);
    EXPECT_EQ(fast.macSeen, full.macSeen);
    EXPECT_EQ(fast.tosSeen, full.tosSeen);
}

// True runs the portable form, and false the processor form.
INSTANTIATE_TEST_SUITE_P(Readers, OnePassReading, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "portable" : "processor"; });

} // namespace
} // namespace vdx::test
