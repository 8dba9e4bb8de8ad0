// The main window's commands and gestures: the analysis and clearing, the recalculation, the
// view filter with its time-of-day window, the grids' title sorting and fitting, the chart's
// clicks and the clipboard report.

#include "main_window.h"

#include "chart_panel.h"
#include "copy_dialog.h"
#include "gui_text.h"
#include "link_label.h"
#include "models/record_table_model.h"
#include "present/byte_count.h"
#include "present/field_text.h"
#include "present/report_text.h"
#include "report/cost.h"
#include "rules_window.h"
#include "tables/schemas.h"
#include "window_feedback.h"
#include "window_slider.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include <algorithm>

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

RecordTableModel* modelOf(const QTableView* grid) {
    return static_cast<RecordTableModel*>(grid->model());
}

std::vector<RowId> selectedRowIds(const QTableView* grid) {
    std::vector<RowId> rows;
    const RecordTableModel* model = modelOf(grid);
    for (const QModelIndex& index : grid->selectionModel()->selectedRows())
        rows.push_back(model->rowIdAt(index.row()));
    return rows;
}

/// Column positions of the summary grids' model.
enum SummaryColumn : int { kAddressColumn, kRecvColumn, kSentColumn, kSumColumn, kDaysColumn, kCountColumn };

} // namespace

// --- analysis and clearing -----------------------------------------------------------------------

void MainWindow::sbAnalizClick() {
    if (busy()) {
        // A second press stops the run at its next check.
        sbAnaliz->setText(QStringLiteral("&Aнализ"));
        m_feedback->requestStop();
        return;
    }
    const Period days = period();
    if (periodTooLong(days.first, days.last)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка!"), QString::fromUtf8(kPeriodTooLong));
        return;
    }
    resetViewFilter(false); // the run clears the traffic table: no use filtering it first
    sbAnaliz->setText(QStringLiteral("Стоп!"));
    sbAnaliz->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    setWindowTitle(m_baseCaption);
    resetSummaryViews();
    const GridLayout layout = gridLayoutFor(days.first, days.last, m_settings.PozCountDay);
    m_display.options.logTimePattern = layout.timePattern;

    RunSettings run;
    run.cpuUsage = m_settings.CPUsage;
    run.resolv = m_settings.Resolv == 1;
    run.byteUnit = byteUnitFromText(m_settings.OneMb);
    run.rulesOn = m_rulesWindow->useTicked();
    AnalysisResult result;
    {
        BusyCursor busyCursor;
        result =
            runAnalysis(m_ws, m_ws.filterSets.currentLogSource(), days.first, days.last, run, *m_feedback);
    }
    sbAnaliz->setText(QStringLiteral("&Aнализ"));
    sbAnaliz->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    // The run leaves the traffic table filtered; "Использовать" may have been ticked meanwhile.
    const bool rulesChanged = m_ws.viewFilter.rulesOn() != m_rulesWindow->useTicked() && m_ws.mLog.isOpen();
    if (rulesChanged) m_ws.viewFilter.setRulesOn(m_rulesWindow->useTicked());

    // The widths suit the period; a title wider than that in this font still shows whole.
    QHeaderView* logHeader = dbgLog->horizontalHeader();
    for (auto [column, width] :
         {std::pair{0, layout.protoWidth}, {1, layout.srcWidth}, {4, layout.dstWidth}, {9, layout.timeWidth}})
        dbgLog->setColumnWidth(
            column,
            std::max(width, logHeader->fontMetrics().horizontalAdvance(
                                m_logModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()) +
                                14));
    // The HTTP grid has no widths of its own: it takes those of the rows it shows first.
    dbgHttp->resizeColumnsToContents();
    dbgLog->setColumnHidden(2, !m_ws.state.macSeen);
    dbgLog->setColumnHidden(5, !m_ws.state.macSeen);
    dbgLog->setColumnHidden(10, !m_ws.state.tosSeen);
    if (!result.failure && m_ws.mLog.isOpen()) setWindowTitle(m_baseCaption + fromUtf8(result.captionSuffix));
    m_panels[1]->setText(fromUtf8(result.recordCountText));
    m_panels[2]->setText(fromUtf8(result.elapsedText));
    showTotals();
    if (m_ws.totals.built) {
        fitSummaryColumns(dbgSRC, layout.dayColumnPosition);
        fitSummaryColumns(dbgDST, layout.dayColumnPosition);
    }
    m_reportWindow = captureWindowForReport(m_sliders.window());
    showChart(result.costText, result.chartRefusals);
    if (rulesChanged)
        applyView();
    else
        showViewDescription();
    refreshSortMarkers();

    if (!result.errorReport.empty())
        QMessageBox::warning(this, QString::fromUtf8(kErrorReportCaption), fromUtf8(result.errorReport));
    if (result.failure) QMessageBox::critical(this, QStringLiteral("Ошибка!"), fromUtf8(*result.failure));
    if (m_closePending) close();
}

