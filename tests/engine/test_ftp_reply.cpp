/*
 * Tests the FTP control-channel reply parser and the functions that read values out of reply
 * texts. ReplyParser is fed bytes and returns how many it consumed. state() then says whether a
 * reply is Complete, still Incomplete, Malformed or TooLong, and take() hands over a Complete
 * reply. The table cases run at several piece sizes to show the replies do not depend on how the
 * stream is split. Other tests check the size, passive-mode address and announced-size readers on
 * good and bad texts.
 */
#include "fetch/ftp_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vdx::ftp;

namespace {

// What parseAll collected: the complete replies in order, the parser's final state, and badLine()
// as read when parsing stopped.
struct Parsed {
    std::vector<Reply> replies;
    ReplyParser::State last = ReplyParser::State::Incomplete;
    std::string badLine;
};

// Feeds the bytes in pieces of the given size and collects every reply, as the client does with
// what the socket gives it.
Parsed parseAll(std::string_view bytes, size_t piece) {
    ReplyParser parser;
    Parsed out;
    // Each round offers at most piece bytes and drops only what feed reports as taken, so bytes
    // past a reply's end are offered again next round. The first state that is neither Complete
    // nor Incomplete ends the loop and stays in last.
    while (!bytes.empty()) {
        const size_t taken = parser.feed(bytes.substr(0, piece));
        bytes.remove_prefix(taken);
        if (parser.state() == ReplyParser::State::Complete) {
            out.replies.push_back(parser.take());
        } else if (parser.state() != ReplyParser::State::Incomplete) {
            break;
        }
    }
    out.last = parser.state();
    out.badLine = parser.badLine();
    return out;
}

struct ReplyCase {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int, std::string>> replies; // code and text of each complete reply
    ReplyParser::State last;
};

class ReplyParserCases : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyParserCases, GivesTheRepliesInOrderWhateverThePieces) {
    const ReplyCase& c = GetParam();
    // Pieces of 1, 2 and 7 bytes make CRLF pairs, and the code-plus-blank that ends a multi-line
    // reply, fall across piece borders. The whole input in one piece covers the opposite case.
    for (size_t piece : {size_t(1), size_t(2), size_t(7), c.bytes.size()}) {
        const Parsed p = parseAll(c.bytes, piece);
        ASSERT_EQ(p.replies.size(), c.replies.size()) << c.name << " in pieces of " << piece;
        for (size_t i = 0; i < c.replies.size(); ++i) {
            EXPECT_EQ(p.replies[i].code, c.replies[i].first) << c.name << " #" << i;
            EXPECT_EQ(p.replies[i].text, c.replies[i].second) << c.name << " #" << i;
        }
        EXPECT_EQ(p.last, c.last) << c.name << " in pieces of " << piece;
    }
}

using S = ReplyParser::State;

