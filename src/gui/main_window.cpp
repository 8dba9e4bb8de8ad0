#include "main_window.h"

#include "about_dialog.h"
#include "app_info.h"
#include "chart_panel.h"
#include "copy_dialog.h"
#include "gui_text.h"
#include "help_actions.h"
#include "hints.h"
#include "ingest/file_template.h"
#include "link_label.h"
#include "models/record_table_model.h"
#include "rules_window.h"
#include "tables/schemas.h"
#include "window_feedback.h"
#include "window_slider.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vdx {
namespace {

QTableView* makeGrid(QWidget* parent, QAbstractItemModel* model, const char* name) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setWordWrap(false);
    return grid;
}

QLabel* makeLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

LinkLabel* makeLink(const QString& caption, const QString& hint, QWidget* parent, const char* name) {
    auto* link = new LinkLabel(caption, parent);
    link->setObjectName(QString::fromLatin1(name));
    setHint(link, hint);
    return link;
}

} // namespace

MainWindow::MainWindow(const AppPaths& paths, QWidget* parent)
    : QMainWindow(parent), m_paths(paths), m_store(paths.dataDir) {
    m_baseCaption = QStringLiteral("Vardex Анализатор трафика. Версия ") + app_info::versionText();
    setWindowTitle(m_baseCaption);
    setMinimumSize(700, 350);
    resize(802, 600);
    loadStoredData();
    m_ws.rules.load(m_settings);

    buildToolBar();
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* split = new QSplitter(Qt::Horizontal, central);
    split->setObjectName(QStringLiteral("mainSplit"));
    split->addWidget(buildLeftColumn());
    split->addWidget(buildRightArea());
    split->setStretchFactor(1, 1);
    split->setCollapsible(0, false);
    split->setCollapsible(1, false);
    split->setSizes({289, 513});
    column->addWidget(split, 1);
    column->addWidget(buildBottomPanel());
    setCentralWidget(central);
    buildStatusBar();

    m_feedback = std::make_unique<WindowFeedback>(m_panels[0], m_panels[3], PB, PB1);
    m_ftpFeedback = std::make_unique<WindowFeedback>(m_panels[0], m_panels[3], PB, PB1);
    m_feedback->refreshMemoryReadout();
    setPeriod(localToday(), localToday());

    m_rulesWindow = new RulesWindow(m_ws.rules, m_ws.viewFilter, this);
    connect(m_rulesWindow, &RulesWindow::viewChanged, this, &MainWindow::applyView);
    connect(m_rulesWindow, &RulesWindow::closedByUser, this,
            [this] { lWinRule->setShadowLowerRight(false); });
    m_copyDialog = new CopyDialog(m_settings.CopyToBuffer, this);
    m_optionsDialog = std::make_unique<OptionsDialog>(
        m_settings, m_ini, m_ws, m_display.options,
        [this](std::string_view text) { m_feedback->showStatus(text); }, this);
    connectOptionsDialog();
    m_aboutDialog = new AboutDialog(this);

    applySettings();
    installViewFilter(m_ws.mLog, m_ws.viewFilter);
    applyView();
    showTotals();
    showCurrentDestination();
    showSourceText();
}

// The views and models observe the workspace's tables, which go before the base class deletes
// the widgets; the tables let go of their observers as they go.
MainWindow::~MainWindow() = default;

void MainWindow::loadStoredData() {
    // The host names and the filter sets come from their table files; an empty table may still be
    // filled from the old sections of the settings file.
    for (RecordTable* table : {&m_ws.mResolv, &m_ws.mFilter})
        if (auto message = m_store.openTable(*table)) m_startMessages << QString::fromStdString(*message);
    m_ini.load(m_paths.iniFile);
    const bool writeDue = readSettings(m_ini, m_settings, &m_ws.mFilter, &m_ws.mResolv);
    if (writeDue) {
        try {
            writeIniFile(m_ini, m_settings);
        } catch (const std::exception& e) {
            m_startMessages << QString::fromUtf8(e.what());
        }
    }
    m_ws.mFilter.moveFirst();
}

