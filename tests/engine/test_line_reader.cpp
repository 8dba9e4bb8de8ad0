#include "ingest/line_reader.h"
#include "log_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vdx::test {
namespace {

std::vector<std::string> linesOf(const std::string& path, uint64_t* consumed = nullptr) {
    LineReader reader;
    EXPECT_TRUE(reader.open(path));
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line))
        lines.emplace_back(line);
    if (consumed) *consumed = reader.consumed();
    return lines;
}

struct LineEndCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(LineReading, CrLfLfAndALoneCrEachEndOneLine) {
    const LineEndCase cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"mixed, last line without an end", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"empty lines", "a\r\n\r\nb\n\nc\r\rd", {"a", "", "b", "", "c", "", "d"}},
        {"CR before CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"LF before CR", "a\n\rb", {"a", "", "b"}},
        {"NUL is a byte of the line", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    };
    TempDir dir;
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(dir.file("f"), c.bytes);
        uint64_t consumed = 0;
        EXPECT_EQ(linesOf(dir.file("f"), &consumed), c.lines);
        EXPECT_EQ(consumed, c.bytes.size());
    }
}

TEST(LineReading, ALineEndSplitBetweenTwoReadsEndsOneLine) {
    // The reader takes two megabytes at a time: lines around that point put the CR, or the CR and
    // the LF, on either side of it.
    constexpr size_t kFirstRead = size_t(2) << 20;
    TempDir dir;
    for (const char* end : {"\r\n", "\r", "\n"})
        for (size_t length : {kFirstRead - 2, kFirstRead - 1, kFirstRead}) {
            SCOPED_TRACE(std::to_string(length) + (end[0] == '\n' ? " LF" : end[1] ? " CR LF" : " CR"));
            const std::string first(length, 'x');
            writeFileBytes(dir.file("f"), first + end + "next" + end);
            EXPECT_EQ(linesOf(dir.file("f")), (std::vector<std::string>{first, "next"}));
        }
}

TEST(LineReading, ALineOverFourMegabytesIsCutThereAndItsRestPassedOver) {
    constexpr size_t kLimit = size_t(4) << 20;
    constexpr size_t kMegabyte = size_t(1) << 20;
    const std::string limit(kLimit, 'x');
    struct Case {
        size_t length;
        std::string end;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases = {
        {kLimit, "\r\n", {limit, "next"}},
        {kLimit + 1, "\n", {limit, "next"}},
        {5 * kMegabyte, "", {limit}}, // the last line, without an end
    };
    // The rest after the cut is passed over a read at a time: its line end falls on either side
    // of a read's edge somewhere among these lengths, and a CR LF there is still one end.
    for (size_t length = 6 * kMegabyte - 2; length <= 6 * kMegabyte + 1; ++length)
        for (const char* end : {"\r\n", "\r", "\n"})
            cases.push_back({length, end, {limit, "next"}});
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes, end of " + std::to_string(c.end.size()));
        const std::string bytes = std::string(c.length, 'x') + c.end + (c.end.empty() ? "" : "next");
        writeFileBytes(dir.file("f"), bytes);
        uint64_t consumed = 0;
        EXPECT_EQ(linesOf(dir.file("f"), &consumed), c.lines);
        EXPECT_EQ(consumed, bytes.size());
    }
}

TEST(LineReading, OnlyARegularFileIsOpened) {
    TempDir dir;
    for (const Unreadable& c : unreadableThings(UINT64_MAX - 1)) {
        if (std::string_view(c.name) == "too large") continue; // logs have no size limit
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        c.make(path);
        LineReader reader;
        EXPECT_FALSE(reader.open(path));
    }
}

} // namespace
} // namespace vdx::test
