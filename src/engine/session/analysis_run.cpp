/*
 * Runs one analysis of the logs over a period and prepares the texts the window shows. runAnalysis
 * refuses a period longer than a year and resets the run state and the view filter. It then clears
 * the results, walks the packet and then the host log files, builds the summaries and rebuilds
 * indexes. Only when records were read and the run was neither stopped nor failed does it build
 * the chart series and restore the rules switch. Display updates stay suspended until the end. The
 * smaller functions supply period checks, thread counts, captions, grid layout and the error
 * report.
 */
#include "analysis_run.h"

#include "platform/feedback.h"

#include "ingest/file_template.h"
#include "present/datetime_format.h"
#include "present/number_format.h"
#include "present/regional.h"
#include "recalculation.h"
#include "report/cost.h"
#include "report/summary.h"
#include "workspace.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vdx {

bool periodTooLong(DateTime firstDay, DateTime lastDay) {
    const double days = lastDay - firstDay + 1;
    CivilDate first, last;
    CivilTime unused;
    decodeDateTime(firstDay, first, unused);
    decodeDateTime(lastDay, last, unused);
    // The span counts both ends (days 1 to 3 give 3). It is refused only when it exceeds the
    // length of both the first and the last day's years.
    return days > daysInYear(first.year) && days > daysInYear(last.year);
}

int readerThreadsFor(int setting) {
    // A set value is capped at 64, and 0 stays 0. A negative one asks for the hardware thread
    // count, kept within 1..64 because that count may be reported as 0.
    if (setting >= 0) return std::min(setting, 64);
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
}

std::string periodCaptionSuffix(DateTime firstDay, DateTime lastDay) {
    // One day, or an end not after the start, gives " - [за dd mmm yy]"; a longer period gives the
    // from–to form.
    if (!(firstDay < lastDay)) return " - [за " + formatDateTimeText("dd mmm yy", firstDay) + "]";
    return " - [c " + formatDateTimeText("dd mmm yy", firstDay) + " по " +
           formatDateTimeText("dd mmm yy", lastDay) + "]";
}

GridLayout gridLayoutFor(DateTime firstDay, DateTime lastDay, int pozCountDay, int summaryColumns) {
    GridLayout layout;
    if (!(firstDay < lastDay)) {
        layout.timePattern = "hh:nn:ss";
        layout.timeWidth = 53;
        layout.dstWidth = 90;
        layout.srcWidth = 90;
        layout.protoWidth = 56;
        layout.dayColumnPosition = summaryColumns - 2;
    } else {
        layout.timePattern = "hh:nn:ss dd.mm";
        layout.timeWidth = 78;
        layout.dstWidth = 88;
        layout.srcWidth = 88;
        layout.protoWidth = 35;
        // pozCountDay is read as 1-based and clamped into 1..summaryColumns: 0 gives position 0,
        // and summaryColumns+5 gives summaryColumns-1.
        layout.dayColumnPosition = std::clamp(pozCountDay, 1, summaryColumns) - 1;
    }
    return layout;
}

std::string errorReportText(const std::vector<std::string>& errors) {
    std::string text;
    size_t shown = errors.size();
    // More than 32 errors show a count line and only the first five. Otherwise all are shown, one
    // per line, with no trailing newline.
    if (errors.size() > 32) {
        text = "Найдено " + std::to_string(errors.size()) + " ошибок! Вот первые пять:\n";
        shown = 5;
    }
    for (size_t i = 0; i < shown; ++i) {
        text += errors[i];
        if (i + 1 < shown) text += '\n';
    }
    return text;
}

void clearResultTables(Workspace& ws, int cpuUsage, Feedback& feedback) {
    for (RecordTable* table : ws.tables()) {
        // The row filter is off while the table is touched and is put back afterwards to what it
        // was.
        const bool filterWasOn = table->rowFilterOn();
        table->setRowFilter(false);
        if (table->schema().role == TableRole::Result) {
            feedback.pump();
            // The pause shrinks as cpuUsage grows: 0 gives 50, 10 gives 0.
            feedback.pause(50 - 5 * cpuUsage);
            table->clearRows();
            table->close();
        } else if (table == &ws.mResolv) {
            // The resolver table keeps its rows; only the host names learnt from HTTP are dropped.
            ws.hostNames.forgetHttpNames();
        }
        table->setRowFilter(filterWasOn);
    }
}

void clearResults(Workspace& ws, int cpuUsage, Feedback& feedback) {
    feedback.showStatus("Очистка базы...");
    clearResultTables(ws, cpuUsage, feedback);
    resetSummaries(ws.mSrc, ws.mDst, ws.accumulator, ws.totals);
    ws.chart.reset();
    feedback.showStatus("Очистка завершена!");
    feedback.refreshMemoryReadout();
}

namespace {

std::string missingFilesNote(int packet, int host) {
    // Empty when no file was missing. For example, packet 2 and host 1 give " Не найдено
    // log-файлов - 2, http- 1".
    if (packet == 0 && host == 0) return {};
    std::string note = " Не найдено log-файлов";
    if (packet != 0) note += " - " + std::to_string(packet);
    if (packet != 0 && host != 0) note += ",";
    if (host != 0) note += " http- " + std::to_string(host);
    return note;
}

} // namespace