void MainWindow::applySettings() {
    m_display.options.sizeUnit = sizeUnitFromIndex(m_settings.FormatSum);
    m_ws.hostNames.setResolv(m_settings.Resolv == 1);
    m_ws.hostNames.setAddrFromHttp(m_settings.AddrFromHTTP);

    setHintsEnabled(m_settings.ShowHints);
    m_chartPanel->setHintsEnabled(m_settings.ShowHints);
    m_chartPanel->applyChartSettings(m_settings);
    m_chartPanel->setCostUnit(byteUnitFromText(m_settings.OneMb), currentCurrency(m_ws.mFilter));

    // The stored geometry applies whether or not it is still being saved.
    resize(std::max(m_settings.SaveWidth, minimumWidth()), std::max(m_settings.SaveHeight, minimumHeight()));
    if (m_settings.SaveTop != 0 || m_settings.SaveLeft != 0) move(m_settings.SaveLeft, m_settings.SaveTop);
    const int filterHeight = std::clamp(m_settings.SaveFilterHeight, 62, 186);
    const int srcHeight = std::max(m_settings.SaveSrcHeight, 30);
    m_leftSplit->setSizes({filterHeight, srcHeight, std::max(60, height() - filterHeight - srcHeight)});

    m_rulesWindow->applyStartState(m_settings);
    placeRulesWindow();
}

void MainWindow::placeRulesWindow() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    Settings place = m_settings;
    // Defaults follow the main window: beside it on the right, as tall as it.
    if (!m_ini.hasKey(ini_section::kMain, "RulPozX")) place.RulPozX = x() + width();
    if (!m_ini.hasKey(ini_section::kMain, "RulPozY")) place.RulPozY = y();
    if (!m_ini.hasKey(ini_section::kMain, "RulHeight")) place.RulHeight = height();
    m_rulesWindow->placeFrom(place, area);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    // The prices open with the first showing and follow the current filter set from then on.
    if (auto message = m_store.openTable(m_ws.mPrice)) m_startMessages << QString::fromStdString(*message);
    m_ws.filterSets.initIdCounter();
    m_ws.filterSets.narrowPrices();
    m_feedback->refreshMemoryReadout();
    if (m_settings.ShowRulez) {
        m_rulesWindow->show();
        lWinRule->setShadowLowerRight(true);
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

// --- tool bar ------------------------------------------------------------------------------------

void MainWindow::buildToolBar() {
    auto* bar = addToolBar(QStringLiteral("main"));
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->toggleViewAction()->setEnabled(false);

    sbPeriod = new QToolButton(bar);
    sbPeriod->setObjectName(QStringLiteral("sbPeriod"));
    sbPeriod->setText(QStringLiteral("Период с"));
    sbPeriod->setPopupMode(QToolButton::InstantPopup);
    sbPeriod->setMenu(buildPeriodMenu());
    bar->addWidget(sbPeriod);

    dtpBegin = new QDateEdit(bar);
    dtpEnd = new QDateEdit(bar);
    for (QDateEdit* d : {dtpBegin, dtpEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
        d->setLocale(QLocale::system());
    }
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    // The corrections follow a choice in the calendar or the end of typing, not every keystroke.
    connect(dtpBegin->calendarWidget(), &QCalendarWidget::clicked, this,
            [this] { QMetaObject::invokeMethod(this, &MainWindow::firstDayPicked, Qt::QueuedConnection); });
    connect(dtpEnd->calendarWidget(), &QCalendarWidget::clicked, this,
            [this] { QMetaObject::invokeMethod(this, &MainWindow::lastDayPicked, Qt::QueuedConnection); });
    connect(dtpBegin, &QDateEdit::editingFinished, this, &MainWindow::firstDayPicked);
    connect(dtpEnd, &QDateEdit::editingFinished, this, &MainWindow::lastDayPicked);
    bar->addWidget(dtpBegin);
    bar->addWidget(makeLabel(QStringLiteral(" по "), bar));
    bar->addWidget(dtpEnd);

    const auto button = [bar](const QString& caption, const QString& hint, const char* name) {
        auto* b = new QPushButton(caption, bar);
        b->setObjectName(QString::fromLatin1(name));
        // As wide as the caption needs, so that the whole bar fits the smallest window.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QString(caption).remove(QLatin1Char('&'))) +
                           22);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setHint(b, hint);
        bar->addWidget(b);
        return b;
    };
    sbAnaliz =
        button(QStringLiteral("&Aнализ"), QStringLiteral("Выполнить анализ выбранных файлов"), "sbAnaliz");
    sbAnaliz->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    sbAnaliz->setMinimumWidth(sbAnaliz->minimumWidth() + 18);
    sbFTP = button(QStringLiteral("FTP"),
                   QStringLiteral("Закачать Log-файлы с вашего FTP-сервера используя текущую маску файлов"),
                   "sbFTP");
    sbClear = button(QStringLiteral("Очистить"), QStringLiteral("Удалить все данные"), "sbClear");
    sbOpt = button(QStringLiteral("Опции"), QStringLiteral("Параметры программы"), "sbOpt");
    sbExit = button(QStringLiteral("Вы&xод"), QStringLiteral("Выход из программы"), "sbExit");
    sbExit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    sbHelp = new QToolButton(bar);
    sbHelp->setObjectName(QStringLiteral("sbHelp"));
    sbHelp->setText(QStringLiteral("?"));
    sbHelp->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sbHelp->setPopupMode(QToolButton::InstantPopup);
    setHint(sbHelp, QStringLiteral("Помощь"));
    sbHelp->setMenu(buildHelpMenu());
    bar->addWidget(sbHelp);

    connect(sbAnaliz, &QPushButton::clicked, this, &MainWindow::sbAnalizClick);
    connect(sbClear, &QPushButton::clicked, this, &MainWindow::sbClearClick);
    connect(sbOpt, &QPushButton::clicked, this, &MainWindow::sbOptClick);
    connect(sbFTP, &QPushButton::clicked, this, &MainWindow::sbFTPClick);
    connect(sbExit, &QPushButton::clicked, this, &QWidget::close);
}

QMenu* MainWindow::buildPeriodMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("periodMenu"));
    const DateTime today = localToday();
    const auto monthCaptions = monthItemCaptions(today);
    QMenu* submenus[4] = {menu, nullptr, nullptr, nullptr};
    QActionGroup* groups[4] = {};
    const auto presets = periodPresets();
    for (size_t i = 0; i < presets.size(); ++i) {
        const PeriodPreset& preset = presets[i];
        const int level = int(preset.menu);
        if (!submenus[level]) submenus[level] = menu->addMenu(fromUtf8(presetMenuCaption(preset.menu)));
        if (!groups[level]) {
            groups[level] = new QActionGroup(submenus[level]);
            groups[level]->setExclusive(true);
        }
        const QString caption = preset.rule == PresetRule::Month
                                    ? QString::fromStdString(monthCaptions[size_t(preset.tag - 1)])
                                    : fromUtf8(preset.caption);
        QAction* action = submenus[level]->addAction(caption);
        action->setCheckable(true);
        action->setData(fromUtf8(preset.key));
        action->setChecked(preset.key == kInitialPresetKey);
        groups[level]->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { presetChosen(int(i)); });
    }
    return menu;
}

