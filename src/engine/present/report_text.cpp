/*
 * Builds the plain-text clipboard report from the source and destination summary tables: a period
 * line, optional source and destination blocks of address, received and sent lines, and an
 * optional total line. buildReportText drives the work. It writes the period line, then calls
 * walkBlock once per block. walkBlock takes its rows from blockRows, gets each address text from
 * the name cache when one is given, and formats each line through formatReportLine.
 * formatReportLine takes its pattern and divisor from linePattern. The totals come from the source
 * block, or from the destination block when the source block is not written.
 */
#include "report_text.h"

#include "names/host_name_cache.h"
#include "present/datetime_format.h"
#include "present/number_format.h"
#include "tables/address.h"
#include "tables/schemas.h"

#include <cmath>
#include <vector>

namespace vdx {

namespace {

// Turns a time-of-day fraction into milliseconds, so that the end of the period can be rounded to
// a whole millisecond before it is compared with a full day.
constexpr double kMillisecondsPerDay = 86'400'000.0;

struct Totals {
    double received = 0;
    double sent = 0;
};

// Returns the printf-style pattern and sets the divisor through the out-parameter. The divisor is
// reset to 1 first, so the plain and SizeUnit::None cases divide by 1. For example, MegaBytes
// turns 3145728 bytes into 3145728 / 1048576 = 3.000 Mb.
std::string_view linePattern(bool chooseFormat, SizeUnit unit, double& divisor) {
    divisor = 1;
    if (chooseFormat) {
        switch (unit) {
        case SizeUnit::Bytes:
            return "%-15s\t%12.0n b\t%12.0n b";
        case SizeUnit::KiloBytes:
            divisor = 1024;
            return "%-15s\t%12.0n kb\t%12.0n kb";
        case SizeUnit::MegaBytes:
            divisor = 1048576;
            return "%-15s\t%12.3n Mb\t%12.3n Mb";
        case SizeUnit::None:
            break;
        }
    }
    return "%-15s\t%12.0f\t%12.0f";
}

void appendLine(std::string& out, std::string_view line) {
    out.append(line);
    out.append(kReportLineEnd);
}

// The rows a block walks: every visible row in the table's order, or the selected ones from the
// bottom of that order up.
std::vector<RowId> blockRows(const RecordTable& table, bool onlySelected, std::span<const RowId> selected) {
    std::vector<RowId> visible = table.visibleRows();
    if (!onlySelected) return visible;
    // The flags are indexed directly by RowId and sized to the stored rows, so a selected id past
    // the end is dropped and a duplicate id is counted once; only rows that are also visible can
    // be picked.
    std::vector<bool> picked(table.storedRows(), false);
    for (const RowId row : selected)
        if (row < picked.size()) picked[row] = true;
    std::vector<RowId> rows;
    // Walking the visible order backwards gives the bottom-most selected row first; when nothing
    // is selected the result is empty.
    for (auto it = visible.rbegin(); it != visible.rend(); ++it)
        if (picked[*it]) rows.push_back(*it);
    return rows;
}

std::string addressTextOf(const ReportSource& source, Address address) {
    return source.names ? source.names->addressText(address) : formatAddress(address);
}

// Walks a block's rows, adding them to the totals when asked and writing them when asked.
void walkBlock(std::string& out, const ReportOptions& options, const ReportSource& source,
               const RecordTable& table, std::span<const RowId> selected, bool write, Totals* totals) {
    // When a block is neither written nor totalled, the row walk is skipped.
    if (!write && !totals) return;
    for (const RowId row : blockRows(table, options.onlySelected, selected)) {
        // The byte counts become doubles here because the totals and the unit division are done in
        // floating point.
        const double received = static_cast<double>(table.intAt(row, SumField::SRecv));
        const double sent = static_cast<double>(table.intAt(row, SumField::SSent));
        if (totals) {
            totals->received += received;
            totals->sent += sent;
        }
        if (write)
            appendLine(out, formatReportLine(addressTextOf(source, table.intAt(row, SumField::IP)), received,
                                             sent, options.chooseFormat, options.unit));
    }
}

} // namespace

std::string formatReportLine(std::string_view addressText, double received, double sent, bool chooseFormat,
                             SizeUnit unit) {
    double divisor = 1;
    const std::string_view pattern = linePattern(chooseFormat, unit, divisor);
    return formatValues(pattern, {addressText, received / divisor, sent / divisor});
}

std::string formatReportPeriodLine(const ReportPeriod& period) {
    // The end of the window is shown as 24:00 rather than as the midnight it rounds to.
    const bool wholeDay = std::round(period.end * kMillisecondsPerDay) >= kMillisecondsPerDay;
    std::string line = "Period:\t";
    line += period.firstWord;
    line += ' ';
    appendDateTimeText(line, "hh:mm", period.begin);
    line += '\t';
    line += period.secondWord;
    line += ' ';
    // For example, an end of 0.99999999999 gives 86399999.9991 ms, which rounds to 86400000, so
    // the line shows "24:00" and not "00:00".
    if (wholeDay)
        line += "24:00";
    else
        appendDateTimeText(line, "hh:mm", period.end);
    return line;
}

std::string buildReportText(const ReportOptions& options, const ReportSource& source) {
    std::string out;
    appendLine(out, formatReportPeriodLine(source.period));
    // This second line end leaves a blank line between the period line and the first block.
    out.append(kReportLineEnd);

    Totals totals;
    if (options.sources) {
        appendLine(out, formatValues("%-15s\t%-12s\t%-12s", {"IP Src", "Recv", "Sent"}));
        walkBlock(out, options, source, source.sources, source.selectedSources, true, &totals);
        out.append(kReportLineEnd);
    }

    // The destination rows are walked even when only the total is asked for, because they supply
    // the totals when the source block is off.
    if (options.destinations || options.total) {
        if (options.destinations)
            appendLine(out, formatValues("%-15s\t%-12s\t%-12s", {"IP Dst", "Recv", "Sent"}));
        walkBlock(out, options, source, source.destinations, source.selectedDestinations,
                  options.destinations, options.sources ? nullptr : &totals);
        if (options.total)
            appendLine(out, formatReportLine("Total:", totals.received, totals.sent, options.chooseFormat,
                                             options.unit));
    }
    return out;
}

} // namespace vdx
