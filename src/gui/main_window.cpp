#include "main_window.h"

#include "about_dialog.h"
#include "app_info.h"
#include "chart_panel.h"
#include "copy_dialog.h"
#include "data_grid.h"
#include "filter_set_panel.h"
#include "gui_text.h"
#include "help_actions.h"
#include "help_window.h"
#include "hints.h"
#include "main_tool_bar.h"
#include "rules_window.h"
#include "session/recalculation.h"
#include "status_bar.h"
#include "summary_grid.h"
#include "totals_bar.h"
#include "traffic_panel.h"
#include "window_feedback.h"
#include "window_slider.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vdx {

namespace {

/// The chart panel's height at the smallest.
constexpr int kChartHeight = 118;

} // namespace

MainWindow::MainWindow(const AppPaths& paths, QWidget* parent)
    : QMainWindow(parent), m_paths(paths), m_store(paths.dataDir) {
    m_baseCaption = QStringLiteral("Vardex Анализатор трафика. Версия ") + app_info::versionText();
    setWindowTitle(m_baseCaption);
    setMinimumSize(700, 350);
    resize(802, 600);
    m_hints = new HintSwitch(this);
    // A table file read in part is kept as it was read before the table is saved over it.
    m_store.setPartialFilePolicy(TableFileStore::PartialFilePolicy::KeepCopy);
    loadStoredData();
    m_ws.rules.load(m_settings);

    m_toolBar = new MainToolBar(this);
    addToolBar(m_toolBar);
    // F1 reaches "Помощь" from anywhere in the window, not only from the open menu.
    addAction(m_toolBar->helpAction());
    setCentralWidget(buildWorkArea());
    m_status = new StatusBar(this);
    setStatusBar(m_status);
    m_status->feedback().refreshMemoryReadout();

    m_rulesWindow = new RulesWindow(m_ws.rules, m_ws.viewFilter, this);
    m_copyDialog = new CopyDialog(m_settings.CopyToBuffer, this);
    m_optionsDialog = std::make_unique<OptionsDialog>(
        m_settings, m_ini, m_ws, m_display.options,
        [this](std::string_view text) { m_status->feedback().showStatus(text); }, this);
    m_aboutDialog = new AboutDialog(AboutFacts::ofThisBuild(m_paths), this);
    connectParts();

    applySettings();
    installViewFilter(m_ws.mLog, m_ws.viewFilter);
    applyView();
    showTotals();
    m_totals->showCurrentRow(m_ws.mDst);
    m_filterPanel->showCurrentSet();
}

// The views and models observe the workspace's tables, which go before the base class deletes
// the widgets; the tables let go of their observers as they go.
MainWindow::~MainWindow() = default;

QWidget* MainWindow::buildWorkArea() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_leftSplit = new QSplitter(Qt::Vertical, central);
    m_leftSplit->setObjectName(QStringLiteral("leftSplit"));
    m_leftSplit->setMinimumWidth(160);
    m_filterPanel = new FilterSetPanel(m_ws.mFilter, m_ws.filterSets, m_leftSplit);
    // The panel keeps room for three sets; it grows up to twice that, or to the classic 186
    // pixels where that is more.
    m_filterPanel->setMaximumHeight(std::max(186, 2 * m_filterPanel->contentHeight()));
    m_src = new SummaryGrid(m_ws.mSrc, AddressSide::Source, m_leftSplit);
    m_dst = new SummaryGrid(m_ws.mDst, AddressSide::Destination, m_leftSplit);
    m_leftSplit->addWidget(m_filterPanel);
    m_leftSplit->addWidget(m_src);
    m_leftSplit->addWidget(m_dst);
    m_leftSplit->setStretchFactor(2, 1);
    for (int i = 0; i < 3; ++i)
        m_leftSplit->setCollapsible(i, false);

    auto* right = m_rightSplit = new QSplitter(Qt::Vertical, central);
    right->setObjectName(QStringLiteral("rightSplit"));
    right->setMinimumWidth(400);
    m_traffic = new TrafficPanel(m_ws.mLog, m_ws.mHttp, right);
    m_chartPanel = new ChartPanel(m_ws.chart, right);
    right->addWidget(m_traffic);
    right->addWidget(m_chartPanel);
    // The chart grows with the window too, a fifth as fast as the grid above it.
    right->setStretchFactor(0, 4);
    right->setStretchFactor(1, 1);
    right->setCollapsible(0, false);
    right->setSizes({400, kChartHeight});

    auto* split = m_mainSplit = new QSplitter(Qt::Horizontal, central);
    split->setObjectName(QStringLiteral("mainSplit"));
    split->addWidget(m_leftSplit);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setCollapsible(0, false);
    split->setCollapsible(1, false);
    split->setSizes({leftColumnWidth(), 802 - leftColumnWidth()});
    column->addWidget(split, 1);

    m_totals = new TotalsBar(central);
    column->addWidget(m_totals);
    return central;
}