QMenu* MainWindow::buildHelpMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("helpMenu"));
    menu->addAction(QStringLiteral("Помощь"), this, [this] { openHelp(this); });
    menu->addAction(QStringLiteral("Домашняя страница"), this, [] { openHomePage(); });
    menu->addAction(QStringLiteral("Написать автору"), this, [] { writeToAuthor(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("О программе..."), this, [this] { m_aboutDialog->exec(); });
    return menu;
}

// --- work area -----------------------------------------------------------------------------------

QTableView* MainWindow::makeSummaryGrid(RecordTableModel* model, const char* name) {
    QTableView* grid = makeGrid(m_leftSplit, model, name);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHint(grid, QStringLiteral("Двойной клик для установки фильтра"));
    grid->setColumnWidth(0, 95);
    grid->setColumnWidth(5, 40);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setSectionsMovable(false);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, grid](int column) { titleClicked(grid, column); });
    connect(grid, &QTableView::doubleClicked, this,
            [this, grid](const QModelIndex& index) { summaryDoubleClicked(grid, index); });
    return grid;
}

QWidget* MainWindow::buildLeftColumn() {
    m_leftSplit = new QSplitter(Qt::Vertical, this);
    m_leftSplit->setObjectName(QStringLiteral("leftSplit"));
    m_leftSplit->setMinimumWidth(160);

    m_filterPanel = new QWidget(m_leftSplit);
    m_filterPanel->setObjectName(QStringLiteral("filterPanel"));
    m_filterPanel->setMinimumHeight(62);
    m_filterPanel->setMaximumHeight(186);
    m_filterPanel->installEventFilter(this);
    auto* layout = new QVBoxLayout(m_filterPanel);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(1);
    auto* head = new QHBoxLayout;
    m_filterTitle = makeLabel(QString(), m_filterPanel);
    QLabel* title = m_filterTitle;
    title->setMinimumWidth(10);
    QFont smaller = title->font();
    smaller.setPointSizeF(std::max(6.0, smaller.pointSizeF() - 1));
    title->setFont(smaller);
    head->addWidget(title, 1);
    CaseLog = makeLink(QStringLiteral("Выбор"), QStringLiteral("Выбор Log-файла"), m_filterPanel, "CaseLog");
    CaseLog->setPressLook(true);
    connect(CaseLog, &LinkLabel::clicked, this, &MainWindow::caseLogClick);
    head->addWidget(CaseLog);
    layout->addLayout(head);

    m_filterModel = new RecordTableModel(m_ws.mFilter, {FilterField::Name}, this);
    dbgFilter = makeGrid(m_filterPanel, m_filterModel, "dbgFilter");
    dbgFilter->horizontalHeader()->hide();
    dbgFilter->horizontalHeader()->setStretchLastSection(true);
    dbgFilter->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgFilter->setMinimumHeight(18);
    // The current filter set follows the grid's current row, by mouse or by keyboard.
    connect(dbgFilter->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { filterSetClicked(current); });
    connect(m_filterModel, &QAbstractItemModel::modelReset, this, &MainWindow::selectCurrentFilterRow);
    layout->addWidget(dbgFilter, 1);
    lSource = makeLabel(QString(), m_filterPanel, "lSource");
    lSource->setMinimumWidth(10);
    lSource->setStyleSheet(QStringLiteral("color: gray"));
    layout->addWidget(lSource);
    layout->addWidget(makeLabel(QStringLiteral("Итоговый отчет"), m_filterPanel));
    m_leftSplit->addWidget(m_filterPanel);

    const std::vector<int> summaryFields = {SumField::IP,   SumField::SRecv,    SumField::SSent,
                                            SumField::Summ, SumField::CountDay, SumField::Count};
    m_srcModel = new RecordTableModel(m_ws.mSrc, summaryFields, this);
    m_dstModel = new RecordTableModel(m_ws.mDst, summaryFields, this);
    // The sums take the traffic colours of the chart.
    for (RecordTableModel* model : {m_srcModel, m_dstModel})
        model->setCellColour([this](RowId, int field) -> std::optional<QColor> {
            if (field == SumField::SRecv) return colourFromSetting(m_settings.GrafColorRecv);
            if (field == SumField::SSent) return colourFromSetting(m_settings.GrafColorSend);
            return std::nullopt;
        });
    dbgSRC = makeSummaryGrid(m_srcModel, "dbgSRC");
    dbgDST = makeSummaryGrid(m_dstModel, "dbgDST");
    m_leftSplit->addWidget(dbgSRC);
    m_leftSplit->addWidget(dbgDST);
    m_leftSplit->setStretchFactor(2, 1);
    for (int i = 0; i < 3; ++i)
        m_leftSplit->setCollapsible(i, false);

    connect(dbgDST->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) m_ws.mDst.moveToRow(m_dstModel->rowIdAt(current.row()));
            });
    connect(dbgSRC->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) m_ws.mSrc.moveToRow(m_srcModel->rowIdAt(current.row()));
            });
    connect(m_dstModel, &RecordTableModel::currentMoved, this, &MainWindow::showCurrentDestination);
    connect(m_dstModel, &QAbstractItemModel::modelReset, this, &MainWindow::showCurrentDestination);
    return m_leftSplit;
}

