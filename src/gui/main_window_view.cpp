// The main window's commands and gestures: the analysis and clearing, the recalculation, the
// view filter with its time-of-day window, the grids' title sorting, the chart's clicks and the
// clipboard report.

#include "main_window.h"

#include "chart_panel.h"
#include "copy_dialog.h"
#include "data_grid.h"
#include "filter_set_panel.h"
#include "gui_text.h"
#include "main_tool_bar.h"
#include "present/report_text.h"
#include "report/cost.h"
#include "rules_window.h"
#include "session/analysis_run.h"
#include "session/recalculation.h"
#include "status_bar.h"
#include "summary_grid.h"
#include "tables/schemas.h"
#include "totals_bar.h"
#include "traffic_panel.h"
#include "window_feedback.h"
#include "window_slider.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>

namespace vdx {
namespace {

/// The busy pointer for the length of a command.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

// --- analysis and clearing -----------------------------------------------------------------------

void MainWindow::sbAnalizClick() {
    if (busy()) {
        // A second press stops the run at its next check.
        m_toolBar->showStopRequested();
        m_status->feedback().requestStop();
        return;
    }
    const Period days = period();
    if (periodTooLong(days.first, days.last)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка!"), QString::fromUtf8(kPeriodTooLong));
        return;
    }
    resetViewFilter(false); // the run clears the traffic table: no use filtering it first
    setBusy(true);
    setWindowTitle(m_baseCaption);
    m_titleSort.forgetField();
    // The run clears the last results first thing: the screen says so at once.
    showResultsCleared();
    const GridLayout layout = gridLayoutFor(days.first, days.last, m_settings.PozCountDay);
    m_display.options.logTimePattern = layout.timePattern;

    RunSettings run;
    run.cpuUsage = m_settings.CPUsage;
    run.resolv = m_settings.Resolv == 1;
    run.byteUnit = byteUnitFromText(m_settings.OneMb);
    run.rulesOn = m_rulesWindow->useTicked();
    run.showErrors = [this](const std::string& report) { showAnalysisErrors(report); };
    AnalysisResult result;
    {
        BusyCursor busyCursor;
        result = runAnalysis(m_ws, m_ws.filterSets.currentLogSource(), days.first, days.last, run,
                             m_status->feedback());
    }
    setBusy(false);
    // The run leaves the traffic table filtered; "Использовать" may have been ticked meanwhile.
    const bool rulesChanged = m_ws.viewFilter.rulesOn() != m_rulesWindow->useTicked() && m_ws.mLog.isOpen();
    if (rulesChanged) m_ws.viewFilter.setRulesOn(m_rulesWindow->useTicked());

    m_traffic->fitColumns(layout, m_ws.state.macSeen, m_ws.state.tosSeen);
    // The caption names the period once the run got as far as reading it, with rows or without.
    if (!result.captionSuffix.empty()) setWindowTitle(m_baseCaption + fromUtf8(result.captionSuffix));
    m_status->showResult(fromUtf8(result.recordCountText), fromUtf8(result.elapsedText));
    showTotals();
    for (SummaryGrid* grid : {m_src, m_dst})
        grid->fitColumns(m_ws.totals, m_display.options.sizeUnit, layout.dayColumnPosition);
    m_reportWindow = captureWindowForReport(m_sliders.window());
    showChart(result.costText, result.chartRefusals);
    if (rulesChanged)
        applyView();
    else
        showViewDescription();
    refreshSortMarkers();

    if (result.failure) QMessageBox::critical(this, QStringLiteral("Ошибка!"), fromUtf8(*result.failure));
    if (m_closePending) close();
}

void MainWindow::showAnalysisErrors(const std::string& report) {
    // The run is still busy; the window's own pointer is back to normal while the list shows.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox::warning(this, QString::fromUtf8(kErrorReportCaption), fromUtf8(report));
    QApplication::restoreOverrideCursor();
}

void MainWindow::sbClearClick() {
    if (busy()) return;
    m_titleSort.forgetField();
    clearResults(m_ws, m_settings.CPUsage, m_status->feedback());
    setWindowTitle(m_baseCaption);
    showResultsCleared();
    applyView();
    refreshSortMarkers();
}

void MainWindow::setBusy(bool busy) {
    m_toolBar->setBusy(busy);
    m_filterPanel->setLocked(busy);
    m_totals->setBusy(busy);
}

void MainWindow::showResultsCleared() {
    for (SummaryGrid* grid : {m_src, m_dst})
        grid->clearSelection();
    m_status->showCleared();
    m_totals->showCleared();
    // Before a run the last chart is still there: it goes now, as the run's clearing drops it.
    m_ws.chart.reset();
    m_chartPanel->afterBuild();
}

// --- recalculation -------------------------------------------------------------------------------

void MainWindow::sbReCalcClick() {
    if (busy()) return;
    runRecalculation();
}

void MainWindow::runRecalculation() {
    if (!m_ws.mLog.isOpen()) return;
    RecalcInputs inputs;
    inputs.viewFilterOn = m_ws.viewFilter.isOn();
    inputs.day = m_ws.viewFilter.day();
    inputs.window = m_sliders.window();
    inputs.byteUnit = byteUnitFromText(m_settings.OneMb);
    for (SummaryGrid* grid : {m_src, m_dst})
        grid->clearSelection();
    m_titleSort.forgetField();
    RecalcResult result;
    {
        BusyCursor busyCursor;
        result = recalculate(m_ws, m_ws.chart, inputs, m_status->feedback());
    }
    if (!result.ran) return;
    m_status->showResult(fromUtf8(result.recordCountText), fromUtf8(result.elapsedText));
    m_reportWindow = result.reportWindow;
    showTotals();
    showChart(result.chart.costText, result.chart.refusals);
    showViewDescription(); // the recalculation has re-filtered the traffic table itself
    refreshSortMarkers();
    m_status->feedback().showStatus(result.statusText);
}

void MainWindow::lClearFilterClick() {
    if (busy()) return;
    resetViewFilter();
    runRecalculation();
}

// --- results on screen ---------------------------------------------------------------------------

void MainWindow::showTotals() {
    m_totals->showTotals(m_ws.totals, m_display.options.sizeUnit);
}

void MainWindow::showChart(const std::string& costText, const std::vector<std::string>& refusals) {
    m_totals->showCost(fromUtf8(costText));
    m_chartPanel->setCostUnit(byteUnitFromText(m_settings.OneMb), currentCurrency(m_ws.mFilter));
    m_chartPanel->afterBuild();
    if (refusals.empty()) return;
    // One box for all refused points: a file with records far outside the period would otherwise
    // stack up a box per day.
    QString text = fromUtf8(refusals.front());
    if (refusals.size() > 1) text += QStringLiteral("\n(%1)").arg(refusals.size());
    QMessageBox::critical(this, fromUtf8(ChartSeries::kRefusalCaption), text);
}

void MainWindow::titleClicked(DataGrid* grid, int field) {
    RecordTable& table = grid->table();
    if (busy() || !table.isOpen()) {
        refreshSortMarkers();
        return;
    }
    {
        BusyCursor busyCursor;
        m_titleSort.click(table, field);
    }
    refreshSortMarkers();
}

void MainWindow::refreshSortMarkers() {
    // One marker at most, on the title last clicked, while there is a traffic table to sort.
    for (DataGrid* grid :
         {static_cast<DataGrid*>(m_src), static_cast<DataGrid*>(m_dst), m_traffic->logGrid()}) {
        int marked = -1;
        if (m_ws.mLog.isOpen())
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (m_titleSort.marks(grid->table(), grid->fieldAt(c))) marked = grid->fieldAt(c);
        grid->showSortMarker(marked, m_titleSort.descending());
    }
}

// --- view filter ---------------------------------------------------------------------------------

void MainWindow::applyView() {
    if (m_viewBatch > 0) return;
    showViewDescription(applyViewFilter(m_ws.mLog, m_ws.viewFilter));
}

void MainWindow::showViewDescription() {
    showViewDescription(m_ws.viewFilter.describe());
}

void MainWindow::showViewDescription(const ViewFilterText& description) {
    m_totals->showViewDescription(description);
}

void MainWindow::resetViewFilter(bool refilter) {
    {
        // The boxes and sliders each re-filter when moved; one re-filter at the end is enough.
        ++m_viewBatch;
        m_rulesWindow->resetForAnalysis();
        m_totals->beginSlider()->setValue(0);
        m_totals->endSlider()->setValue(kSliderMax);
        --m_viewBatch;
    }
    m_ws.viewFilter.reset();
    if (refilter)
        applyView();
    else
        showViewDescription();
}

void MainWindow::summaryRowChosen(SummaryGrid* grid, RowId row) {
    if (!m_ws.mLog.isOpen() || busy()) return;
    RecordTable& summary = grid->table();
    if (!summary.moveToRow(row)) return;
    m_ws.viewFilter.selectAddress(grid->side(), Address(summary.intAt(row, SumField::IP)));
    applyView();
}

void MainWindow::logDoubleClicked() {
    if (!m_ws.mLog.isOpen() || !m_ws.viewFilter.addressOn() || busy()) return;
    m_ws.viewFilter.clearAddress();
    applyView();
}

void MainWindow::addressClicked(AddressSide side, Address address) {
    if (busy()) return;
    SummaryGrid* grid = side == AddressSide::Destination ? m_dst : m_src;
    const RecordTable& summary = grid->table();
    // The summaries reflect the last build: an address not there leaves the current row alone.
    // The grid keeps its order (a sort by a title stays) and its selection.
    if (!summary.isOpen()) return;
    for (RowId row = 0; row < summary.storedRows(); ++row)
        if (Address(summary.intAt(row, SumField::IP)) == address) {
            grid->showRow(row);
            return;
        }
}

// --- time-of-day window --------------------------------------------------------------------------

void MainWindow::beginSliderMoved(int position) {
    const int kept = m_sliders.moveBegin(position);
    if (kept != position) {
        m_totals->beginSlider()->setValue(kept); // handled again at the kept position
        return;
    }
    m_ws.viewFilter.setWindowBegin(m_sliders.window().begin);
    m_totals->showWindow(m_sliders);
    applyView();
}

void MainWindow::endSliderMoved(int position) {
    const int kept = m_sliders.moveEnd(position);
    if (kept != position) {
        m_totals->endSlider()->setValue(kept);
        return;
    }
    m_ws.viewFilter.setWindowEnd(m_sliders.window().end);
    m_totals->showWindow(m_sliders);
    applyView();
}

void MainWindow::toggleWindowMode() {
    m_sliders.toggleMode();
    m_ws.viewFilter.setWindowMode(m_sliders.mode());
    m_totals->showOutsideMode(m_sliders.mode() == WindowMode::Outside);
    m_totals->showWindow(m_sliders);
    applyView();
}

// --- chart ---------------------------------------------------------------------------------------

void MainWindow::chartPressed(Qt::MouseButton button, int x, int clientWidth) {
    if (busy()) return;
    const MouseButton which = button == Qt::LeftButton    ? MouseButton::Left
                              : button == Qt::RightButton ? MouseButton::Right
                                                          : MouseButton::Other;
    const ChartClick click = chartClick(which, x, clientWidth, m_ws.state.firstDay, m_ws.state.lastDay,
                                        m_ws.viewFilter.day(), m_ws.chart.divisions());
    switch (click.action) {
    case ChartClick::Action::None:
        break;
    case ChartClick::Action::MoveBegin:
        m_totals->beginSlider()->setValue(click.sliderPosition);
        break;
    case ChartClick::Action::MoveEnd:
        m_totals->endSlider()->setValue(click.sliderPosition);
        break;
    case ChartClick::Action::ChooseDay:
        if (!m_ws.mLog.isOpen()) break;
        m_ws.viewFilter.setDay(click.day);
        applyView();
        runRecalculation();
        break;
    }
}

void MainWindow::toggleRulesWindow() {
    const bool show = !m_rulesWindow->isVisible();
    m_rulesWindow->setVisible(show);
    m_totals->showRulesWindowShown(show);
}

// --- clipboard report ----------------------------------------------------------------------------

void MainWindow::sbCopy2ClipClick() {
    if (busy()) return;
    if (m_copyDialog->exec() != QDialog::Accepted) return;
    if (!m_ws.mLog.isOpen()) {
        m_status->feedback().showStatus(kReportNoDataStatus);
        return;
    }
    ReportPeriod period;
    period.begin = m_reportWindow.begin;
    period.end = m_reportWindow.end;
    if (!m_reportWindow.firstWord.empty()) period.firstWord = std::string(m_reportWindow.firstWord);
    if (!m_reportWindow.secondWord.empty()) period.secondWord = std::string(m_reportWindow.secondWord);
    // The report reads the tables without moving their current rows: the read-outs keep showing
    // the row the grid shows.
    const ReportSource source{m_ws.mSrc,       m_ws.mDst, m_src->selectedRowIds(), m_dst->selectedRowIds(),
                              &m_ws.hostNames, period};
    const std::string text = buildReportText(m_copyDialog->options(), source);
    QGuiApplication::clipboard()->setText(fromUtf8(text));
    m_status->feedback().showStatus(kReportCopiedStatus);
}

} // namespace vdx