void MainWindow::sbClearClick() {
    if (busy()) return;
    resetSummaryViews();
    clearResults(m_ws, m_settings.CPUsage, *m_feedback);
    setWindowTitle(m_baseCaption);
    m_panels[1]->setText(QStringLiteral("нет"));
    m_panels[2]->setText(QStringLiteral("00:00,000"));
    showTotals();
    showChart({}, {});
    applyView();
    refreshSortMarkers();
}

void MainWindow::resetSummaryViews() {
    dbgSRC->clearSelection();
    dbgDST->clearSelection();
    m_titleSort.forgetField();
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
    resetSummaryViews();
    RecalcResult result;
    {
        BusyCursor busyCursor;
        result = recalculate(m_ws, m_ws.chart, inputs, *m_feedback);
    }
    if (!result.ran) return;
    m_panels[1]->setText(fromUtf8(result.recordCountText));
    m_panels[2]->setText(fromUtf8(result.elapsedText));
    m_reportWindow = result.reportWindow;
    showTotals();
    showChart(result.chart.costText, result.chart.refusals);
    showViewDescription(); // the recalculation has re-filtered the traffic table itself
    refreshSortMarkers();
    m_feedback->showStatus(result.statusText);
}

void MainWindow::lClearFilterClick() {
    if (busy()) return;
    resetViewFilter();
    runRecalculation();
}

// --- results on screen ---------------------------------------------------------------------------

void MainWindow::showTotals() {
    const SummaryTotals& t = m_ws.totals;
    if (t.built) {
        lRecv->setText(fromUtf8(formatByteCount(t.received, m_display.options.sizeUnit)).trimmed());
        lSend->setText(fromUtf8(formatByteCount(t.sent, m_display.options.sizeUnit)).trimmed());
    } else {
        lRecv->setText(QStringLiteral("0 b"));
        lSend->setText(QStringLiteral("0 b"));
    }
    lIPSrc->setText(t.built ? QString::number(t.sourceCount) : QStringLiteral("нет"));
    lIPDst->setText(t.built ? QString::number(t.destinationCount) : QStringLiteral("нет"));
}

void MainWindow::showCurrentDestination() {
    const RecordTable& dst = m_ws.mDst;
    if (!dst.isOpen() || !dst.hasCurrent()) {
        for (QLabel* l : {lDays, lRecords, lSum})
            l->setText(QStringLiteral("0"));
        return;
    }
    const RowId row = dst.currentRow();
    lDays->setText(fromUtf8(dst.displayText(row, SumField::CountDay)));
    lRecords->setText(fromUtf8(dst.displayText(row, SumField::Count)));
    lSum->setText(fromUtf8(dst.displayText(row, SumField::Summ)).trimmed());
}

void MainWindow::showChart(const std::string& costText, const std::vector<std::string>& refusals) {
    ePrice->setText(fromUtf8(costText).trimmed());
    m_chartPanel->setCostUnit(byteUnitFromText(m_settings.OneMb), currentCurrency(m_ws.mFilter));
    m_chartPanel->afterBuild();
    if (refusals.empty()) return;
    // One box for all refused points: a file with records far outside the period would otherwise
    // stack up a box per day.
    QString text = fromUtf8(refusals.front());
    if (refusals.size() > 1) text += QStringLiteral("\n(%1)").arg(refusals.size());
    QMessageBox::critical(this, fromUtf8(ChartSeries::kRefusalCaption), text);
}