QWidget* MainWindow::buildRightArea() {
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("rightSplit"));
    split->setMinimumWidth(400);
    split->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_logStack = new QStackedWidget(split);
    m_logModel =
        new RecordTableModel(m_ws.mLog,
                             {LogField::Proto, LogField::Src_IP, LogField::Src_MAC, LogField::Src_port,
                              LogField::Dst_IP, LogField::Dst_MAC, LogField::Dst_port, LogField::Recv,
                              LogField::Send, LogField::Time, LogField::TOS},
                             this);
    // Ticked rules colour the cells they match, whether or not they filter.
    m_logModel->setCellColour([this](RowId row, int field) -> std::optional<QColor> {
        if (auto colour = m_ws.rules.cellColour(m_ws.mLog, row, field)) return colourFromSetting(*colour);
        return std::nullopt;
    });
    dbgLog = makeGrid(m_logStack, m_logModel, "dbgLog");
    dbgLog->setMinimumWidth(150);
    setHint(dbgLog, QStringLiteral("Двойной клик для отмены фильтра"));
    for (int hidden : {2, 5, 10})
        dbgLog->setColumnHidden(hidden, true);
    dbgLog->horizontalHeader()->setSectionsClickable(true);
    connect(dbgLog->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { titleClicked(dbgLog, column); });
    connect(dbgLog, &QTableView::doubleClicked, this, &MainWindow::logDoubleClicked);
    connect(dbgLog, &QTableView::clicked, this, &MainWindow::logCellClicked);

    m_httpModel =
        new RecordTableModel(m_ws.mHttp,
                             {HttpField::Time, HttpField::ID, HttpField::tHttp, HttpField::tcHttp,
                              HttpField::mHttp, HttpField::HostName, HttpField::SrcIP, HttpField::SrcPort,
                              HttpField::DstIP, HttpField::DstPort, HttpField::Recv, HttpField::Send},
                             this);
    dbgHttp = makeGrid(m_logStack, m_httpModel, "dbgHttp");
    m_logStack->addWidget(dbgLog);
    m_logStack->addWidget(dbgHttp);
    split->addWidget(m_logStack);

    m_chartPanel = new ChartPanel(m_ws.chart, split);
    m_chartPanel->setObjectName(QStringLiteral("chartPanel"));
    connect(m_chartPanel, &ChartPanel::httpViewChosen, this,
            [this](bool http) { m_logStack->setCurrentWidget(http ? dbgHttp : dbgLog); });
    connect(m_chartPanel, &ChartPanel::chartPressed, this, &MainWindow::chartPressed);
    split->addWidget(m_chartPanel);
    split->setStretchFactor(0, 1);
    split->setCollapsible(0, false);
    split->setSizes({400, 118});
    return split;
}

