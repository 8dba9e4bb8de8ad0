/*
 * Checks the cell texts of report fields under the Russian regional format. Size cells go through
 * the byte-count format, count cells are grouped, plain integer cells are not, and port cells
 * print a fixed word for 65535. Time cells are checked under changed regional separators, where
 * the log-date cell and the two log patterns keep their own separators while the HTTP pattern
 * follows the regional one.
 */
#include "present/field_text.h"
#include "test_present_fixture.h"

#include "present/datetime_format.h"

#include <optional>
#include <vector>

namespace vdx::test {
namespace {

using PresentFieldText = RussianRegionalTest;

TEST_F(PresentFieldText, SizeCellsAreEmptyForNothingAndFollowTheUnit) {
    struct Case {
        std::optional<int64_t> bytes;
        SizeUnit unit;
        const char* expected;
    };
    // A missing value and zero both give an empty cell whatever the unit. Other values use the
    // byte-count widths, and None is always empty.
    const std::vector<Case> cases = {
        {std::nullopt, SizeUnit::Bytes, ""},
        {0, SizeUnit::Bytes, ""},
        {0, SizeUnit::MegaBytes, ""},
        {1234567, SizeUnit::Bytes, "   1_234_567"},
        {512, SizeUnit::KiloBytes, "           1 kb"},
        {1023, SizeUnit::MegaBytes, "       0,001 Mb"},
        {5000000000, SizeUnit::Bytes, "5_000_000_000"},
        {5, SizeUnit::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.value_or(-1));
        EXPECT_EQ(sizeCellText(c.bytes, c.unit), nbsp(c.expected));
    }
}

TEST_F(PresentFieldText, IntegerCells) {
    struct Case {
        std::optional<int64_t> value;
        const char* countText;
        const char* plainText;
    };
    // A count cell is empty for zero and grouped otherwise, while a plain integer cell prints zero
    // and has no grouping.
    const std::vector<Case> cases = {
        {std::nullopt, "", ""},
        {0, "", "0"},
        {7, "7", "7"},
        {1234, "1_234", "1234"},
        {1234567, "1_234_567", "1234567"},
        {-4321, "-4_321", "-4321"},
        {9223372036854775807, "9_223_372_036_854_775_810", "9223372036854775807"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or(-1));
        EXPECT_EQ(countCellText(c.value), nbsp(c.countText));
        EXPECT_EQ(integerCellText(c.value), c.plainText);
    }
}

TEST_F(PresentFieldText, PortCells) {
    const std::vector<std::pair<std::optional<Port>, const char*>> cases = {
        {std::nullopt, ""}, {0, "0"}, {80, "80"}, {65534, "65534"}, {65535, "client"},
    };
    for (const auto& [port, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(portCellText(port), expected);
    }
}

TEST_F(PresentFieldText, TimeCellsUnderRussianSeparatorsAndUnderThoseOfThePrograms) {
    const DateTime record = encodeDate(2004, 1, 15) + encodeTime(14, 5, 9);
    EXPECT_EQ(logDateCellText(record), "14:05:09  15 Jan 2004");
    EXPECT_EQ(formatDateTimeText(kHttpTimePattern, record), "15.01.2004 14:05:09");

    adjustRegional([](RegionalFormat& f) {
        f.dateSeparator = "-";
        f.timeSeparator = ":";
    });
    // The log-date cell keeps ':' and '.' style output even after the regional separators change.
    EXPECT_EQ(logDateCellText(record), "14:05:09  15 Jan 2004");
    EXPECT_EQ(formatDateTimeText(kHttpTimePattern, record), "15-01-2004 14:05:09");
    EXPECT_EQ(formatDateTimeText(kLogDayTimePattern, record), "14:05:09");
    // The log period pattern still prints "15.01" with a dot while the HTTP pattern above switched
    // to '-'.
    EXPECT_EQ(formatDateTimeText(kLogPeriodTimePattern, record), "14:05:09 15.01");
}

} // namespace
} // namespace vdx::test
