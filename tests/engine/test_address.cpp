/*
 * Checks the conversions between addresses and dotted text and between ports and text.
 * parseAddress fills its output and returns a ConvError that separates malformed text (Conversion)
 * from numbers out of range (Range). formatAddress and appendAddress write only the low 32 bits
 * and write nothing for zero. parsePort and formatPort map 65535 to the lowercase word client. The
 * round-trip tests tie both directions together, so a change to either side must keep parsed text
 * formatting back unchanged, except for the all-zero address.
 */
#include "tables/address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vdx::test {
namespace {

// Packs four octets with the first one highest, so dotted(192, 168, 0, 1) = 192·2^24 + 168·2^16 +
// 0·2^8 + 1 = 3232235521, the first expected value below.
constexpr Address dotted(int a, int b, int c, int d) {
    return (Address(a) << 24) | (Address(b) << 16) | (Address(c) << 8) | Address(d);
}

TEST(AddressParse, ReadsDottedTextIntoTheLow32BitsFirstOctetHighest) {
    struct Case {
        const char* text;
        Address expected;
    };
    const std::vector<Case> cases = {
        {"192.168.0.1", 3232235521},
        {"10.0.0.1", 167772161},
        {"255.255.255.255", 4294967295},
        {"0.0.0.0", 0},
        {"10.1", dotted(10, 1, 0, 0)},         // missing parts are the low ones
        {"7", dotted(7, 0, 0, 0)},             // a lone number is the first octet
        {"1.2.3.00004", dotted(1, 2, 3, 0)},   // only "0000" of the last part is read
        {"1.2.3.0255x", dotted(1, 2, 3, 255)}, // likewise "0255"
        {"010.001.000.009", dotted(10, 1, 0, 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from a value no case expects, so a parse that returned None without writing the
        // output fails the comparison.
        Address value = -1;
        ASSERT_EQ(parseAddress(c.text, value), ConvError::None);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(AddressParse, TellsConversionFailuresFromRangeFailures) {
    struct Case {
        const char* text;
        ConvError expected;
    };
    const std::vector<Case> cases = {
        {"1.2.3.4.5", ConvError::Range}, // a fifth part
        {"1.2.3.256", ConvError::Range},    {"256.1.1.1", ConvError::Range},
        {"1.2.-1.4", ConvError::Range}, // a number, but below 0
        {"1.2.x.4", ConvError::Conversion}, {"", ConvError::Conversion},
        {"1.2.3.", ConvError::Conversion}, // nothing after the last dot
        {"1..3.4", ConvError::Conversion},  {"1.2.3.4x", ConvError::Conversion},
        {"1.2.3.2551", ConvError::Range}, // the first four characters are 2551
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The starting value is arbitrary; these cases check only the returned error, not what is
        // left in value on failure.
        Address value = 12345;
        EXPECT_EQ(parseAddress(c.text, value), c.expected);
    }
}

TEST(AddressFormat, WritesFourOctetsOrNothingForTheEmptyAddress) {
    struct Case {
        Address value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {3232235521, "192.168.0.1"},
        {167772161, "10.0.0.1"},
        {dotted(10, 1, 0, 0), "10.1.0.0"},
        {4294967295, "255.255.255.255"},
        {1, "0.0.0.1"},
        {0, ""},
        {(Address(1) << 32) | 167772161, "10.0.0.1"}, // the high half is ignored
        {Address(5) << 32, ""},                       // ... also when only it is set
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatAddress(c.value), c.expected);
    }
}

TEST(AddressFormat, AppendKeepsWhatIsAlreadyInTheBuffer) {
    std::string out = "ip=";
    // The zero address appends nothing, so the second call leaves the buffer exactly as the first
    // call left it.
    appendAddress(out, 3232235521);
    appendAddress(out, 0);
    EXPECT_EQ(out, "ip=192.168.0.1");
}

TEST(AddressRoundTrip, ParsedTextFormatsBackUnchanged) {
    for (const char* text : {"192.168.0.1", "10.0.0.1", "1.2.3.4", "255.0.255.0", "0.0.0.9"}) {
        SCOPED_TRACE(text);
        Address value = 0;
        ASSERT_EQ(parseAddress(text, value), ConvError::None);
        EXPECT_EQ(formatAddress(value), text);
    }
    // Starts at 1 so the check proves the parse wrote 0. The zero address parses but formats as
    // empty text, the one case where the round trip does not give back its input.
    Address zero = 1;
    ASSERT_EQ(parseAddress("0.0.0.0", zero), ConvError::None);
    EXPECT_EQ(formatAddress(zero), "");
}

TEST(AddressPort, ParsesNumbersAndTheClientWord) {
    struct Case {
        const char* text;
        ConvError error;
        Port expected;
    };
    // Only the lowercase word client is accepted, giving 65535. Leading zeros are allowed ("00443"
    // gives 443). Numbers outside 0..65535 give Range, and any other text gives Conversion.
    const std::vector<Case> cases = {
        {"client", ConvError::None, 65535},
        {"80", ConvError::None, 80},
        {"0", ConvError::None, 0},
        {"65535", ConvError::None, 65535},
        {"00443", ConvError::None, 443},
        {"Client", ConvError::Conversion, 0},
        {"CLIENT", ConvError::Conversion, 0},
        {"", ConvError::Conversion, 0},
        {"8o", ConvError::Conversion, 0},
        {"65536", ConvError::Range, 0},
        {"-1", ConvError::Range, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The value is checked only when parsing succeeds.
        Port port = 1;
        EXPECT_EQ(parsePort(c.text, port), c.error);
        if (c.error == ConvError::None) EXPECT_EQ(port, c.expected);
    }
}

TEST(AddressPort, FormatsTheClientPortAsTheWordAndOthersAsDigits) {
    const std::vector<std::pair<Port, const char*>> cases = {
        {65535, "client"}, {65534, "65534"}, {80, "80"}, {0, "0"}, {1024, "1024"},
    };
    for (const auto& [port, expected] : cases) {
        SCOPED_TRACE(port);
        EXPECT_EQ(formatPort(port), expected);
        Port back = 1;
        // Formats and parses back, so 65535 travels through the word client and must come back as
        // 65535.
        ASSERT_EQ(parsePort(formatPort(port), back), ConvError::None);
        EXPECT_EQ(back, port);
    }
}

} // namespace
} // namespace vdx::test