QWidget* MainWindow::buildBottomPanel() {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("bottomPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFixedHeight(51);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 1, 4, 1);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);

    // Left: the current destination row, a rule line, the totals.
    auto* current = new QHBoxLayout;
    current->setSpacing(3);
    lDays = makeLabel(QStringLiteral("0"), panel, "lDays");
    lRecords = makeLabel(QStringLiteral("0"), panel, "lRecords");
    lSum = makeLabel(QStringLiteral("0"), panel, "lSum");
    for (auto [caption, value] : {std::pair{"Дн.", lDays}, {"Зап.", lRecords}, {"Сумма", lSum}}) {
        auto* c = makeLabel(QString::fromUtf8(caption), panel);
        c->setStyleSheet(QStringLiteral("color: gray"));
        current->addWidget(c);
        value->setMinimumWidth(28);
        current->addWidget(value, value == lSum ? 1 : 0);
    }
    grid->addLayout(current, 0, 0, 1, 4);
    auto* rule = new QFrame(panel);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setFixedHeight(2);

    lRecv = makeLabel(QString(), panel, "lRecv");
    lSend = makeLabel(QString(), panel, "lSend");
    lIPSrc = makeLabel(QString(), panel, "lIPSrc");
    lIPDst = makeLabel(QString(), panel, "lIPDst");
    for (QLabel* l : {lRecv, lSend})
        l->setMinimumWidth(90);
    for (QLabel* l : {lIPSrc, lIPDst})
        l->setMinimumWidth(36);
    auto* totals = new QGridLayout;
    totals->setHorizontalSpacing(4);
    totals->setVerticalSpacing(0);
    totals->addWidget(rule, 0, 0, 1, 4);
    totals->addWidget(makeLabel(QStringLiteral("Всего принято -"), panel), 1, 0);
    totals->addWidget(lRecv, 1, 1);
    totals->addWidget(makeLabel(QStringLiteral("IP ист."), panel), 1, 2);
    totals->addWidget(lIPSrc, 1, 3);
    totals->addWidget(makeLabel(QStringLiteral("Всего послано -"), panel), 2, 0);
    totals->addWidget(lSend, 2, 1);
    totals->addWidget(makeLabel(QStringLiteral("IP наз."), panel), 2, 2);
    totals->addWidget(lIPDst, 2, 3);
    grid->addLayout(totals, 1, 0, 2, 4);

    // Middle: the two commands and the cost, the filter description.
    const auto imageButton = [panel](QStyle::StandardPixmap image, const QString& hint, const char* name) {
        auto* b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(panel->style()->standardIcon(image));
        b->setAutoRaise(true);
        b->setFixedSize(22, 22);
        setHint(b, hint);
        return b;
    };
    sbReCalc = imageButton(QStyle::SP_BrowserReload, QStringLiteral("Пересчет данных"), "sbReCalc");
    sbCopy2Clip = imageButton(QStyle::SP_FileDialogDetailedView, QStringLiteral("Копировать в буфер обмена"),
                              "sbCopy2Clip");
    connect(sbReCalc, &QToolButton::clicked, this, &MainWindow::sbReCalcClick);
    connect(sbCopy2Clip, &QToolButton::clicked, this, &MainWindow::sbCopy2ClipClick);
    ePrice = new QLineEdit(panel);
    ePrice->setObjectName(QStringLiteral("ePrice"));
    ePrice->setReadOnly(true);
    ePrice->setAlignment(Qt::AlignRight);
    ePrice->setMinimumWidth(60);
    ePrice->setFixedHeight(20);
    auto* commands = new QHBoxLayout;
    commands->setSpacing(3);
    commands->addWidget(sbReCalc);
    commands->addWidget(sbCopy2Clip);
    commands->addSpacing(2);
    commands->addWidget(makeLabel(QStringLiteral("Всего по отчету:"), panel));
    commands->addWidget(ePrice, 1);
    grid->addLayout(commands, 0, 4, 2, 1, Qt::AlignVCenter);

    auto* filter = new QHBoxLayout;
    filter->setSpacing(4);
    lClearFilter = makeLink(QStringLiteral("Фильтр:"), QStringLiteral("Показать все | Удалить фильтр"), panel,
                            "lClearFilter");
    lClearFilter->setPressLook(true);
    connect(lClearFilter, &LinkLabel::clicked, this, &MainWindow::lClearFilterClick);
    lFilter = makeLabel(QStringLiteral("нет"), panel, "lFilter");
    QFont bold = lFilter->font();
    bold.setBold(true);
    lFilter->setFont(bold);
    lFilter->setMinimumWidth(20);
    filter->addWidget(lClearFilter);
    filter->addWidget(lFilter, 1);
    grid->addLayout(filter, 2, 4);

    // Right: the links and the time-of-day window.
    lWinRule = makeLink(QStringLiteral("Показать правила"), QStringLiteral("Показать окно правил"), panel,
                        "lWinRule");
    connect(lWinRule, &LinkLabel::clicked, this, &MainWindow::toggleRulesWindow);
    lPeriod = makeLink(QStringLiteral("Период"), QStringLiteral("Изменить период"), panel, "lPeriod");
    connect(lPeriod, &LinkLabel::clicked, this, &MainWindow::toggleWindowMode);
    // The links that are switches show their state by their shadow: upper left is "off" (rules
    // window hidden, inside mode).
    lWinRule->setShadowLowerRight(false);
    lPeriod->setShadowLowerRight(false);
    auto* links = new QHBoxLayout;
    links->addWidget(lWinRule);
    links->addStretch(1);
    links->addWidget(lPeriod);
    grid->addLayout(links, 0, 5, 1, 3);

    lS1 = makeLabel(QStringLiteral("с"), panel, "lS1");
    lE1 = makeLabel(QStringLiteral("до"), panel, "lE1");
    lS = makeLabel(QStringLiteral("00:00"), panel, "lS");
    lE = makeLabel(QStringLiteral("24:00"), panel, "lE");
    tbPerS = new WindowSlider(panel);
    tbPerE = new WindowSlider(panel);
    tbPerS->setObjectName(QStringLiteral("tbPerS"));
    tbPerE->setObjectName(QStringLiteral("tbPerE"));
    for (WindowSlider* s : {tbPerS, tbPerE}) {
        s->setRange(0, kSliderMax);
        s->setPageStep(kSliderPage);
        s->setSingleStep(1);
        s->setMinimumWidth(70);
        s->setFixedHeight(16);
    }
    tbPerE->setValue(kSliderMax);
    const int wordWidth = lE1->fontMetrics().horizontalAdvance(QStringLiteral("после")) + 2;
    const int timeWidth = lS->fontMetrics().horizontalAdvance(QStringLiteral("24:00")) + 2;
    for (QLabel* l : {lS1, lE1})
        l->setFixedWidth(wordWidth);
    for (QLabel* l : {lS, lE})
        l->setFixedWidth(timeWidth);
    grid->addWidget(lS1, 1, 5);
    grid->addWidget(lS, 1, 6);
    grid->addWidget(tbPerS, 1, 7);
    grid->addWidget(lE1, 2, 5);
    grid->addWidget(lE, 2, 6);
    grid->addWidget(tbPerE, 2, 7);
    connect(tbPerS, &QSlider::valueChanged, this, &MainWindow::beginSliderMoved);
    connect(tbPerE, &QSlider::valueChanged, this, &MainWindow::endSliderMoved);
    // A drag re-filters once, where it ends; meanwhile the labels follow the handle.
    for (WindowSlider* s : {tbPerS, tbPerE})
        s->setTracking(false);
    connect(tbPerS, &QSlider::sliderMoved, this,
            [this](int position) { lS->setText(fromUtf8(sliderTimeText(position))); });
    connect(tbPerE, &QSlider::sliderMoved, this,
            [this](int position) { lE->setText(fromUtf8(sliderTimeText(position))); });
    showWindowSliders();

    grid->setColumnStretch(4, 3);
    grid->setColumnStretch(7, 2);
    return panel;
}

void MainWindow::buildStatusBar() {
    static const int kWidths[] = {316, 60, 60, 74, 50};
    static const char* const kHints[] = {"", "Количество записей", "Время обработки",
                                         "Размер занимаемой памяти", ""};
    statusBar()->setSizeGripEnabled(true);
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setMinimumWidth(i == 0 ? 120 : kWidths[i]);
        if (i == 0) m_panels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setHint(m_panels[i], QString::fromUtf8(kHints[i]));
        if (i >= 1 && i <= 3) m_panels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        statusBar()->addWidget(m_panels[i], i == 0 ? 1 : 0);
    }
    m_panels[0]->setObjectName(QStringLiteral("statusText"));
    m_panels[1]->setObjectName(QStringLiteral("recordCount"));
    m_panels[2]->setObjectName(QStringLiteral("elapsed"));
    m_panels[3]->setObjectName(QStringLiteral("memory"));
    // A click strictly inside the memory panel asks the system again.
    m_panels[3]->installEventFilter(this);

    auto* bars = new QWidget(this);
    auto* v = new QVBoxLayout(bars);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    PB = new QProgressBar(bars);
    PB1 = new QProgressBar(bars);
    for (QProgressBar* p : {PB, PB1}) {
        p->setTextVisible(false);
        p->setFixedHeight(7);
        p->setMinimumWidth(100);
        p->setMaximum(0 + 1);
        p->setValue(0);
        v->addWidget(p);
    }
    PB->setObjectName(QStringLiteral("PB"));
    PB1->setObjectName(QStringLiteral("PB1"));
    statusBar()->addPermanentWidget(bars, 1);
    m_panels[1]->setText(QStringLiteral("нет"));
    m_panels[2]->setText(QStringLiteral("00:00,000"));
}

