/*
 * Checks that while a DisplayHooks object lives over a Workspace, the cell texts of its summary
 * and log tables follow the hook options: size unit, digit grouping, port names and the time
 * pattern. Once the hooks are destroyed, the same cells show their plain stored values again.
 */
#include "session/display_hooks.h"
#include "session/workspace.h"
#include "tables/schemas.h"

#include <gtest/gtest.h>

namespace vdx {
namespace {

// A summary row of 10.0.0.1 with 1536 bytes received and 1234 records, and a traffic record
// from port 65535.
void fill(Workspace& ws) {
    ws.mDst.open();
    ws.mDst.appendRow(
        {Cell::integer(0x0A000001), Cell::integer(1536), Cell::integer(0), Cell::integer(1234)});
    ws.mLog.open();
    ws.mLog.appendRow({Cell::real(38000.5)});
    // The log row is appended with its time only, then edited as the current row so the port goes
    // through the edit and post steps.
    ws.mLog.moveFirst();
    ws.mLog.editRow();
    ws.mLog.setField(LogField::Src_port, Cell::integer(65535));
    ws.mLog.postRow();
}

TEST(DisplayHooks, CellTextsFollowTheOptionsWhileTheHooksLiveAndArePlainAfterwards) {
    Workspace ws;
    fill(ws);
    {
        DisplayHooks hooks(ws);
        hooks.options.sizeUnit = SizeUnit::KiloBytes;
        EXPECT_EQ(ws.mDst.displayText(0, SumField::IP), "10.0.0.1");
        // 1536 bytes is 1.5 kb and shows as 2, so the kilobyte unit rounds rather than truncates;
        // the number is right-aligned in a fixed width.
        EXPECT_EQ(ws.mDst.displayText(0, SumField::SRecv), "           2 kb");
        EXPECT_EQ(ws.mDst.displayText(0, SumField::SSent), "") << "0 shows empty";
        // The count 1234 is grouped by thousands with a UTF-8 no-break space between the groups.
        EXPECT_EQ(ws.mDst.displayText(0, SumField::Count), "1\xC2\xA0"
                                                           "234");
        EXPECT_EQ(ws.mLog.displayText(0, LogField::Src_port), "client");
        hooks.options.logTimePattern = "hh:nn";
        // The stored time 38000.5 has a half-day fraction, which the hh:nn pattern shows as 12:00.
        EXPECT_EQ(ws.mLog.displayText(0, LogField::Time), "12:00");
    }
    EXPECT_EQ(ws.mDst.displayText(0, SumField::SRecv), "1536");
    EXPECT_EQ(ws.mLog.displayText(0, LogField::Src_port), "65535");
}

} // namespace
} // namespace vdx
