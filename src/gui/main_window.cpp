#include "main_window.h"

#include "ingest/file_template.h"
#include "models/record_table_model.h"
#include "present/byte_count.h"
#include "present/field_text.h"
#include "tables/schemas.h"

#include "window_feedback.h"
#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace vdx {
namespace {

QDate toQDate(DateTime t) {
    return QDate(1899, 12, 30).addDays(qint64(wholeDays(t)));
}
DateTime fromQDate(const QDate& d) {
    return DateTime(QDate(1899, 12, 30).daysTo(d));
}

QTableView* makeGrid(QWidget* parent, QAbstractItemModel* model) {
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setHighlightSections(false);
    return grid;
}

QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

MainWindow::MainWindow(const AppPaths& paths, QWidget* parent)
    : QMainWindow(parent), m_paths(paths), m_store(paths.dataDir) {
    m_baseCaption =
        QStringLiteral("Vardex Анализатор трафика. Версия ") + QCoreApplication::applicationVersion();
    setWindowTitle(m_baseCaption);
    setMinimumSize(700, 350);
    resize(802, 600);
    installDisplayHooks(m_ws, m_display);
    loadStoredData();

    buildToolBar();
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(buildLeftColumn());
    split->addWidget(buildRightArea());
    split->setStretchFactor(1, 1);
    split->setSizes({289, 513});
    setCentralWidget(split);
    buildStatusBar();

    m_feedback = std::make_unique<WindowFeedback>(m_panels[0], m_panels[3], PB, PB1);
    m_feedback->refreshMemoryReadout();
    setPeriod(localToday(), localToday());
    applySettings();
    showTotals();
    showSourceText();
}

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
    m_display.sizeUnit = sizeUnitFromIndex(m_settings.FormatSum);
    m_ws.hostNames.setResolv(m_settings.Resolv == 1);
    m_ws.hostNames.setAddrFromHttp(m_settings.AddrFromHTTP);
    resize(m_settings.SaveWidth, m_settings.SaveHeight);
    if (m_settings.SaveTop != 0 || m_settings.SaveLeft != 0) move(m_settings.SaveLeft, m_settings.SaveTop);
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
    if (!m_startMessages.isEmpty()) {
        const QString text = m_startMessages.join(QLatin1Char('\n'));
        m_startMessages.clear();
        QMetaObject::invokeMethod(
            this, [this, text] { QMessageBox::critical(this, QStringLiteral("Ошибка!"), text); },
            Qt::QueuedConnection);
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolBar() {
    auto* bar = addToolBar(QStringLiteral("main"));
    bar->setMovable(false);
    bar->addWidget(new QLabel(QStringLiteral(" Период с "), bar));
    dtpBegin = new QDateEdit(bar);
    dtpEnd = new QDateEdit(bar);
    for (QDateEdit* d : {dtpBegin, dtpEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
    }
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    bar->addWidget(dtpBegin);
    bar->addWidget(new QLabel(QStringLiteral(" по "), bar));
    bar->addWidget(dtpEnd);

    sbAnaliz = new QPushButton(QStringLiteral("&Aнализ"), bar);
    sbAnaliz->setObjectName(QStringLiteral("sbAnaliz"));
    sbAnaliz->setToolTip(QStringLiteral("Выполнить анализ выбранных файлов"));
    sbClear = new QPushButton(QStringLiteral("Очистить"), bar);
    sbClear->setObjectName(QStringLiteral("sbClear"));
    sbClear->setToolTip(QStringLiteral("Удалить все данные"));
    sbExit = new QPushButton(QStringLiteral("Вы&xод"), bar);
    sbExit->setObjectName(QStringLiteral("sbExit"));
    sbExit->setToolTip(QStringLiteral("Выход из программы"));
    for (QPushButton* b : {sbAnaliz, sbClear, sbExit})
        bar->addWidget(b);

    connect(sbAnaliz, &QPushButton::clicked, this, &MainWindow::sbAnalizClick);
    connect(sbClear, &QPushButton::clicked, this, &MainWindow::sbClearClick);
    connect(sbExit, &QPushButton::clicked, this, &QWidget::close);
}

QWidget* MainWindow::buildLeftColumn() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Набор протоколируемых фильтров Vardex"), column), 1);
    auto* caseLog = new QPushButton(QStringLiteral("Выбор"), column);
    caseLog->setObjectName(QStringLiteral("CaseLog"));
    caseLog->setToolTip(QStringLiteral("Выбор Log-файла"));
    caseLog->setFlat(true);
    connect(caseLog, &QPushButton::clicked, this, &MainWindow::caseLogClick);
    head->addWidget(caseLog);
    layout->addLayout(head);
    m_filterModel = new RecordTableModel(m_ws.mFilter, {FilterField::Name}, this);
    dbgFilter = makeGrid(column, m_filterModel);
    dbgFilter->setObjectName(QStringLiteral("dbgFilter"));
    dbgFilter->horizontalHeader()->hide();
    dbgFilter->horizontalHeader()->setStretchLastSection(true);
    dbgFilter->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgFilter->setMinimumHeight(62);
    dbgFilter->setMaximumHeight(186);
    dbgFilter->setFixedHeight(std::clamp(m_settings.SaveFilterHeight, 62, 186));
    connect(dbgFilter, &QTableView::clicked, this, &MainWindow::filterSetClicked);
    connect(m_filterModel, &QAbstractItemModel::modelReset, this, &MainWindow::selectCurrentFilterRow);
    layout->addWidget(dbgFilter);
    lSource = new QLabel(column);
    lSource->setObjectName(QStringLiteral("lSource"));
    lSource->setWordWrap(true);
    layout->addWidget(lSource);
    layout->addWidget(new QLabel(QStringLiteral("Итоговый отчет"), column));

    const std::vector<int> summaryFields = {SumField::IP,   SumField::SRecv,    SumField::SSent,
                                            SumField::Summ, SumField::CountDay, SumField::Count};
    m_srcModel = new RecordTableModel(m_ws.mSrc, summaryFields, this);
    m_dstModel = new RecordTableModel(m_ws.mDst, summaryFields, this);
    auto* split = new QSplitter(Qt::Vertical, column);
    dbgSRC = makeGrid(split, m_srcModel);
    dbgSRC->setObjectName(QStringLiteral("dbgSRC"));
    dbgDST = makeGrid(split, m_dstModel);
    dbgDST->setObjectName(QStringLiteral("dbgDST"));
    for (QTableView* g : {dbgSRC, dbgDST}) {
        g->setSelectionMode(QAbstractItemView::ExtendedSelection);
        g->setColumnWidth(0, 95);
    }
    split->addWidget(dbgSRC);
    split->addWidget(dbgDST);
    layout->addWidget(split, 1);
    return column;
}

QWidget* MainWindow::buildRightArea() {
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(2, 2, 2, 2);
    m_logModel =
        new RecordTableModel(m_ws.mLog,
                             {LogField::Proto, LogField::Src_IP, LogField::Src_MAC, LogField::Src_port,
                              LogField::Dst_IP, LogField::Dst_MAC, LogField::Dst_port, LogField::Recv,
                              LogField::Send, LogField::Time, LogField::TOS},
                             this);
    dbgLog = makeGrid(area, m_logModel);
    dbgLog->setObjectName(QStringLiteral("dbgLog"));
    for (int hidden : {2, 5, 10})
        dbgLog->setColumnHidden(hidden, true);
    layout->addWidget(dbgLog, 1);

    auto* totals = new QGridLayout;
    lRecv = new QLabel(area);
    lSend = new QLabel(area);
    lIPSrc = new QLabel(area);
    lIPDst = new QLabel(area);
    lRecv->setObjectName(QStringLiteral("lRecv"));
    lSend->setObjectName(QStringLiteral("lSend"));
    lIPSrc->setObjectName(QStringLiteral("lIPSrc"));
    lIPDst->setObjectName(QStringLiteral("lIPDst"));
    for (QLabel* l : {lRecv, lSend})
        l->setMinimumWidth(120);
    for (QLabel* l : {lIPSrc, lIPDst})
        l->setMinimumWidth(50);
    totals->addWidget(new QLabel(QStringLiteral("Всего принято -"), area), 0, 0);
    totals->addWidget(lRecv, 0, 1);
    totals->addWidget(new QLabel(QStringLiteral("IP ист."), area), 0, 2);
    totals->addWidget(lIPSrc, 0, 3);
    totals->addWidget(new QLabel(QStringLiteral("Всего послано -"), area), 1, 0);
    totals->addWidget(lSend, 1, 1);
    totals->addWidget(new QLabel(QStringLiteral("IP наз."), area), 1, 2);
    totals->addWidget(lIPDst, 1, 3);
    totals->setColumnStretch(4, 1);
    layout->addLayout(totals);
    return area;
}

void MainWindow::buildStatusBar() {
    static const int kWidths[] = {316, 60, 60, 74, 50};
    static const char* const kHints[] = {"", "Количество записей", "Время обработки",
                                         "Размер занимаемой памяти", ""};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setMinimumWidth(kWidths[i]);
        m_panels[i]->setToolTip(QString::fromUtf8(kHints[i]));
        if (i >= 1 && i <= 3) m_panels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        statusBar()->addWidget(m_panels[i], i == 0 ? 1 : 0);
    }
    m_panels[0]->setObjectName(QStringLiteral("statusText"));
    m_panels[1]->setObjectName(QStringLiteral("recordCount"));
    m_panels[2]->setObjectName(QStringLiteral("elapsed"));
    auto* bars = new QWidget(this);
    auto* v = new QVBoxLayout(bars);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    PB = new QProgressBar(bars);
    PB1 = new QProgressBar(bars);
    for (QProgressBar* p : {PB, PB1}) {
        p->setTextVisible(false);
        p->setFixedHeight(7);
        p->setMinimumWidth(120);
        v->addWidget(p);
    }
    PB->setObjectName(QStringLiteral("PB"));
    PB1->setObjectName(QStringLiteral("PB1"));
    statusBar()->addPermanentWidget(bars);
    m_panels[1]->setText(QStringLiteral("нет"));
    m_panels[2]->setText(QStringLiteral("00:00,000"));
}

void MainWindow::filterSetClicked(const QModelIndex& index) {
    if (!index.isValid() || busy()) return;
    m_ws.mFilter.moveToRow(m_filterModel->rowIdAt(index.row()));
    showSourceText();
}

void MainWindow::selectCurrentFilterRow() {
    if (!dbgFilter || !m_ws.mFilter.hasCurrent()) return;
    for (int r = 0; r < m_filterModel->rowCount(); ++r)
        if (m_filterModel->rowIdAt(r) == m_ws.mFilter.currentRow()) {
            dbgFilter->selectRow(r);
            break;
        }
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

void MainWindow::setPeriod(DateTime first, DateTime last) {
    dtpBegin->setDate(toQDate(first));
    dtpEnd->setDate(toQDate(last));
}

bool MainWindow::busy() const {
    return !m_feedback->stopRequested();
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
    QString text = fromUtf8(nativePath(source.path + "\\" + source.mask));
    if (!source.hostMask.empty())
        text += QStringLiteral("\nHTTP: ") + fromUtf8(nativePath(source.hostPath + "\\" + source.hostMask));
    lSource->setText(text);
}

void MainWindow::showTotals() {
    const SummaryTotals& t = m_ws.totals;
    if (t.built) {
        lRecv->setText(fromUtf8(formatByteCount(t.received, m_display.sizeUnit)).trimmed());
        lSend->setText(fromUtf8(formatByteCount(t.sent, m_display.sizeUnit)).trimmed());
    } else {
        lRecv->setText(QStringLiteral("0 b"));
        lSend->setText(QStringLiteral("0 b"));
    }
    lIPSrc->setText(t.built ? QString::number(t.sourceCount) : QStringLiteral("нет"));
    lIPDst->setText(t.built ? QString::number(t.destinationCount) : QStringLiteral("нет"));
}

void MainWindow::sbAnalizClick() {
    if (busy()) {
        sbAnaliz->setText(QStringLiteral("&Aнализ"));
        m_feedback->requestStop();
        return;
    }
    const DateTime first = fromQDate(dtpBegin->date());
    const DateTime last = fromQDate(dtpEnd->date());
    if (periodTooLong(first, last)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка!"), QString::fromUtf8(kPeriodTooLong));
        return;
    }
    sbAnaliz->setText(QStringLiteral("Стоп!"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(m_baseCaption);
    const GridLayout layout = gridLayoutFor(first, last, m_settings.PozCountDay);
    m_display.logTimePattern = layout.timePattern;

    RunSettings run;
    run.cpuUsage = m_settings.CPUsage;
    run.resolv = m_settings.Resolv == 1;
    const AnalysisResult result =
        runAnalysis(m_ws, m_ws.filterSets.currentLogSource(), first, last, run, *m_feedback);

    QApplication::restoreOverrideCursor();
    sbAnaliz->setText(QStringLiteral("&Aнализ"));
    dbgLog->setColumnWidth(0, layout.protoWidth);
    dbgLog->setColumnWidth(1, layout.srcWidth);
    dbgLog->setColumnWidth(4, layout.dstWidth);
    dbgLog->setColumnWidth(9, layout.timeWidth);
    dbgLog->setColumnHidden(2, !m_ws.state.macSeen);
    dbgLog->setColumnHidden(5, !m_ws.state.macSeen);
    dbgLog->setColumnHidden(10, !m_ws.state.tosSeen);
    if (!result.failure) setWindowTitle(m_baseCaption + fromUtf8(result.captionSuffix));
    m_panels[1]->setText(fromUtf8(result.recordCountText));
    m_panels[2]->setText(fromUtf8(result.elapsedText));
    showTotals();
    for (QTableView* g : {dbgSRC, dbgDST})
        g->resizeColumnsToContents();

    if (!result.errorReport.empty())
        QMessageBox::warning(this, QString::fromUtf8(kErrorReportCaption), fromUtf8(result.errorReport));
    if (result.failure) QMessageBox::critical(this, QStringLiteral("Ошибка!"), fromUtf8(*result.failure));
    if (m_closePending) close();
}

void MainWindow::sbClearClick() {
    if (busy()) return;
    clearResults(m_ws, m_settings.CPUsage, *m_feedback);
    setWindowTitle(m_baseCaption);
    m_panels[1]->setText(QStringLiteral("нет"));
    m_panels[2]->setText(QStringLiteral("00:00,000"));
    showTotals();
}

void MainWindow::caseLogClick() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Список файлов"), QString(),
                                     QStringLiteral("Все файлы (*)\nLog-файлы (*.txt *.log)"), nullptr);
    if (file.isEmpty()) return;
    addSingleFileSet(file.toStdString());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (busy()) {
        // The run notices the stop at its next check; the window closes when it has ended.
        m_closePending = true;
        m_feedback->requestStop();
        event->ignore();
        return;
    }
    // The table files are written once; a failed save keeps the window open so that nothing is lost.
    if (auto failure = m_store.saveOnExit(m_ws)) {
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
        m_settings.SaveFilterHeight = dbgFilter->height();
        try {
            storeWindowGeometry(m_ini, m_settings);
        } catch (const std::exception&) {
            // The geometry is a convenience; the window still closes.
        }
    }
    event->accept();
}

} // namespace vdx