void MainWindow::fitSummaryColumns(QTableView* grid, int dayColumnPosition) {
    // The sum columns are as wide as their largest value; the day count moves to its place.
    const QFontMetrics metrics(grid->font());
    // Five pixels of air besides what the cell's own text margins take.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    const auto widthOf = [&](double value) {
        const auto text = sizeCellText(static_cast<int64_t>(value), m_display.options.sizeUnit);
        return metrics.horizontalAdvance(fromUtf8(text)) + 5 + margins;
    };
    grid->setColumnWidth(kRecvColumn, widthOf(m_ws.totals.maxReceived));
    grid->setColumnWidth(kSentColumn, widthOf(m_ws.totals.maxSent));
    grid->setColumnWidth(kSumColumn, widthOf(m_ws.totals.maxSum));
    QHeaderView* header = grid->horizontalHeader();
    const int to = std::clamp(dayColumnPosition, 0, header->count() - 1);
    header->moveSection(header->visualIndex(kDaysColumn), to);
    grid->setColumnWidth(kDaysColumn, 24);
}

void MainWindow::titleClicked(QTableView* grid, int column) {
    RecordTableModel* model = modelOf(grid);
    RecordTable& table = model->table();
    if (busy() || !table.isOpen()) {
        refreshSortMarkers();
        return;
    }
    {
        BusyCursor busyCursor;
        m_titleSort.click(table, model->fieldAt(column));
    }
    refreshSortMarkers();
}

