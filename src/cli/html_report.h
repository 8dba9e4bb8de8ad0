#pragma once

#include "present/byte_count.h"
#include "report/periods.h"

#include <string>
#include <string_view>

namespace vdx {
class Workspace;
}

namespace vdx::cli {

/// What the HTML report shows besides the workspace's summaries, totals and view filter.
struct HtmlReportInput {
    /// The heading with the period: "Итоговый отчет - [за 05 Jan 04]".
    std::string heading;
    /// The filter set analysed: its name, or its folder and template.
    std::string filterSetName;
    /// The time-of-day window of the view, as its sliders show it.
    TimeWindowSliders window;
    /// "Анализ завершен!" and the like, and the failure that ended the run, if any.
    std::string statusText;
    std::string failure;
    /// The message listing the bad log lines; empty when there were none.
    std::string errorReport;
    /// The records summed, as the status bar shows them.
    std::string recordCountText;
    /// The total cost as the bottom panel shows it.
    std::string costText;
    /// Unit of every size.
    SizeUnit unit = SizeUnit::Bytes;
    /// 0-based place of "Дн." among the summary columns, as the window puts it.
    int dayColumnPosition = 1;
    /// The chart as an SVG document, and the colours of its two series ("#800080").
    std::string chartSvg;
    std::string receivedColour = "#800080";
    std::string sentColour = "#000080";
};

/// Text for XML content and attribute values: the five markup characters become references,
/// control characters other than tab and line ends (which XML cannot carry) become U+FFFD.
std::string xmlText(std::string_view utf8);

/// One self-contained XHTML page, readable in a browser without anything else: the caption
/// with the period and the filter set, the view filter, totals, counts and cost, the chart
/// inline, and the source and destination summaries in their tables' order with the window's
/// column titles, host names and sizes in the chosen unit. A few lines of script sort a table
/// by a click on a column title; without script the tables keep their order. Printable on A4.
std::string htmlReport(const Workspace& ws, const HtmlReportInput& input);

} // namespace vdx::cli