bool MainWindow::event(QEvent* event) {
    // The status bar's first panel belongs to the status text: a control's long hint would
    // otherwise cover all five panels while the pointer is over it.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_filterPanel && event->type() == QEvent::Resize) elideSourceText();
    if (watched == m_panels[3] && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int x = int(mouse->position().x());
        if (x > 0 && x < m_panels[3]->width() - 1) m_feedback->refreshMemoryReadout();
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- filter sets ---------------------------------------------------------------------------------

void MainWindow::filterSetClicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    const RowId row = m_filterModel->rowIdAt(index.row());
    if (busy()) {
        // The run reads the set it started with; the grid keeps showing that one.
        selectCurrentFilterRow();
        return;
    }
    if (row != m_ws.mFilter.currentRow()) m_ws.mFilter.moveToRow(row);
    showSourceText();
}

void MainWindow::selectCurrentFilterRow() {
    if (!dbgFilter || !m_ws.mFilter.hasCurrent()) return;
    const int row = m_filterModel->rowOf(m_ws.mFilter.currentRow());
    if (row >= 0) dbgFilter->selectRow(row);
    showSourceText();
}

void MainWindow::addSingleFileSet(const std::string& file) {
    // The name is the file's full path, which marks a set that is never written to the table file.
    const QFileInfo info(QString::fromStdString(file));
    RecordTable& f = m_ws.mFilter;
    f.insertRow();
    f.setField(FilterField::Name, Cell::text(info.absoluteFilePath().toStdString()));
    f.setField(FilterField::Mask, Cell::text(info.fileName().toStdString()));
    f.setField(FilterField::Path, Cell::text(info.absolutePath().toStdString()));
    f.setField(FilterField::ID, Cell::integer(0));
    f.setField(FilterField::Traf, Cell::integer(1));
    f.setField(FilterField::Curr, Cell::text("0"));
    f.postRow();
    f.moveLast();
    selectCurrentFilterRow();
}

void MainWindow::caseLogClick() {
    QString selected = QStringLiteral("Log-файлы (*.txt *.log)");
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Список файлов"), QString(),
                                     QStringLiteral("Все файлы (*)\nLog-файлы (*.txt *.log)"), &selected);
    if (file.isEmpty()) return;
    addSingleFileSet(file.toStdString());
}

