/*
 * Checks formatValues, a printf-like formatter where %s takes text, %f prints fixed decimals and
 * %n prints grouped ones, with width, '-' for left-justify and precision. Numbers are rounded from
 * an eighteen-significant-digit decimal form with halves away from zero, and a result of zero
 * loses its sign. Padding counts characters, not bytes, and conversions that cannot be applied
 * stay in the output as written. Regional separators are checked together with the append helpers
 * and the separate roundHalfEven.
 */
#include "present/number_format.h"
#include "present/rounding.h"
#include "test_present_fixture.h"

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

namespace vdx::test {
namespace {

using PresentNumberFormat = RussianRegionalTest;

struct PatternCase {
    const char* pattern;
    std::vector<FormatArg> args;
    const char* expected; // '_' stands for the no-break group separator
};

// Each case's pattern and arguments go into the trace, with numbers at 17 significant digits so
// the exact double shows in a failure.
void expectFormats(const std::vector<PatternCase>& cases) {
    for (const auto& c : cases) {
        testing::Message trace;
        trace << c.pattern << " of";
        for (const auto& arg : c.args) {
            if (arg.isNumber())
                trace << ' ' << std::setprecision(17) << arg.number();
            else
                trace << " \"" << arg.text() << '"';
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(formatValues(c.pattern, c.args), nbsp(c.expected));
    }
}

TEST_F(PresentNumberFormat, RoundsTheEighteenDigitFormHalvesAwayFromZero) {
    const std::vector<PatternCase> cases = {
        {"%.0n", {0.5}, "1"},
        {"%.0n", {1.5}, "2"},
        {"%.0n", {2.5}, "3"},
        {"%.0n", {-2.5}, "-3"},
        {"%.0n", {0.49999999999999994}, "0"},
        {"%.2n", {0.125}, "0,13"},
        // The binary values lie just below the half, so they cut.
        {"%.2n", {1.005}, "1,00"},
        {"%.3n", {9999.9995}, "9_999,999"},
        // ... and just above it here: the carry runs through every nine and adds a digit.
        {"%.3n", {999.9995}, "1_000,000"},
        {"%.0n", {999999.5}, "1_000_000"},
        {"%.1n", {9.96}, "10,0"},
        {"%.1n", {0.05}, "0,1"},
        {"%.1n", {0.04}, "0,0"},
        {"%.1n", {0.0096}, "0,0"},
        // Digits beyond the eighteenth significant one are zeros, not the binary expansion.
        {"%.20f", {0.1}, "0,10000000000000000600"},
        {"%.0f", {12345678901234567890.0}, "12345678901234567200"},
        {"%.0n", {1e20}, "100_000_000_000_000_000_000"},
        {"%.3n", {0.0}, "0,000"},
        {"%.2n", {1234.5}, "1_234,50"},
        {"%.2f", {-1234.567}, "-1234,57"},
    };
    expectFormats(cases);
}

TEST_F(PresentNumberFormat, ValuesThatRoundToZeroHaveNoSign) {
    const std::vector<PatternCase> cases = {
        {"%.0n", {-0.4}, "0"},        {"%.0n", {-0.0}, "0"},       {"%.2n", {-0.004}, "0,00"},
        {"%.2f", {-0.00499}, "0,00"}, {"%.2n", {-0.005}, "-0,01"}, {"%5.1n", {-0.04}, "  0,0"},
    };
    expectFormats(cases);
}

TEST_F(PresentNumberFormat, GroupsTheIntegerPartInThreesAfterTheSign) {
    const std::vector<PatternCase> cases = {
        {"%.0n", {-1}, "-1"},
        {"%.0n", {-123}, "-123"},
        {"%.0n", {-1234}, "-1_234"},
        {"%.0n", {-123456}, "-123_456"},
        {"%.2n", {-1234567.891}, "-1_234_567,89"},
        {"%.0n", {100}, "100"},
        {"%.0n", {1000}, "1_000"},
        {"%.0n", {999.5}, "1_000"},
        {"%12.0n", {-1234567}, "  -1_234_567"},
    };
    expectFormats(cases);
}

TEST_F(PresentNumberFormat, PadsToTheWidthInCharactersAndNeverCuts) {
    expectFormats({
        // Nine characters but eleven bytes: the padding counts characters.
        {"%12.0n", {1234567}, "   1_234_567"},
        {"%12.0n", {5000000000.0}, "5_000_000_000"},
        {"%12.0f", {5000000000.0}, "  5000000000"},
        {"%3.2f", {-12.0}, "-12,00"},
        {"%-8.1n|", {1234.25}, "1_234,3 |"},
        {"%-15s|", {"10.0.0.1"}, "10.0.0.1       |"},
        {"%-5s|", {"longer text"}, "longer text|"},
        {"%-6s|", {"Сеть"}, "Сеть  |"},
        {"%6s|", {"ab"}, "    ab|"},
    });
}

TEST_F(PresentNumberFormat, ReplacesConversionsInOrderAndCopiesEverythingElse) {
    const std::string address = "10.0.0.1";
    // Integer and unsigned arguments are accepted by %f and printed as numbers.
    EXPECT_EQ(formatValues("%-15s%12.0f%12.0f", {address, int64_t{1500}, 32000u}),
              "10.0.0.1               1500       32000");

    expectFormats({
        {"100%% of %s", {"x"}, "100% of x"},
        // Argument text is never read as a pattern.
        {"[%s]", {"a%sb%%"}, "[a%sb%%]"},
        {"%.2N", {1234.5}, "1_234,50"},
        {"%n", {1234.5}, "1_234,50"},
        {"%.0n kb", {2.5}, "3 kb"},
        // Wrong patterns show up in the text instead of failing.
        {"%s and %s", {"a"}, "a and %s"},
        {"%.2n", {"text"}, "%.2n"},
        {"%s|%s", {1.0, "b"}, "%s|b"},
        {"%d %s", {"x"}, "%d x"},
        {"50%", {}, "50%"},
        {"%12.", {1.0}, "%12."},
        {"%.1n", {std::nan("")}, "NAN"},
        {"%6.1n", {-std::numeric_limits<double>::infinity()}, "  -INF"},
    });
}

TEST_F(PresentNumberFormat, FollowsTheRegionalSeparators) {
    adjustRegional([](RegionalFormat& f) {
        f.groupSeparator = ",";
        f.decimalSeparator = ".";
    });
    // With ',' for groups and '.' for decimals, %n groups the integer part and %f uses only the
    // decimal separator.
    EXPECT_EQ(formatValues("%14.2n", {1234567.891}), "  1,234,567.89");
    EXPECT_EQ(formatValues("%.2f", {1234567.891}), "1234567.89");
    adjustRegional(
        [](RegionalFormat& f) { f.groupSeparator = "\xE2\x80\xAF"; }); // narrow no-break space, three bytes
    // The three-byte separator still counts as one character: three spaces plus "1 234 567" make
    // width 12.
    EXPECT_EQ(formatValues("%12.0n", {1234567}), "   1\xE2\x80\xAF"
                                                 "234\xE2\x80\xAF"
                                                 "567");
}

TEST_F(PresentNumberFormat, AppendHelpersAddToExistingText) {
    std::string out = "x";
    // Arguments are value, decimals and width. 1234.25 rounds half away from zero to 1234,3, then
    // is padded to ten characters.
    appendGrouped(out, 1234.25, 1, 10);
    EXPECT_EQ(out, nbsp("x   1_234,3"));
    // appendFixed adds no padding or grouping, and -0.5 rounds away from zero to -1.
    appendFixed(out, -0.5, 0);
    EXPECT_EQ(out, nbsp("x   1_234,3-1"));
}

TEST(PresentRoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
    struct Case {
        double value;
        int64_t expected;
    };
    // Exact halves go to the even integer, while doubles just beside 2.5 round normally. 2^52+1 is
    // exact and passes through unchanged. NaN gives 0, and values beyond the int64 range saturate
    // at its limits.
    const std::vector<Case> cases = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-2.5, -2},
        {-3.5, -4},
        {2.4999999999999996, 2},
        {2.5000000000000004, 3},
        {-0.7, -1},
        {4503599627370497.0, 4503599627370497},
        {std::nan(""), 0},
        {1e300, std::numeric_limits<int64_t>::max()},
        {-1e300, std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundHalfEven(c.value), c.expected);
    }
}

} // namespace
} // namespace vdx::test
