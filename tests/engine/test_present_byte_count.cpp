/*
 * Checks the byte-count text under the Russian regional format, with fixed widths per unit: 12
 * characters for bytes and 12 plus a " kb" or " Mb" suffix for the other two. Kilobytes round to
 * whole numbers and megabytes to three decimals, with halves away from zero. It also checks the
 * mapping from a stored unit index and appending to existing text.
 */
#include "present/byte_count.h"
#include "test_present_fixture.h"

#include <vector>

namespace vdx::test {
namespace {

using PresentByteCount = RussianRegionalTest;

TEST_F(PresentByteCount, FormatsTheCountInEachUnit) {
    struct Case {
        double bytes;
        const char* bytesText; // '_' stands for the no-break group separator
        const char* kiloText;
        const char* megaText;
    };
    // Kilobytes are bytes/1024 with halves rounded away from zero: 512 is 0.5 and gives 1, 2560 is
    // 2.5 and gives 3, and -1536 is -1.5 and gives -2. Megabytes are bytes/1048576, so 1234567
    // gives 1,177.
    const std::vector<Case> cases = {
        {0, "           0", "           0 kb", "       0,000 Mb"},
        {512, "         512", "           1 kb", "       0,000 Mb"},
        {1023, "       1_023", "           1 kb", "       0,001 Mb"},
        {1536, "       1_536", "           2 kb", "       0,001 Mb"},
        {2560, "       2_560", "           3 kb", "       0,002 Mb"},
        {1234567, "   1_234_567", "       1_206 kb", "       1,177 Mb"},
        // Thirteen characters: printed whole, without leading spaces.
        {5000000000.0, "5_000_000_000", "   4_882_813 kb", "   4_768,372 Mb"},
        {-1536, "      -1_536", "          -2 kb", "      -0,001 Mb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatByteCount(c.bytes, SizeUnit::Bytes), nbsp(c.bytesText));
        EXPECT_EQ(formatByteCount(c.bytes, SizeUnit::KiloBytes), nbsp(c.kiloText));
        EXPECT_EQ(formatByteCount(c.bytes, SizeUnit::MegaBytes), nbsp(c.megaText));
        // SizeUnit::None always yields empty text whatever the count.
        EXPECT_EQ(formatByteCount(c.bytes, SizeUnit::None), "");
    }
}

TEST_F(PresentByteCount, UnitComesFromTheStoredIndex) {
    // Only indexes 0, 1 and 2 map to a unit; values outside that range on either side give None.
    const std::vector<std::pair<int, SizeUnit>> cases = {
        {-1, SizeUnit::None},     {0, SizeUnit::Bytes}, {1, SizeUnit::KiloBytes},
        {2, SizeUnit::MegaBytes}, {3, SizeUnit::None},
    };
    for (const auto& [index, unit] : cases) {
        SCOPED_TRACE(index);
        EXPECT_EQ(sizeUnitFromIndex(index), unit);
    }
}

TEST_F(PresentByteCount, AppendsAfterExistingTextWithTheCurrentSeparators) {
    // The group and decimal separators are replaced for this test only; the fixture restores the
    // Russian format in TearDown.
    adjustRegional([](RegionalFormat& f) {
        f.groupSeparator = ".";
        f.decimalSeparator = ",";
    });
    std::string out = "Σ";
    appendByteCount(out, 1234567, SizeUnit::Bytes);
    appendByteCount(out, 1234567, SizeUnit::None);
    appendByteCount(out, 5000000000.0, SizeUnit::MegaBytes);
    // Output is appended after the existing "Σ". The None call appends nothing, so the two numbers
    // sit next to each other.
    EXPECT_EQ(out, "Σ   1.234.567   4.768,372 Mb");
}

} // namespace
} // namespace vdx::test