AnalysisResult runAnalysis(Workspace& ws, const LogSource& source, DateTime firstDay, DateTime lastDay,
                           const RunSettings& settings, Feedback& feedback) {
    AnalysisResult result;
    if (periodTooLong(firstDay, lastDay)) {
        result.refusal = kPeriodTooLong;
        return result;
    }
    AnalysisState& st = ws.state;
    st.missingPacketFiles = st.missingHostFiles = 0;

    const auto started = std::chrono::steady_clock::now();
    feedback.setStopFlag(false);
    st.errors.clear();
    st.macSeen = st.tosSeen = false;
    st.cpuUsage = std::clamp(settings.cpuUsage, 0, 10);
    st.today = ws.clock.today();
    st.readerThreads = readerThreadsFor(settings.readerThreads);
    // A zero chunk setting becomes one byte.
    st.chunkBytes = std::max<uint64_t>(settings.readChunkBytes, 1);

    // Every run starts with the whole view: no address, window, day or rules.
    ws.viewFilter.reset();
    applyViewFilter(ws.mLog, ws.viewFilter);

    // The period bounds are cut to whole days, so singleDay holds for two times on the same date.
    st.firstDay = static_cast<DateTime>(wholeDays(firstDay));
    st.lastDay = static_cast<DateTime>(wholeDays(lastDay));
    result.singleDay = !(st.firstDay < st.lastDay);
    result.recordCountText = "нет";

    // Display updates stay suspended until resume below, which a runtime_error caught below still
    // reaches.
    DisplaySuspension suspension(ws.tables());
    try {
        clearResults(ws, st.cpuUsage, feedback);
        ws.accumulator.prepare();
        for (RecordTable* t : {&ws.mLog, &ws.mHttp, &ws.mDst, &ws.mSrc}) {
            t->open();
            // Index upkeep stays off while records are appended; each table's indexes are rebuilt
            // once after the summaries.
            t->setIndexUpkeep(false);
        }

        feedback.showStatus("Анализ трафика...");
        if (!source.path.empty() && !source.mask.empty()) {
            feedback.setProgress(Feedback::Bar::Period, 0);
            walkPeriodFiles(source.path, source.mask, LogKind::Packet, source.name, st, feedback);
        } else {
            feedback.showStatus("Не указаны путь или маска!");
        }

        feedback.showStatus("Анализ HTTP...");
        if (!source.hostPath.empty() && !source.hostMask.empty()) {
            feedback.setProgress(Feedback::Bar::Period, 0);
            // With settings.resolv off, the host logs are skipped even though their path and mask
            // are set.
            if (settings.resolv)
                walkPeriodFiles(source.hostPath, source.hostMask, LogKind::Host, source.name, st, feedback);
        } else {
            feedback.showStatus("Не указаны путь или маска!");
        }

        buildSummaryReport(ws.accumulator, ws.mSrc, ws.mDst, ws.totals, feedback);
        for (RecordTable* t : {&ws.mHttp, &ws.mDst, &ws.mSrc}) {
            t->setIndexUpkeep(true);
            t->rebuildIndexes();
        }
        ws.mResolv.rebuildIndexes();
        ws.hostNames.learnNamesFromHttp(ws.mHttp);
        ws.mDst.moveFirst();
        ws.mSrc.moveFirst();

        result.captionSuffix = periodCaptionSuffix(st.firstDay, st.lastDay);
        ws.mLog.setIndexUpkeep(true);
        ws.mLog.rebuildIndexes();
        result.recordCountText = formatValues("%.0n", {double(ws.mLog.countRows())});
        feedback.setProgress(Feedback::Bar::Period, 0);
        feedback.setProgress(Feedback::Bar::Step, 0);
        if (!st.errors.empty()) {
            result.errorReport = errorReportText(st.errors);
            // showErrors may be empty; the report is kept in the result either way.
            if (settings.showErrors) settings.showErrors(result.errorReport);
        }
    } catch (const std::runtime_error& e) {
        // A failure ends the run: what was read stays, the summaries are not built.
        result.failure = failureText(e);
        feedback.setProgress(Feedback::Bar::Period, 0);
        feedback.setProgress(Feedback::Bar::Step, 0);
    }

    // The ending runs whatever happened above.
    if (feedback.stopRequested() || result.failure) {
        result.statusText = "Анализ прерван!";
    } else if (ws.mLog.isOpen() && ws.mLog.storedRows() > 0) {
        ws.mLog.moveFirst();
        ws.mHttp.moveFirst();
        const CostModel cost = CostModel::forCurrentFilterSet(ws.mFilter, ws.mPrice);
        ChartRequest request;
        request.firstDay = st.firstDay;
        request.lastDay = st.lastDay;
        request.cost = &cost;
        request.byteUnit = settings.byteUnit;
        request.currency = currentCurrency(ws.mFilter);
        ChartBuild chart = buildChartSeries(ws.chart, ws.mLog, request, feedback);
        result.totalCost = chart.totalCost;
        result.costText = std::move(chart.costText);
        result.chartRefusals = std::move(chart.refusals);
        result.statusText = "Анализ завершен!" + missingFilesNote(st.missingPacketFiles, st.missingHostFiles);
        ws.viewFilter.setRulesOn(settings.rulesOn);
        applyViewFilter(ws.mLog, ws.viewFilter);
    } else {
        result.statusText = "Нет данных!";
        // With no records read, the result tables are cleared again, as at the start of the run.
        clearResultTables(ws, st.cpuUsage, feedback);
    }
    suspension.resume();

    const auto elapsed = std::chrono::steady_clock::now() - started;
    result.elapsedMs = std::chrono::duration<double, std::milli>(elapsed).count();
    result.elapsedText = elapsedTimeText(result.elapsedMs);
    feedback.showStatus(result.statusText);
    // The stop flag is left raised once the run is over.
    feedback.setStopFlag(true);
    return result;
}

} // namespace vdx