void MainWindow::refreshSortMarkers() {
    // One marker at most, on the title last clicked, while there is a traffic table to sort.
    for (QTableView* grid : {dbgSRC, dbgDST, dbgLog}) {
        const RecordTableModel* model = modelOf(grid);
        QHeaderView* header = grid->horizontalHeader();
        int marked = -1;
        if (m_ws.mLog.isOpen())
            for (int c = 0; c < model->columnCount(); ++c)
                if (m_titleSort.marks(model->table(), model->fieldAt(c))) marked = c;
        header->setSortIndicatorShown(marked >= 0);
        // The marker points down for a descending sort: Qt draws Qt::AscendingOrder as the
        // downward arrow.
        if (marked >= 0)
            header->setSortIndicator(marked,
                                     m_titleSort.descending() ? Qt::AscendingOrder : Qt::DescendingOrder);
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
    lFilter->setText(fromUtf8(description.text));
    QPalette palette = lFilter->palette();
    palette.setColor(QPalette::WindowText,
                     description.on ? QColor(Qt::darkGreen) : this->palette().color(QPalette::WindowText));
    lFilter->setPalette(palette);
}

void MainWindow::resetViewFilter(bool refilter) {
    lClearFilter->setShadowLowerRight(false);
    {
        // The boxes and sliders each re-filter when moved; one re-filter at the end is enough.
        ++m_viewBatch;
        m_rulesWindow->resetForAnalysis();
        tbPerS->setValue(0);
        tbPerE->setValue(kSliderMax);
        --m_viewBatch;
    }
    m_ws.viewFilter.reset();
    if (refilter)
        applyView();
    else
        showViewDescription();
}

void MainWindow::summaryDoubleClicked(QTableView* grid, const QModelIndex& index) {
    if (!m_ws.mLog.isOpen() || !index.isValid() || busy()) return;
    RecordTableModel* model = modelOf(grid);
    RecordTable& summary = model->table();
    const RowId row = model->rowIdAt(index.row());
    summary.moveToRow(row);
    const AddressSide side = grid == dbgDST ? AddressSide::Destination : AddressSide::Source;
    m_ws.viewFilter.selectAddress(side, Address(summary.intAt(row, SumField::IP)));
    applyView();
}

void MainWindow::logDoubleClicked() {
    if (!m_ws.mLog.isOpen() || !m_ws.viewFilter.addressOn() || busy()) return;
    m_ws.viewFilter.clearAddress();
    applyView();
}

void MainWindow::logCellClicked(const QModelIndex& index) {
    if (!m_ws.mLog.isOpen() || !index.isValid() || busy()) return;
    const int field = m_logModel->fieldAt(index.column());
    const bool destination = field == LogField::Dst_IP;
    if (!destination && field != LogField::Src_IP) return;
    const Address address = Address(m_ws.mLog.intAt(m_logModel->rowIdAt(index.row()), field));
    RecordTable& summary = destination ? m_ws.mDst : m_ws.mSrc;
    QTableView* grid = destination ? dbgDST : dbgSRC;
    summary.useIndex(destination ? "DstIPIndex" : "srcIPIndex");
    // The summaries reflect the last build: an address not there leaves the current row alone.
    if (!summary.seekKey({Cell::integer(int64_t(address))})) return;
    const int row = modelOf(grid)->rowOf(summary.currentRow());
    if (row < 0) return;
    const QModelIndex target = grid->model()->index(row, 0);
    grid->selectionModel()->setCurrentIndex(target,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(target);
}

// --- period and time-of-day window -------------------------------------------------------------

void MainWindow::presetChosen(int presetIndex) {
    const auto presets = periodPresets();
    if (presetIndex < 0 || size_t(presetIndex) >= presets.size()) return;
    const Period p = presetPeriod(presets[size_t(presetIndex)], localToday());
    setPeriod(p.first, p.last);
}

void MainWindow::firstDayPicked() {
    const Period p = afterFirstDayPicked(period());
    setPeriod(p.first, p.last);
}

void MainWindow::lastDayPicked() {
    const Period p = afterLastDayPicked(period());
    setPeriod(p.first, p.last);
}

void MainWindow::beginSliderMoved(int position) {
    const int kept = m_sliders.moveBegin(position);
    if (kept != position) {
        tbPerS->setValue(kept); // handled again at the kept position
        return;
    }
    m_ws.viewFilter.setWindowBegin(m_sliders.window().begin);
    showWindowSliders();
    applyView();
}

void MainWindow::endSliderMoved(int position) {
    const int kept = m_sliders.moveEnd(position);
    if (kept != position) {
        tbPerE->setValue(kept);
        return;
    }
    m_ws.viewFilter.setWindowEnd(m_sliders.window().end);
    showWindowSliders();
    applyView();
}

void MainWindow::showWindowSliders() {
    lS->setText(fromUtf8(m_sliders.beginText()));
    lE->setText(fromUtf8(m_sliders.endText()));
    lS1->setText(fromUtf8(m_sliders.beginWord()));
    lE1->setText(fromUtf8(m_sliders.endWord()));
    const SliderRange b = m_sliders.beginHighlight();
    const SliderRange e = m_sliders.endHighlight();
    tbPerS->setHighlight(b.from, b.to);
    tbPerE->setHighlight(e.from, e.to);
}

void MainWindow::toggleWindowMode() {
    m_sliders.toggleMode();
    m_ws.viewFilter.setWindowMode(m_sliders.mode());
    lPeriod->setShadowLowerRight(m_sliders.mode() == WindowMode::Outside);
    showWindowSliders();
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
        tbPerS->setValue(click.sliderPosition);
        break;
    case ChartClick::Action::MoveEnd:
        tbPerE->setValue(click.sliderPosition);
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
    lWinRule->setShadowLowerRight(show);
}

// --- clipboard report ----------------------------------------------------------------------------

void MainWindow::sbCopy2ClipClick() {
    if (busy()) return;
    if (m_copyDialog->exec() != QDialog::Accepted) return;
    if (!m_ws.mLog.isOpen()) {
        m_feedback->showStatus(kReportNoDataStatus);
        return;
    }
    const std::vector<RowId> sources = selectedRowIds(dbgSRC);
    const std::vector<RowId> destinations = selectedRowIds(dbgDST);
    ReportPeriod period;
    period.begin = m_reportWindow.begin;
    period.end = m_reportWindow.end;
    if (!m_reportWindow.firstWord.empty()) period.firstWord = std::string(m_reportWindow.firstWord);
    if (!m_reportWindow.secondWord.empty()) period.secondWord = std::string(m_reportWindow.secondWord);
    const ReportSource source{m_ws.mSrc, m_ws.mDst, sources, destinations, &m_ws.hostNames, period};
    const std::string text = buildReportText(m_copyDialog->options(), source);
    QGuiApplication::clipboard()->setText(fromUtf8(text));
    m_feedback->showStatus(kReportCopiedStatus);
    m_ws.mSrc.moveFirst();
    m_ws.mDst.moveFirst();
}

} // namespace vdx
