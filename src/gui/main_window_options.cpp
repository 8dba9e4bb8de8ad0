// The main window's side of the options dialog: showing it, the changes that take effect while it
// is open, and what its closing brings to the views.

#include "main_window.h"

#include "chart_look.h"
#include "chart_panel.h"
#include "copy_dialog.h"
#include "data_grid.h"
#include "filter_set_panel.h"
#include "hints.h"
#include "report/cost.h"
#include "rules_window.h"
#include "session/recalculation.h"
#include "summary_grid.h"
#include "totals_bar.h"
#include "traffic_panel.h"
#include "trend_chart.h"

namespace vdx {

void MainWindow::connectOptionsDialog() {
    OptionsDialog* d = m_optionsDialog.get();
    connect(d, &OptionsDialog::sizeUnitChanged, this, &MainWindow::refreshSizeDisplays);
    connect(d, &OptionsDialog::hintsChanged, m_hints, &HintSwitch::setEnabled);
    connect(d, &OptionsDialog::chartFontChanged, this, [this](const QString& family, int pixelHeight) {
        ChartLook look = m_chartPanel->trend()->look();
        look.font = chartFont(family, pixelHeight);
        m_chartPanel->trend()->setLook(look);
    });
    connect(d, &OptionsDialog::chartShowValuesChanged, this,
            [this](bool on) { m_chartPanel->setShowValues(on); });
    connect(d, &OptionsDialog::chartColoursChanged, this, [this] {
        m_chartPanel->applyColours(m_settings.GrafColorRecv, m_settings.GrafColorSend);
        for (SummaryGrid* grid : {m_src, m_dst})
            grid->setSumColours(colourFromSetting(m_settings.GrafColorRecv),
                                colourFromSetting(m_settings.GrafColorSend));
    });
    connect(d, &OptionsDialog::namesChanged, this, &MainWindow::refreshAddressCells);
    // A check mark set on either list shows on the other one at once.
    connect(d, &OptionsDialog::rulesChanged, this, [this] {
        m_rulesWindow->reloadList();
        applyView();
    });
    connect(m_rulesWindow, &RulesWindow::viewChanged, d, &OptionsDialog::showRuleTicks);
    connect(d, &OptionsDialog::closed, this, &MainWindow::optionsClosed);
}

void MainWindow::sbOptClick() {
    runOptionsDialog(std::nullopt);
}

void MainWindow::showOptionsPage(OptionsDialog::Page page) {
    runOptionsDialog(page);
}

void MainWindow::runOptionsDialog(std::optional<OptionsDialog::Page> page) {
    if (busy()) return;
    const Settings::CopyOptions copyDefaults = m_settings.CopyToBuffer;
    if (page)
        m_optionsDialog->showPage(*page);
    else
        m_optionsDialog->exec();
    // New defaults of the clipboard report replace what the copy dialog was left with.
    if (!(m_settings.CopyToBuffer == copyDefaults)) m_copyDialog->setCopyOptions(m_settings.CopyToBuffer);
}

void MainWindow::refreshSizeDisplays() {
    if (!m_ws.mLog.isOpen()) return;
    for (SummaryGrid* grid : {m_src, m_dst})
        grid->viewport()->update();
    showTotals();
    m_totals->showCurrentRow(m_ws.mDst);
}

void MainWindow::refreshAddressCells() {
    for (QTableView* grid :
         std::initializer_list<QTableView*>{m_traffic->logGrid(), m_traffic->httpGrid(), m_src, m_dst})
        grid->viewport()->update();
}

void MainWindow::optionsClosed(bool written) {
    // The rules window shows the rules as they are now, whether or not they were written.
    m_rulesWindow->reloadList();
    if (written && m_ws.mLog.isOpen())
        for (SummaryGrid* grid : {m_src, m_dst})
            grid->viewport()->update();

    m_hints->setEnabled(m_settings.ShowHints);
    m_chartPanel->setHintsEnabled(m_settings.ShowHints);
    m_chartPanel->applyColours(m_settings.GrafColorRecv, m_settings.GrafColorSend);
    m_chartPanel->setCostUnit(byteUnitFromText(m_settings.OneMb), currentCurrency(m_ws.mFilter));
    // The dialog may have changed, added or removed the current filter set.
    m_filterPanel->showCurrentSet();
    // The traffic table is filtered anew (the rules may have changed) and drawn again.
    if (m_ws.mLog.isOpen()) applyView();
}

} // namespace vdx