// Inner lines are joined with "\n". A "220-" inner line loses its code and hyphen, while other
// inner lines are kept as written, leading blank included. A stream that merely stops leaves the
// parser Incomplete. No code, code 600, or a code followed by neither blank nor hyphen is
// Malformed, even after a good reply.
INSTANTIATE_TEST_SUITE_P(
    Rfc959, ReplyParserCases,
    ::testing::Values(
        ReplyCase{"one line", "220 Service ready\r\n", {{220, "Service ready"}}, S::Incomplete},
        ReplyCase{"LF alone", "331 Password required\n", {{331, "Password required"}}, S::Incomplete},
        ReplyCase{"code only", "200\r\n", {{200, ""}}, S::Incomplete},
        ReplyCase{"two replies in one block",
                  "426 Transfer aborted.\r\n226 ABOR command successful.\r\n",
                  {{426, "Transfer aborted."}, {226, "ABOR command successful."}},
                  S::Incomplete},
        // Inner lines may start with digits, even with another code and a blank; only the same
        // code and a blank ends the reply.
        ReplyCase{"multi-line",
                  "220-Welcome\r\n 220 is not the end\r\n230 neither\r\n220-still going\r\n220 Ready\r\n",
                  {{220, "Welcome\n 220 is not the end\n230 neither\nstill going\nReady"}},
                  S::Incomplete},
        ReplyCase{"blank lines between replies",
                  "\r\n200 ok\r\n\r\n213 42\r\n",
                  {{200, "ok"}, {213, "42"}},
                  S::Incomplete},
        ReplyCase{"a reply not yet ended", "150 Opening", {}, S::Incomplete},
        ReplyCase{"multi-line not yet ended", "211-Features:\r\n SIZE\r\n", {}, S::Incomplete},
        ReplyCase{"no code", "hello there\r\n", {}, S::Malformed},
        ReplyCase{"code out of range", "600 what\r\n", {}, S::Malformed},
        ReplyCase{"code without a separator", "200x\r\n", {}, S::Malformed},
        ReplyCase{"garbage after a good reply", "200 ok\r\nHTTP/1.1 400\r\n", {{200, "ok"}}, S::Malformed}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character of a
        // case name becomes '_'.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(ReplyParser, TakesOnlyTheBytesOfTheCurrentReply) {
    ReplyParser parser;
    const std::string bytes = "213 1234\r\n226 done\r\n";
    // feed stops at the end of the first reply. "213 1234\r\n" is 10 bytes, so taken is 10 and
    // "226 done\r\n" waits for the next feed, which takes its remaining 10 bytes.
    const size_t taken = parser.feed(bytes);
    EXPECT_EQ(taken, 10u);
    ASSERT_EQ(parser.state(), ReplyParser::State::Complete);
    EXPECT_EQ(parser.take().code, 213);
    EXPECT_EQ(parser.feed(std::string_view(bytes).substr(taken)), bytes.size() - taken);
    EXPECT_EQ(parser.take().text, "done");
}

TEST(ReplyParser, MemoryStaysBoundedAndAnEndlessReplyIsRefused) {
    // A line far longer than what is kept is cut; its reply still ends where it should.
    ReplyParser parser;
    const std::string longLine = "550 " + std::string(100000, 'x') + "\r\n";
    parser.feed(longLine);
    ASSERT_EQ(parser.state(), ReplyParser::State::Complete);
    // The kept part of a line includes the code and blank, so the 100000-character text keeps
    // kMaxKeptLine - 4 characters. The reply still ends at its CRLF.
    EXPECT_EQ(parser.take().text.size(), ReplyParser::kMaxKeptLine - 4);

    // A multi-line reply keeps at most kMaxKeptText of text, and never ends: it is refused
    // after kMaxReplyBytes.
    parser.feed("211-start\r\n");
    // Every inner line starts "211-", which never ends a 211 reply, so the parser can only stop by
    // going TooLong. fed sums what was taken and must stay within kMaxReplyBytes, and twice that
    // bounds the loop if refusal never comes.
    size_t fed = 0;
    while (parser.state() == ReplyParser::State::Incomplete && fed < 2 * ReplyParser::kMaxReplyBytes)
        fed += parser.feed("211-another line of the features list\r\n");
    EXPECT_EQ(parser.state(), ReplyParser::State::TooLong);
    EXPECT_LE(fed, ReplyParser::kMaxReplyBytes);
}

TEST(ReplyParser, KeepsNulBytesInTheText) {
    ReplyParser parser;
    // The length 9 is passed because the literal holds a NUL, which would end the text after "a"
    // if it were read as a C string.
    parser.feed(std::string_view("200 a\0b\r\n", 9));
    ASSERT_EQ(parser.state(), ReplyParser::State::Complete);
    EXPECT_EQ(parser.take().text, std::string("a\0b", 3));
}

// Only a 213 reply gives a size, and only when its text is a non-negative decimal, blanks around
// it allowed, that fits in int64_t. INT64_MAX passes and one more does not.
TEST(ReplyTexts, SizeOfA213Reply) {
    const struct {
        int code;
        const char* text;
        std::optional<int64_t> size;
    } cases[] = {
        {213, "1234", 1234},
        {213, " 0 ", 0},
        {213, "9223372036854775807", INT64_MAX},
        {213, "9223372036854775808", std::nullopt}, // does not fit
        {213, "-5", std::nullopt},
        {213, "12 bytes", std::nullopt},
        {213, "", std::nullopt},
        {550, "1234", std::nullopt}, // any other reply gives no size
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeFromReply({c.code, c.text}), c.size) << c.code << " " << c.text;
}

TEST(ReplyTexts, PassivePorts) {
    // epsvPort takes the number after three delimiters and before a fourth; the delimiter may be
    // any character, as "!" shows. Port 0, ports above 65535 and a missing delimiter give nothing.
    EXPECT_EQ(epsvPort("Entering extended passive mode (|||6446|)"), 6446);
    EXPECT_EQ(epsvPort("Entering Extended Passive Mode (!!!1025!)"), 1025);
    for (const char* bad : {"(|||0|)", "(|||65536|)", "(||6446|)", "(|||6446)", "no port", "(|||6446|", "("})
        EXPECT_EQ(epsvPort(bad), std::nullopt) << bad;

    // The first four numbers make ipv4 with the first as the high byte, and the port is p1 * 256 +
    // p2, so 4,1 gives 1025. Five numbers, a part over 255, or port 0 give nothing.
    const auto pasv = pasvAddress("Entering Passive Mode (127,0,0,1,4,1).");
    ASSERT_TRUE(pasv);
    EXPECT_EQ(pasv->ipv4, 0x7F000001u);
    EXPECT_EQ(pasv->port, 1025);
    // Without parentheses, after other numbers of the text.
    const auto bare = pasvAddress("227 Entering Passive Mode 10,1,2,3,200,10");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->ipv4, 0x0A010203u);
    EXPECT_EQ(bare->port, 200 * 256 + 10);
    for (const char* bad :
         {"(127,0,0,1,4)", "(256,0,0,1,4,1)", "(127,0,0,1,0,0)", "(127,0,0,1,4,1000)", "none"})
        EXPECT_EQ(pasvAddress(bad), std::nullopt) << bad;
}

TEST(ReplyTexts, PortArgumentAndAnnouncedSize) {
    // portArgument is the reverse: address bytes high first, and 65535 splits into 255,255.
    EXPECT_EQ(portArgument(0x7F000001u, 1025), "127,0,0,1,4,1");
    EXPECT_EQ(portArgument(0xC0A8FE0Au, 65535), "192,168,254,10,255,255");

    // The number before "bytes", in either case, inside parentheses is read, past an earlier
    // parenthesis without a number. A value beyond 64 bits gives no size.
    EXPECT_EQ(announcedSize("Opening BINARY mode data connection for pack.txt (1234 bytes)."), 1234);
    EXPECT_EQ(announcedSize("Opening data connection (big) for x (77 Bytes)"), 77);
    EXPECT_EQ(announcedSize("File status okay. About to open data connection."), std::nullopt);
    EXPECT_EQ(announcedSize("(99999999999999999999 bytes)"), std::nullopt);
}

} // namespace