int MainWindow::leftColumnWidth() const {
    // The left column shows the filter-set panel's title whole, at least 289 pixels wide; what a
    // wider window adds goes to the traffic grid, whose rows are the longer ones.
    return std::max(289, m_filterPanel->titleWidth());
}

void MainWindow::fitWorkAreaToWindow() {
    const int left = leftColumnWidth();
    m_mainSplit->setSizes({left, m_mainSplit->width() - left});
    const int chart = std::max(kChartHeight, m_rightSplit->height() / 5);
    m_rightSplit->setSizes({m_rightSplit->height() - chart, chart});
}

void MainWindow::connectParts() {
    connect(m_toolBar, &MainToolBar::analyseClicked, this, &MainWindow::sbAnalizClick);
    connect(m_toolBar, &MainToolBar::ftpClicked, this, &MainWindow::sbFTPClick);
    connect(m_toolBar, &MainToolBar::clearClicked, this, &MainWindow::sbClearClick);
    connect(m_toolBar, &MainToolBar::exitClicked, this, &QWidget::close);
    connect(m_toolBar->optionsButton(), &QPushButton::clicked, this, &MainWindow::sbOptClick);
    connect(m_toolBar->helpAction(), &QAction::triggered, this, &MainWindow::showHelp);
    connect(m_toolBar->homePageAction(), &QAction::triggered, this, [this] { openHomePage(this); });
    connect(m_toolBar->mailAction(), &QAction::triggered, this, [this] { writeToAuthor(this); });
    m_toolBar->homePageAction()->setVisible(!homePageUrl().isEmpty());
    m_toolBar->mailAction()->setVisible(!mailUrl().isEmpty());
    connect(m_toolBar->aboutAction(), &QAction::triggered, this, [this] { m_aboutDialog->exec(); });

    connect(m_filterPanel, &FilterSetPanel::currentSetChanged, this, &MainWindow::currentSetChanged);

    for (SummaryGrid* grid : {m_src, m_dst}) {
        connect(grid, &SummaryGrid::rowChosen, this,
                [this, grid](RowId row) { summaryRowChosen(grid, row); });
        connect(grid, &DataGrid::titleClicked, this, [this, grid](int field) { titleClicked(grid, field); });
    }
    connect(m_dst->recordModel(), &RecordTableModel::currentMoved, this,
            [this] { m_totals->showCurrentRow(m_ws.mDst); });
    connect(m_dst->recordModel(), &QAbstractItemModel::modelReset, this,
            [this] { m_totals->showCurrentRow(m_ws.mDst); });

    // Ticked rules colour the cells they match, whether or not they filter.
    m_traffic->setLogCellColour([this](RowId row, int field) -> std::optional<QColor> {
        if (auto colour = m_ws.rules.cellColour(m_ws.mLog, row, field)) return colourFromSetting(*colour);
        return std::nullopt;
    });
    connect(m_traffic, &TrafficPanel::logDoubleClicked, this, &MainWindow::logDoubleClicked);
    connect(m_traffic, &TrafficPanel::addressClicked, this, &MainWindow::addressClicked);
    connect(m_traffic, &TrafficPanel::titleClicked, this, &MainWindow::titleClicked);

    connect(m_chartPanel, &ChartPanel::httpViewChosen, m_traffic, &TrafficPanel::showHttp);
    connect(m_chartPanel, &ChartPanel::chartPressed, this, &MainWindow::chartPressed);
    connect(m_hints, &HintSwitch::enabledChanged, m_chartPanel, &ChartPanel::setHintsEnabled);

    connect(m_totals, &TotalsBar::recalcClicked, this, &MainWindow::sbReCalcClick);
    connect(m_totals, &TotalsBar::copyClicked, this, &MainWindow::sbCopy2ClipClick);
    connect(m_totals, &TotalsBar::clearFilterClicked, this, &MainWindow::lClearFilterClick);
    connect(m_totals, &TotalsBar::rulesLinkClicked, this, &MainWindow::toggleRulesWindow);
    connect(m_totals, &TotalsBar::periodLinkClicked, this, &MainWindow::toggleWindowMode);
    connect(m_totals, &TotalsBar::beginMoved, this, &MainWindow::beginSliderMoved);
    connect(m_totals, &TotalsBar::endMoved, this, &MainWindow::endSliderMoved);
    m_totals->showWindow(m_sliders);

    connect(m_rulesWindow, &RulesWindow::viewChanged, this, &MainWindow::applyView);
    connect(m_rulesWindow, &RulesWindow::closedByUser, this,
            [this] { m_totals->showRulesWindowShown(false); });
    connectOptionsDialog();
}