void MainWindow::showSourceText() {
    if (!lSource) return;
    const LogSource source = m_ws.filterSets.currentLogSource();
    if (source.mask.empty()) {
        lSource->setText(m_ws.mFilter.storedRows() == 0
                             ? QStringLiteral("Нет наборов фильтров: выберите файл")
                             : QStringLiteral("Не указаны путь или маска!"));
        return;
    }
    m_sourceText = fromUtf8(nativePath(source.path + "\\" + source.mask));
    lSource->setToolTip(m_sourceText);
    elideSourceText();
    if (m_chartPanel)
        m_chartPanel->setCostUnit(byteUnitFromText(m_settings.OneMb), currentCurrency(m_ws.mFilter));
}

void MainWindow::elideSourceText() {
    // The panel's title gives way to the link beside it.
    static const QString kTitle = QStringLiteral("Набор протоколируемых фильтров Vardex");
    const int titleWidth = std::max(20, m_filterPanel->width() - CaseLog->sizeHint().width() - 12);
    m_filterTitle->setText(m_filterTitle->fontMetrics().elidedText(kTitle, Qt::ElideRight, titleWidth));
    m_filterTitle->setToolTip(m_filterTitle->text() == kTitle ? QString() : kTitle);
    const int width = std::max(40, m_filterPanel->width() - 8);
    lSource->setText(lSource->fontMetrics().elidedText(m_sourceText, Qt::ElideMiddle, width));
}

