#pragma once

#include "config/filter_sets.h"
#include "ingest/analysis_state.h"
#include "names/host_name_cache.h"
#include "report/accumulator.h"
#include "report/chart_series.h"
#include "report/rules.h"
#include "report/summary.h"
#include "report/view_filter.h"
#include "tables/record_table.h"

#include <string>
#include <vector>

namespace vdx {

/// Everything an analysis session owns from start to exit: the record tables, the address
/// accumulator with the summary totals, and the run-wide state of the last analysis.
class Workspace {
public:
    Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    RecordTable mLog;
    RecordTable mHttp;
    RecordTable mSrc;
    RecordTable mDst;
    RecordTable mResolv;
    RecordTable mFilter;
    RecordTable mPrice;

    /// Filter-set IDs, price narrowing and the single-file rule, hooked into mFilter and mPrice.
    FilterSets filterSets;
    /// Host names for addresses, hooked into mResolv.
    HostNameCache hostNames;

    Accumulator accumulator;
    SummaryTotals totals;
    AnalysisState state;
    /// Where an analysis learns today's date (log dates without a full year are read against it).
    Clock clock;

    /// The user's rules and the view filter, which is the traffic table's row filter.
    Rules rules;
    ViewFilter viewFilter{&rules};
    /// The chart's points of the last analysis or recalculation.
    ChartSeries chart;

    /// Every table, in the order the clearing step visits them.
    std::vector<RecordTable*> tables();
};

} // namespace vdx