void MainWindow::loadStoredData() {
    // The host names and the filter sets come from their table files; an empty table may still be
    // filled from the old sections of the settings file.
    for (RecordTable* table : {&m_ws.mResolv, &m_ws.mFilter})
        if (auto message = m_store.openTable(*table)) m_startMessages << QString::fromStdString(*message);
    if (auto message = m_ini.load(m_paths.iniFile)) m_startMessages << QString::fromStdString(*message);
    const bool writeDue = readSettings(m_ini, m_settings, &m_ws.mFilter, &m_ws.mResolv);
    if (writeDue) {
        try {
            writeIniFile(m_ini, m_settings);
        } catch (const std::exception& e) {
            m_startMessages << QString::fromStdString(failureText(e));
        }
    }
    m_ws.mFilter.moveFirst();
}

void MainWindow::applySettings() {
    m_display.options.sizeUnit = sizeUnitFromIndex(m_settings.FormatSum);
    m_ws.hostNames.setResolv(m_settings.Resolv == 1);
    m_ws.hostNames.setAddrFromHttp(m_settings.AddrFromHTTP);

    m_hints->setEnabled(m_settings.ShowHints);
    m_chartPanel->setHintsEnabled(m_settings.ShowHints);
    m_chartPanel->applyChartSettings(m_settings);
    m_chartPanel->setCostUnit(byteUnitFromText(m_settings.OneMb), currentCurrency(m_ws.mFilter));
    for (SummaryGrid* grid : {m_src, m_dst})
        grid->setSumColours(colourFromSetting(m_settings.GrafColorRecv),
                            colourFromSetting(m_settings.GrafColorSend));

    // The stored geometry applies whether or not it is still being saved.
    resize(std::max(m_settings.SaveWidth, minimumWidth()), std::max(m_settings.SaveHeight, minimumHeight()));
    if (m_settings.SaveTop != 0 || m_settings.SaveLeft != 0) move(m_settings.SaveLeft, m_settings.SaveTop);
    const int filterHeight = std::clamp(m_settings.SaveFilterHeight, m_filterPanel->minimumHeight(),
                                        m_filterPanel->maximumHeight());
    const int srcHeight = std::max(m_settings.SaveSrcHeight, 30);
    m_leftSplit->setSizes({filterHeight, srcHeight, std::max(60, height() - filterHeight - srcHeight)});

    m_rulesWindow->applyStartState(m_settings);
}

