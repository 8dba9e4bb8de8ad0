/*
 * Tests that TitleSort, driven by clicks on a column title, reorders the visible rows of a
 * RecordTable. Integer summary fields start descending, a repeated click on the same field of the
 * same table reverses the order, and a click on another table or after forgetField starts afresh.
 * fill stores rows whose Count values (5, 9, 7) are in neither order, so each sort is visible.
 * column reads a field back in display order for comparison.
 */
#include "tables/record_table.h"
#include "tables/schemas.h"
#include "tables/title_sort.h"

#include <gtest/gtest.h>

using namespace vdx;

namespace {

// Three summary rows whose counts and addresses order differently.
void fill(RecordTable& t) {
    t.open();
    t.appendRow({Cell::integer(3), Cell::integer(10), Cell::integer(1), Cell::integer(5)});
    t.appendRow({Cell::integer(1), Cell::integer(30), Cell::integer(2), Cell::integer(9)});
    t.appendRow({Cell::integer(2), Cell::integer(20), Cell::integer(3), Cell::integer(7)});
}

// Walks visibleRows rather than stored row ids, so the result shows the order the sort produced
// and not the order of appendRow.
std::vector<int64_t> column(RecordTable& t, int f) {
    std::vector<int64_t> out;
    for (RowId r : t.visibleRows())
        out.push_back(t.intAt(r, f));
    return out;
}

TEST(TitleSort, FirstClickOnIntegersIsDescendingRepeatedClicksReverseAnotherTableStartsAgain) {
    RecordTable src(srcSchema()), dst(dstSchema());
    fill(src);
    fill(dst);
    TitleSort sort;

    // Stored counts are 5, 9, 7; a first click on an integer field must give 9, 7, 5.
    sort.click(src, SumField::Count);
    EXPECT_EQ(column(src, SumField::Count), (std::vector<int64_t>{9, 7, 5}));
    EXPECT_TRUE(sort.descending());
    sort.click(src, SumField::Count);
    EXPECT_EQ(column(src, SumField::Count), (std::vector<int64_t>{5, 7, 9}));
    // The same field of the other table counts as a new title.
    sort.click(dst, SumField::Count);
    EXPECT_EQ(column(dst, SumField::Count), (std::vector<int64_t>{9, 7, 5}));
    // Only the last clicked table and field carry the mark, so src loses it once dst is clicked.
    EXPECT_TRUE(sort.marks(dst, SumField::Count));
    EXPECT_FALSE(sort.marks(src, SumField::Count));
}

TEST(TitleSort, PortsTimesAndTextsStartAscending) {
    RecordTable log(logSchema());
    log.open();
    // Row 0 has the later time, port 443 and "UDP"; row 1 has 1.5, port 80 and "tcp". Row 1 must
    // come first for all three fields, so the text order cannot be plain byte order, where "UDP"
    // sorts before "tcp".
    log.appendRow({Cell::real(2.5), Cell::integer(1), Cell::integer(443), Cell::integer(2), Cell::integer(1),
                   Cell::text("UDP")});
    log.appendRow({Cell::real(1.5), Cell::integer(1), Cell::integer(80), Cell::integer(2), Cell::integer(1),
                   Cell::text("tcp")});
    TitleSort sort;
    for (int f : {int(LogField::Time), int(LogField::Dst_port), int(LogField::Proto)}) {
        // Each click names a new field, so each one starts ascending rather than reversing the
        // previous field.
        sort.click(log, f);
        EXPECT_FALSE(sort.descending()) << log.field(f).name;
        EXPECT_EQ(log.visibleRows().front(), 1u) << log.field(f).name;
    }
    // Proto was the last field clicked; without forgetField the next click on it would reverse to
    // descending.
    sort.forgetField();
    sort.click(log, LogField::Proto);
    EXPECT_FALSE(sort.descending()) << "after the field is forgotten a click starts afresh";
}

} // namespace
