// Times the recalculation over a traffic table of generated records: summaries, chart and cost
// rebuilt from the accepted records, as the recalculation button does after an analysis.
//
//   vdxbench_recalc [records]      (default 10000000)

#include "platform/feedback.h"
#include "report/chart_series.h"
#include "session/recalculation.h"
#include "session/workspace.h"
#include "tables/datetime.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vdx;

constexpr int kDays = 30;

// 3000 local addresses talking to 3000 outside ones, records evenly spread over 30 days in time
// order, as an analysis of a month's logs leaves the table.
void fillLog(Workspace& ws, size_t records) {
    for (RecordTable* t : {&ws.mLog, &ws.mSrc, &ws.mDst})
        t->open();
    RowBatch batch(ws.mLog, 65536);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    const DateTime first = encodeDate(2004, 3, 1);
    const double step = double(kDays) / double(records);
    const int proto = LogField::Proto;
    for (size_t i = 0; i < records; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        batch.setReal(LogField::Time, first + double(i) * step);
        batch.setInt(LogField::Src_IP, 0x0A000000 + int64_t(x % 3000));
        batch.setInt(LogField::Src_port, int64_t(1024 + (x >> 16) % 60000));
        batch.setInt(LogField::Dst_IP, 0xC0A80000 + int64_t((x >> 24) % 3000) * 7);
        batch.setInt(LogField::Dst_port, (x >> 40) % 4 == 0 ? 443 : 80);
        batch.setText(proto, (x >> 44) % 8 == 0 ? "UDP" : "TCP");
        batch.setInt(LogField::Recv, int64_t((x >> 20) % 100000));
        batch.setInt(LogField::Send, int64_t((x >> 36) % 10000));
        batch.endRow();
    }
    batch.flush();
    ws.state.firstDay = first;
    ws.state.lastDay = first + kDays - 1;
}

// One filter set priced by both directions, day and night rates.
void addPrices(Workspace& ws) {
    ws.mPrice.open();
    std::vector<Cell> set(FilterField::Count);
    set[FilterField::Name] = Cell::text("bench");
    set[FilterField::Traf] = Cell::integer(traf::kBoth);
    set[FilterField::Curr] = Cell::text("р.");
    ws.mFilter.appendRow(set);
    ws.mFilter.moveFirst();
    const int64_t id = ws.filterSets.currentId();
    ws.mPrice.appendRow({Cell::integer(id), Cell::real(encodeTime(0, 0, 0)), Cell::real(encodeTime(8, 0, 0)),
                         Cell::real(1.0)});
    ws.mPrice.appendRow({Cell::integer(id), Cell::real(encodeTime(8, 0, 0)), Cell::real(encodeTime(0, 0, 0)),
                         Cell::real(2.5)});
    ws.filterSets.narrowPrices();
}

void report(const char* what, size_t records, const RecalcResult& r, double seconds) {
    const double millions = double(records) / 1e6;
    std::printf("%-44s %10s records  %8.3f s  %7.4f s per million  cost %s\n", what,
                r.recordCountText.c_str(), seconds, seconds / millions, r.chart.costText.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const size_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000;
    Workspace ws;
    Feedback feedback;
    ChartSeries chart;

    const auto fillStart = std::chrono::steady_clock::now();
    fillLog(ws, records);
    addPrices(ws);
    const double fillSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - fillStart).count();
    std::printf("%zu records generated in %.2f s\n", records, fillSeconds);

    auto timed = [&](const char* what, const RecalcInputs& inputs) {
        const auto start = std::chrono::steady_clock::now();
        const RecalcResult r = recalculate(ws, chart, inputs, feedback);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        report(what, records, r, seconds);
    };

    RecalcInputs none;
    timed("no filter, table in append order", none);
    timed("no filter, table sorted by Time", none);

    // Time-of-day window 08:00 to 18:00, the shape of the view filter's own test.
    ws.mLog.setFilterCallback([](const RecordTable& log, RowId row) {
        const DateTime t = log.realAt(row, LogField::Time);
        const double timeOfDay = t - double(wholeDays(t));
        return 8.0 / 24 < timeOfDay && timeOfDay < 18.0 / 24;
    });
    RecalcInputs window;
    window.viewFilterOn = true;
    window.window.begin = 8.0 / 24;
    window.window.end = 18.0 / 24;
    timed("time-window filter 08:00-18:00", window);

    ws.mLog.setRowFilter(false);
    // The user's sort is not part of the recalculation: the table builds its order first.
    {
        const auto start = std::chrono::steady_clock::now();
        ws.mLog.sortByField(LogField::Recv, false);
        ws.mLog.moveFirst();
        std::printf("(sorting the table by Recv took %.3f s)\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    timed("no filter, table sorted by Recv", none);
    return 0;
}