void MainWindow::placeRulesWindow() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const bool stored =
        m_ini.hasKey(ini_section::kMain, "RulPozX") || m_ini.hasKey(ini_section::kMain, "RulPozY");
    m_rulesWindow->placeFrom(m_settings, area, stored ? std::nullopt : std::optional<QRect>(frameGeometry()));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    // The prices open with the first showing and follow the current filter set from then on.
    if (auto message = m_store.openTable(m_ws.mPrice)) m_startMessages << QString::fromStdString(*message);
    m_ws.filterSets.initIdCounter();
    m_ws.filterSets.narrowPrices();
    m_status->feedback().refreshMemoryReadout();
    fitWorkAreaToWindow();
    // The rules window takes its place beside the window once the window system has placed this one.
    placeRulesWindow();
    if (m_settings.ShowRulez) {
        m_rulesWindow->show();
        m_totals->showRulesWindowShown(true);
        QTimer::singleShot(0, this, [this] {
            if (m_rulesWindow->isVisible()) placeRulesWindow();
        });
    }
    // With AutoFTP the logs arrive first thing, once the window takes events.
    if (m_settings.AutoFTP) QMetaObject::invokeMethod(this, &MainWindow::sbFTPClick, Qt::QueuedConnection);
    if (!m_startMessages.isEmpty()) {
        const QString text = m_startMessages.join(QLatin1Char('\n'));
        m_startMessages.clear();
        QMetaObject::invokeMethod(
            this, [this, text] { QMessageBox::critical(this, QStringLiteral("Ошибка!"), text); },
            Qt::QueuedConnection);
    }
}

bool MainWindow::event(QEvent* event) {
    // The status bar's first panel belongs to the status text: a control's long hint would
    // otherwise cover all five panels while the pointer is over it.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void MainWindow::currentSetChanged() {
    m_chartPanel->setCostUnit(byteUnitFromText(m_settings.OneMb), currentCurrency(m_ws.mFilter));
}

void MainWindow::addSingleFileSet(const std::string& file) {
    m_filterPanel->addSingleFileSet(file);
}

void MainWindow::setPeriod(DateTime first, DateTime last) {
    m_toolBar->setPeriod(first, last);
}

Period MainWindow::period() const {
    return m_toolBar->period();
}

bool MainWindow::busy() const {
    return !m_status->feedback().stopRequested();
}

void MainWindow::showHelp() {
    // The help lies next to the programs; a copy in the working folder also serves.
    const QString file = findHelpFile(
        {QFileInfo(QString::fromStdString(m_paths.iniFile)).absolutePath(), QDir::currentPath()});
    if (file.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Ошибка!"), helpMissingText());
        return;
    }
    if (!m_helpWindow) m_helpWindow = new HelpWindow(this);
    m_helpWindow->openFile(file);
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}

// --- exit ----------------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
    if (busy() || ftpBusy()) {
        // The run notices the stop at its next check; the window closes when it has ended.
        m_closePending = true;
        if (busy())
            m_status->feedback().requestStop();
        else
            m_status->downloadFeedback().requestStop();
        event->ignore();
        return;
    }
    // The table files are written once; a failed save keeps the window open so that nothing is lost.
    // A file another program changed meanwhile is left alone unless this window changed the table
    // too and the user agrees to replace it.
    const auto replace = [this](const std::string& question) {
        return QMessageBox::question(this, QStringLiteral("Внимание!"), QString::fromStdString(question),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    if (auto failure = m_store.saveOnExit(m_ws.mFilter, m_ws.mResolv, m_ws.mPrice, replace)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка!"), QString::fromStdString(*failure));
        event->ignore();
        return;
    }
    if (m_settings.SavePoz) {
        m_settings.SaveTop = y();
        m_settings.SaveLeft = x();
        m_settings.SaveHeight = height();
        m_settings.SaveWidth = width();
        m_settings.SaveSrcHeight = m_src->height();
        m_settings.SaveFilterHeight = m_filterPanel->height();
        m_rulesWindow->storePlace(m_settings);
        try {
            storeWindowGeometry(m_ini, m_settings);
        } catch (const std::exception&) {
            // The geometry is a convenience; the window still closes.
        }
    }
    m_rulesWindow->hide();
    if (m_helpWindow) m_helpWindow->hide();
    event->accept();
}

} // namespace vdx