void MainWindow::setPeriod(DateTime first, DateTime last) {
    dtpBegin->setDate(toQDate(first));
    dtpEnd->setDate(toQDate(last));
}

Period MainWindow::period() const {
    return {fromQDate(dtpBegin->date()), fromQDate(dtpEnd->date())};
}

bool MainWindow::busy() const {
    return !m_feedback->stopRequested();
}

// --- exit ----------------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
    if (busy() || ftpBusy()) {
        // The run notices the stop at its next check; the window closes when it has ended.
        m_closePending = true;
        (busy() ? m_feedback : m_ftpFeedback)->requestStop();
        event->ignore();
        return;
    }
    // The table files are written once; a failed save keeps the window open so that nothing is lost.
    if (auto failure = m_store.saveOnExit(m_ws.mFilter, m_ws.mResolv, m_ws.mPrice)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка!"), QString::fromStdString(*failure));
        event->ignore();
        return;
    }
    if (m_settings.SavePoz) {
        m_settings.SaveTop = y();
        m_settings.SaveLeft = x();
        m_settings.SaveHeight = height();
        m_settings.SaveWidth = width();
        m_settings.SaveSrcHeight = dbgSRC->height();
        m_settings.SaveFilterHeight = m_filterPanel->height();
        m_rulesWindow->storePlace(m_settings);
        try {
            storeWindowGeometry(m_ini, m_settings);
        } catch (const std::exception&) {
            // The geometry is a convenience; the window still closes.
        }
    }
    m_rulesWindow->hide();
    event->accept();
}

} // namespace vdx
