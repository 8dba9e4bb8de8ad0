#pragma once

#include "config/log_source.h"
#include "tables/datetime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vdx {

class Feedback;
class Workspace;

/// Reader threads chosen by the number of processors.
inline constexpr int kAutomaticReaders = -1;

struct RunSettings {
    int cpuUsage = 10; ///< 0 to 10
    /// Threads that read the packet logs beside the run's own, which stores what they read; 0 has
    /// the run's thread read them too. kAutomaticReaders: one per processor.
    int readerThreads = kAutomaticReaders;
    /// About how many bytes of a packet log one reader thread takes at a time.
    uint64_t readChunkBytes = uint64_t(4) << 20;
    bool resolv = true; ///< read the host logs to learn host names
    /// Bytes in one megabyte of the price list.
    int64_t byteUnit = 1048576;
    /// The rules window's "use" box, which the view filter follows once the run has ended.
    bool rulesOn = false;
    /// Shows the list of bad log lines while the run is still busy, just before its ending; the
    /// list is in the result either way.
    std::function<void(const std::string& errorReport)> showErrors;
};

struct AnalysisResult {
    /// Set when the period was refused; nothing else ran.
    std::optional<std::string> refusal;
    /// "Анализ завершен!" with the missing-files note, "Анализ прерван!" or "Нет данных!".
    std::string statusText;
    /// The text of a failure that ended the run, shown after the ending.
    std::optional<std::string> failure;
    /// The message listing bad log lines; empty when there were none.
    std::string errorReport;
    std::string elapsedText; ///< "nn:ss,zzz"
    double elapsedMs = 0;
    std::string recordCountText; ///< the traffic record count as "%.0n", "нет" when not counted
    bool singleDay = true;
    std::string captionSuffix;
    /// The total cost as the bottom panel shows it, and the chart's refused points (a single file
    /// holding records outside the period).
    double totalCost = 0;
    std::string costText;
    std::vector<std::string> chartRefusals;
};

/// How the grids are laid out for the analysed period: the traffic grid's time pattern and
/// column widths, and where the day-count column of the summary grids goes.
struct GridLayout {
    std::string timePattern; ///< "hh:nn:ss" for one day, "hh:nn:ss dd.mm" for longer periods
    int timeWidth = 0;       ///< pixel widths of the traffic grid's Time, Dst_IP, Src_IP, Proto
    int dstWidth = 0;
    int srcWidth = 0;
    int protoWidth = 0;
    int dayColumnPosition = 0; ///< 0-based place of "Дн." in the summary grids
};

/// One day (first day not before the last): the day count goes just before the record count;
/// longer periods: at the place the setting PozCountDay (1-based) gives.
GridLayout gridLayoutFor(DateTime firstDay, DateTime lastDay, int pozCountDay, int summaryColumns = 6);

inline constexpr const char* kPeriodTooLong = "Выбран слишком большой период. Максимальный период 1 год.";
inline constexpr const char* kErrorReportCaption = "Обнаруженные ошибки в Log-файлах!";

/// True when a period from first to last day is longer than one year (the days of the first
/// day's year and of the last day's year both being exceeded).
bool periodTooLong(DateTime firstDay, DateTime lastDay);

/// The reader threads a setting asks for: kAutomaticReaders gives one per processor.
int readerThreadsFor(int setting);

/// " - [за 05 Jan 04]" for one day, " - [c 01 Jan 04 по 31 Jan 04]" for longer periods.
std::string periodCaptionSuffix(DateTime firstDay, DateTime lastDay);

/// The message listing the analysis errors: all of up to 32, otherwise a count and the first five.
std::string errorReportText(const std::vector<std::string>& errors);

/// Empties the traffic and HTTP tables and closes them, and forgets the names learned from HTTP.
void clearResultTables(Workspace& ws, int cpuUsage, Feedback& feedback);
/// The clearing step: result tables and summaries.
void clearResults(Workspace& ws, int cpuUsage, Feedback& feedback);

/// One analysis of a filter set's logs over a period: clears the previous results, reads the
/// packet logs and (with resolv) the host logs of every day, builds the summaries and reports how
/// it went. The feedback's stop flag stops it; a stop asked for while it runs ends it early with
/// what was read.
AnalysisResult runAnalysis(Workspace& ws, const LogSource& source, DateTime firstDay, DateTime lastDay,
                           const RunSettings& settings, Feedback& feedback);

} // namespace vdx
