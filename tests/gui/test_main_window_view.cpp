// The window's view gestures over a seven-day analysis: title sorting, the address filter, the
// recalculation, the clear-filter link, chart clicks, the time-of-day sliders, the rules window,
// the clipboard report and the stop press.

#include "chart_panel.h"
#include "copy_dialog.h"
#include "data_grid.h"
#include "link_label.h"
#include "main_window.h"
#include "named_child.h"
#include "rules_window.h"
#include "scratch_folder.h"
#include "status_bar.h"

#include "config/app_paths.h"
#include "platform/feedback.h"
#include "tables/datetime.h"
#include "tables/schemas.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;
using namespace vdx;

namespace {

class WindowViewTest : public ::testing::Test {
protected:
    // Every day gives two records, one to each destination, so the seven days make 14 traffic rows
    // and two rows in each summary. The set's local path is the scratch folder itself, where the
    // day files are written.
    void SetUp() override {
        // A stored filter set over pack%Y%m%d.txt (headers "Название", "Mask", "Локальный путь",
        // "ID" in Windows-1251).
        write("data/filters.cs",
              {"\"\xcd\xe0\xe7\xe2\xe0\xed\xe8\xe5\",\"Mask\",\"\xcb\xee\xea\xe0\xeb\xfc\xed\xfb\xe9 "
               "\xef\xf3\xf2\xfc\",\"ID\",",
               "\"logs\",\"pack%%Y%%m%%d.txt\",\"" + m_dir.string() + "\",\"7\","});
        // 1 to 7 March 2004: every day 192.168.0.2 talks to 10.0.0.1 and 192.168.0.3 to 10.0.0.2.
        for (int day = 1; day <= 7; ++day)
            write("pack2004030" + std::to_string(day) + ".txt",
                  {"--- Time: 2004-03-0" + std::to_string(day) + " 08:30:00",
                   " TCP 192.168.0.2 1025 10.0.0.1 80 1000 100",
                   " TCP 192.168.0.3 1026 10.0.0.2 443 2000 200", ""});
    }
    // The window is destroyed first, while the scratch folder it reads still exists.
    void TearDown() override { m_window.reset(); }

    void write(const std::string& name, const std::vector<std::string>& lines) {
        m_folder.write(name, lines);
    }

    // Built on first use, so a test can write its own vdxAnalyzer.ini before the window reads it,
    // as the rules test does. setPeriod then covers all seven days.
    MainWindow& window() {
        if (!m_window) {
            m_window = std::make_unique<MainWindow>(m_folder.appPaths());
            m_window->setPeriod(encodeDate(2004, 3, 1), encodeDate(2004, 3, 7));
            m_window->show();
        }
        return *m_window;
    }
    void analyse() { QTest::mouseClick(child<QPushButton>("sbAnaliz"), Qt::LeftButton); }
    /// The copy button, and "OK" in the dialog it asks with.
    void copyWithTheDialogsChoices() {
        // The timer is queued before the click, and the copy dialog's modal loop runs it, which
        // presses OK. With no dialog visible, as before any analysis, it does nothing.
        QTimer::singleShot(0, [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<CopyDialog*>(top); dialog && dialog->isVisible())
                    QTest::mouseClick(dialog->findChild<QPushButton*>("sbOk"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QToolButton>("sbCopy2Clip"), Qt::LeftButton);
    }

    template <typename T> T* child(const char* name) { return test::namedChild<T>(window(), name); }
    std::string text(const char* label) { return child<QLabel>(label)->text().toStdString(); }
    int rows(const char* grid) { return child<QTableView>(grid)->model()->rowCount(); }
    std::string cell(const char* grid, int row, int column) {
        auto* g = child<QTableView>(grid);
        return g->model()->index(row, column).data().toString().toStdString();
    }
    void clickTitle(const char* grid, int column) {
        QHeaderView* header = child<QTableView>(grid)->horizontalHeader();
        // Five pixels in from the section's left edge puts the press inside the column's title,
        // clear of the border between sections where a press would start a resize.
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    void doubleClickRow(const char* grid, int row) {
        auto* g = child<QTableView>(grid);
        const QPoint at = g->visualRect(g->model()->index(row, 0)).center();
        // A double-click arrives after the press and release of its first click.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    }
    int rowOf(const char* grid, const std::string& address) {
        for (int r = 0; r < rows(grid); ++r)
            if (cell(grid, r, 0) == address) return r;
        // -1 when no row shows the address; the callers assert on the result before using it.
        return -1;
    }

    vdx::test::ScratchFolder m_folder{"vdx_view"};
    // Bound after m_folder is built, because members are initialised in declaration order.
    const fs::path& m_dir = m_folder.path();
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(WindowViewTest, TitleClicksSortLargestFirstThenReverseWithOneMarker) {
    analyse();
    ASSERT_EQ(rows("dbgDST"), 2);
    clickTitle("dbgDST", 1); // "Принято": an integer column sorts largest first
    EXPECT_EQ(cell("dbgDST", 0, 0), "10.0.0.2");
    EXPECT_TRUE(child<QTableView>("dbgDST")->horizontalHeader()->isSortIndicatorShown());
    // The marker points down for largest first (Qt draws its ascending indicator as the down arrow).
    EXPECT_EQ(child<QTableView>("dbgDST")->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    clickTitle("dbgDST", 1);
    EXPECT_EQ(cell("dbgDST", 0, 0), "10.0.0.1");
    EXPECT_EQ(child<QTableView>("dbgDST")->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    clickTitle("dbgLog", 1); // "IP источника": addresses are integers too; the marker moves there
    EXPECT_EQ(cell("dbgLog", 0, 1), "192.168.0.3");
    // Row 13 is the last of the 14 records.
    EXPECT_EQ(cell("dbgLog", 13, 1), "192.168.0.2");
    clickTitle("dbgLog", 9); // "Время": ascending
    EXPECT_EQ(cell("dbgLog", 0, 9), "08:30:00 01.03");
    // Sorting one grid hides the marker on the other, so only one marker shows in the window.
    EXPECT_FALSE(child<QTableView>("dbgDST")->horizontalHeader()->isSortIndicatorShown());
    EXPECT_TRUE(child<QTableView>("dbgLog")->horizontalHeader()->isSortIndicatorShown());
}

TEST_F(WindowViewTest, AddressDoubleClickNarrowsUntilRecalculatedAndTheLinkClearsIt) {
    analyse();
    const int row = rowOf("dbgDST", "10.0.0.1");
    ASSERT_GE(row, 0);
    doubleClickRow("dbgDST", row);
    EXPECT_EQ(text("lFilter"), "IP наз.=10.0.0.1");
    EXPECT_EQ(rows("dbgLog"), 7);
    EXPECT_EQ(rows("dbgSRC"), 2) << "summaries follow only after a recalculation";

    QTest::mouseClick(child<QToolButton>("sbReCalc"), Qt::LeftButton);
    EXPECT_EQ(rows("dbgSRC"), 1);
    EXPECT_EQ(cell("dbgSRC", 0, 0), "192.168.0.2");
    EXPECT_EQ(text("recordCount"), "7");
    EXPECT_EQ(text("statusText"), "Пересчет данных выполнен!");

    // A double-click on the traffic grid drops the address again.
    doubleClickRow("dbgLog", 0);
    EXPECT_EQ(text("lFilter"), "нет");
    EXPECT_EQ(rows("dbgLog"), 14);

    doubleClickRow("dbgSRC", 0);
    EXPECT_EQ(text("lFilter"), "IP ист.=192.168.0.2");
    // The link clears the address and the time window alike, back to 00:00 to 24:00, and every
    // grid returns to all 14 records.
    QTest::mouseClick(child<QWidget>("lClearFilter"), Qt::LeftButton);
    EXPECT_EQ(text("lFilter"), "нет");
    EXPECT_EQ(rows("dbgLog"), 14);
    EXPECT_EQ(rows("dbgDST"), 2);
    EXPECT_EQ(text("recordCount"), "14");
    EXPECT_EQ(text("lS"), "00:00");
    EXPECT_EQ(text("lE"), "24:00");
}

TEST_F(WindowViewTest, AddressCellClickFindsTheSummaryRow) {
    analyse();
    auto* log = child<QTableView>("dbgLog");
    int logRow = -1;
    for (int r = 0; r < rows("dbgLog"); ++r)
        if (cell("dbgLog", r, 4) == "10.0.0.2") logRow = r;
    ASSERT_GE(logRow, 0);
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {},
                      log->visualRect(log->model()->index(logRow, 4)).center());
    auto* dst = child<QTableView>("dbgDST");
    ASSERT_TRUE(dst->currentIndex().isValid());
    EXPECT_EQ(cell("dbgDST", dst->currentIndex().row(), 0), "10.0.0.2");
    // The click moves the workspace's mDst to the same record, not only the grid's cursor.
    EXPECT_EQ(window().workspace().mDst.asInt(0), int64_t(0x0A000002));
}

TEST_F(WindowViewTest, ChartClickInTheMiddleOfSevenDaysChoosesTheFourth) {
    analyse();
    QWidget* trend = child<QWidget>("Trend");
    // The middle of seven day columns falls in the fourth, 4 March. That narrows the traffic to
    // its two records and redraws the chart as that single day.
    QTest::mouseClick(trend, Qt::LeftButton, {}, QPoint(trend->width() / 2, trend->height() / 2));
    EXPECT_EQ(text("lFilter"), "04.03.04");
    EXPECT_EQ(rows("dbgLog"), 2);
    EXPECT_EQ(window().workspace().chart.divisions(), 144) << "the day shows in ten-minute steps";
    EXPECT_EQ(window().workspace().chart.dataColumns(), 145);

    // On the day's chart a left click sets the begin of the window, a right click its end.
    const QRect client = trend->contentsRect();
    const auto slotX = [&](int position) {
        // The centre of a slot among 144 ten-minute slots. Slot 36 starts at 36 x 10 = 360
        // minutes, 06:00, and slot 108 at 1080 minutes, 18:00, which is what lS and lE then show.
        return client.left() + int((position + 0.5) * client.width() / 144);
    };
    QTest::mouseClick(trend, Qt::LeftButton, {}, QPoint(slotX(36), 5));
    QTest::mouseClick(trend, Qt::RightButton, {}, QPoint(slotX(108), 5));
    EXPECT_EQ(text("lS"), "06:00");
    EXPECT_EQ(text("lE"), "18:00");
    EXPECT_EQ(text("lFilter"), "04.03.04 && [Время]");
}

TEST_F(WindowViewTest, SlidersSetTheWindowAndNeverCross) {
    analyse();
    auto* begin = child<QSlider>("tbPerS");
    auto* end = child<QSlider>("tbPerE");
    // Slider steps are ten minutes, so 51 x 10 = 510 minutes is 08:30. Every record at 08:30 then
    // falls on the begin and is left out, while 50 (08:20) lets all 14 back in.
    begin->setValue(51);
    EXPECT_EQ(text("lS"), "08:30");
    EXPECT_EQ(text("lFilter"), "[Время]");
    EXPECT_EQ(rows("dbgLog"), 0) << "a record at exactly the begin is outside the window";
    begin->setValue(50);
    EXPECT_EQ(rows("dbgLog"), 14);

    end->setValue(60);
    // With the end at 60 (10:00), a begin of 60 is pulled back to 59 (09:50).
    begin->setValue(60);
    EXPECT_EQ(begin->value(), 59) << "the begin stays one step below the end";
    // An end below the begin is refused, and the end keeps 60.
    end->setValue(10);
    EXPECT_EQ(end->value(), 60);
    EXPECT_EQ(text("lE"), "10:00");

    EXPECT_FALSE(child<LinkLabel>("lPeriod")->shadowLowerRight());
    // Clicking lPeriod switches to outside mode, which keeps the records outside 09:50 to 10:00. A
    // second click goes back to inside and restores the captions.
    QTest::mouseClick(child<QWidget>("lPeriod"), Qt::LeftButton);
    EXPECT_TRUE(child<LinkLabel>("lPeriod")->shadowLowerRight()) << "outside mode";
    EXPECT_EQ(text("lS1"), "до");
    EXPECT_EQ(text("lE1"), "после");
    EXPECT_EQ(rows("dbgLog"), 14) << "outside 09:50 .. 10:00, 08:30 shows";
    QTest::mouseClick(child<QWidget>("lPeriod"), Qt::LeftButton);
    EXPECT_EQ(text("lS1"), "с");
    EXPECT_EQ(text("lE1"), "до");
}

TEST_F(WindowViewTest, RulesWindowUseBoxHidesMatchedRecords) {
    write("vdxAnalyzer.ini", {"[Main]", "AbsRulez=0", "ShowRulez=0", "[IPDst 10.0.0.1 hide]",
                              "Value=10.0.0.1", "Type=2", "Color=$0000FF", "Checked=1", "Show=0"});
    analyse();
    EXPECT_EQ(rows("dbgLog"), 14);
    RulesWindow* rules = window().rulesWindow();
    EXPECT_FALSE(rules->isVisible()) << "ShowRulez=0";
    QTest::mouseClick(child<QWidget>("lWinRule"), Qt::LeftButton);
    EXPECT_TRUE(rules->isVisible());
    EXPECT_TRUE(child<LinkLabel>("lWinRule")->shadowLowerRight());
    auto* use = rules->findChild<QCheckBox*>("cbUse");
    ASSERT_TRUE(use->isEnabled());
    // Ticking the box turns the rules into a filter, hiding the 7 records to 10.0.0.1.
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(text("lFilter"), "[правила]");
    EXPECT_EQ(rows("dbgLog"), 7);
    // The matched address cells take the rule's colour, whether or not the rules filter.
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(rows("dbgLog"), 14);
    auto* log = child<QTableView>("dbgLog");
    // Column 4 holds the addresses the rule is checked against. Only the cells it matches carry a
    // foreground colour, and the others have none.
    for (int r = 0; r < rows("dbgLog"); ++r) {
        const QVariant colour = log->model()->index(r, 4).data(Qt::ForegroundRole);
        if (cell("dbgLog", r, 4) == "10.0.0.1")
            EXPECT_EQ(colour.value<QColor>(), QColor(255, 0, 0));
        else
            EXPECT_FALSE(colour.isValid());
    }
    // A new analysis starts with the rules switched off.
    QTest::mouseClick(use, Qt::LeftButton);
    analyse();
    EXPECT_FALSE(use->isChecked());
    EXPECT_EQ(rows("dbgLog"), 14);
}

TEST_F(WindowViewTest, CopyPutsTheReportOnTheClipboard) {
    analyse();
    // Clearing first makes sure that the text read afterwards came from this copy.
    QApplication::clipboard()->clear();
    copyWithTheDialogsChoices();
    const QString report = QApplication::clipboard()->text();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Period:\twith 00:00\tbefore 24:00\r\n\r\nIP Src")))
        << report.toStdString();
    // The totals are 7 x (100 + 200) = 2100 and 7 x (1000 + 2000) = 21000, each padded to a fixed
    // width.
    EXPECT_TRUE(report.endsWith(QStringLiteral("Total:         \t        2100\t       21000\r\n")))
        << report.toStdString();
    EXPECT_EQ(text("statusText"), "Отчет скопирован в буфер обмена!");
}

TEST_F(WindowViewTest, CopyBeforeAnyAnalysisOnlySaysThereIsNothing) {
    copyWithTheDialogsChoices();
    // With nothing analysed, the copy only reports so in the status text, and the queued timer
    // finds no dialog to press.
    EXPECT_EQ(text("statusText"), "Нет данных для копирования!");
}

TEST_F(WindowViewTest, PeriodMenuAndPickersSetTheDays) {
    auto* begin = child<QDateEdit>("dtpBegin");
    auto* end = child<QDateEdit>("dtpEnd");
    QAction* yesterday = nullptr;
    // The menu's actions are told apart by their data string, not by their text.
    for (QAction* a : child<QToolButton>("sbPeriod")->menu()->actions())
        if (a->data().toString() == QStringLiteral("yesterday")) yesterday = a;
    ASSERT_NE(yesterday, nullptr);
    yesterday->trigger();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(begin->date(), today.addDays(-1));
    EXPECT_EQ(end->date(), today.addDays(-1));
    EXPECT_TRUE(yesterday->isChecked());

    // A first day picked after the last day moves the last day with it.
    begin->setDate(today.addDays(3));
    // setDate alone does not emit editingFinished, which is the signal the window reacts to here,
    // so the test emits it itself.
    emit begin->editingFinished();
    EXPECT_EQ(end->date(), today.addDays(3));
}

TEST_F(WindowViewTest, SecondPressStopsALongRun) {
    std::vector<std::string> lines = {"--- Time: 2004-03-02 08:30:00"};
    // 300000 records on 2 March make the run long enough that the queued press lands while it is
    // still reading.
    for (int i = 0; i < 300000; ++i)
        lines.push_back(" TCP 192.168.0." + std::to_string(i % 250) + " 1025 10.0.1." +
                        std::to_string(i % 200) + " 80 1000 100");
    write("pack20040302.txt", lines);
    auto* button = child<QPushButton>("sbAnaliz");
    bool pressedWhileBusy = false;
    // The zero timer fires from the run's own event handling. It checks that the button shows the
    // stop caption before pressing it.
    QTimer::singleShot(0, [&] {
        pressedWhileBusy = window().busy() && button->text() == QStringLiteral("Стоп!");
        QTest::mouseClick(button, Qt::LeftButton);
    });
    analyse();
    EXPECT_TRUE(pressedWhileBusy);
    EXPECT_EQ(text("statusText"), "Анализ прерван!");
    EXPECT_FALSE(window().busy());
    EXPECT_EQ(button->text(), QStringLiteral("&Aнализ"));
}

} // namespace

// --- the window as the grids, totals and commands show it -------------------------------------------

namespace {

class WindowLookTest : public WindowViewTest {
protected:
    DataGrid* grid(const char* name) { return child<DataGrid>(name); }
    // Every shown column of a grid is at least as wide as its title and every text it shows.
    void expectColumnsFit(const char* name, const std::string& when) {
        // Hidden columns are skipped; titleWidth and cellWidth are the grid's own measures of what
        // a title or a text needs.
        DataGrid* g = grid(name);
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            if (g->isColumnHidden(c)) continue;
            const QString title = g->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(g->columnWidth(c), g->titleWidth(c)) << when << ": title " << title.toStdString();
            for (int r = 0; r < g->model()->rowCount(); ++r) {
                const QString text = g->model()->index(r, c).data().toString();
                EXPECT_GE(g->columnWidth(c), g->cellWidth(text))
                    << when << ": " << title.toStdString() << " \"" << text.toStdString() << "\"";
            }
        }
    }
    // Runs a check once while the run reads the logs (after its clearing step), letting the
    // window handle its events at every chance.
    void whileReading(std::function<void()> check) {
        child<StatusBar>("statusBar")->feedback().setPumpThrottle(1, std::chrono::milliseconds(0));
        // Parented to the window, so it is deleted with it. It stops itself on the first match, so
        // the check runs once.
        auto* poll = new QTimer(&window());
        QObject::connect(poll, &QTimer::timeout, [this, poll, check = std::move(check)] {
            // Waits for the reading status, which comes after the run's clearing step, so the
            // check sees the read-outs already cleared.
            if (text("statusText") != "Анализ трафика...") return;
            poll->stop();
            EXPECT_TRUE(window().busy());
            check();
        });
        poll->start(0);
    }
};

TEST_F(WindowLookTest, ColumnsFitTheirWidestTextInBothPeriodModes) {
    // Long records, a port of "client", a MAC address and a big byte count.
    write("pack20040303.txt",
          {"--- Time: 2004-03-03 23:59:58",
           " ICMP 192.168.100.200 (0A1B2C3D4E5F) client 255.255.255.254 443 123456789012 100",
           " TCP 192.168.0.3 1026 10.0.0.2 443 2000 200", ""});
    // One day and seven days format the time column differently, so the widths are checked in both
    // modes.
    for (auto [first, last] : {std::pair{3, 3}, {1, 7}}) {
        window().setPeriod(encodeDate(2004, 3, first), encodeDate(2004, 3, last));
        analyse();
        const std::string when = first == last ? "one day" : "seven days";
        EXPECT_FALSE(grid("dbgLog")->isColumnHidden(grid("dbgLog")->columnOf(LogField::Src_MAC))) << when;
        // One day shows only the time, 8 characters such as 08:30:00, while seven days add the
        // date, 14 characters such as 08:30:00 01.03.
        EXPECT_EQ(cell("dbgLog", 0, grid("dbgLog")->columnOf(LogField::Time)).size(),
                  first == last ? 8u : 14u)
            << "time and date whole";
        expectColumnsFit("dbgLog", when);
        expectColumnsFit("dbgSRC", when);
        expectColumnsFit("dbgDST", when);
    }
}

TEST_F(WindowLookTest, SummaryTitlesStayWholeAfterARunWithoutData) {
    // 1 April 2004 has no log file, so the run ends without data.
    window().setPeriod(encodeDate(2004, 4, 1), encodeDate(2004, 4, 1));
    analyse();
    EXPECT_EQ(text("statusText"), "Нет данных!");
    EXPECT_TRUE(window().windowTitle().endsWith(QStringLiteral(" - [за 01 Apr 04]")))
        << "the caption names the period also without data";
    for (const char* name : {"dbgSRC", "dbgDST"}) {
        DataGrid* g = grid(name);
        for (int c = 0; c < g->model()->columnCount(); ++c)
            EXPECT_GE(g->columnWidth(c), g->titleWidth(c))
                << name << " " << g->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    }
}

TEST_F(WindowLookTest, ARunClearsTheLastResultsAtItsStartAndDisablesWhatDoesNothingMeanwhile) {
    analyse();
    // The first run's received total, 7 x (100 + 200) = 2100, shown with a no-break space between
    // the thousands.
    ASSERT_EQ(text("lRecv"), "2\u00A0100");
    std::map<std::string, std::string> seen;
    std::map<std::string, bool> enabled;
    // Stays -1 if the check never ran, which the comparison with 0 then catches.
    int summaryRowsShown = -1;
    whileReading([&] {
        for (const char* name :
             {"lRecv", "lSend", "lIPSrc", "lIPDst", "recordCount", "elapsed", "ePrice", "lSum"})
            seen[name] =
                name == std::string("ePrice") ? child<QLineEdit>(name)->text().toStdString() : text(name);
        for (const char* name :
             {"sbClear", "sbOpt", "sbFTP", "sbReCalc", "sbCopy2Clip", "lClearFilter", "CaseLog", "sbAnaliz"})
            enabled[name] = child<QWidget>(name)->isEnabled();
        // Only rows with a non-empty first cell are counted, so blank rows the grid keeps still
        // count as cleared.
        summaryRowsShown = 0;
        for (int r = 0; r < rows("dbgSRC"); ++r)
            if (!cell("dbgSRC", r, 0).empty()) ++summaryRowsShown;
    });
    analyse();
    const std::map<std::string, std::string> cleared = {
        {"lRecv", "0 b"},       {"lSend", "0 b"},         {"lIPSrc", "нет"}, {"lIPDst", "нет"},
        {"recordCount", "нет"}, {"elapsed", "00:00,000"}, {"ePrice", ""},    {"lSum", "0"}};
    EXPECT_EQ(seen, cleared);
    EXPECT_EQ(summaryRowsShown, 0) << "the summary rows of the last run are gone";
    const std::map<std::string, bool> busyState = {
        {"sbClear", false},     {"sbOpt", false},        {"sbFTP", false},   {"sbReCalc", false},
        {"sbCopy2Clip", false}, {"lClearFilter", false}, {"CaseLog", false}, {"sbAnaliz", true}};
    EXPECT_EQ(enabled, busyState);
    // The second run over the same files brings back the same total.
    EXPECT_EQ(text("lRecv"), "2\u00A0100");
    for (const char* name :
         {"sbClear", "sbOpt", "sbFTP", "sbReCalc", "sbCopy2Clip", "lClearFilter", "CaseLog"})
        EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name << " after the run";
}

TEST_F(WindowLookTest, TheFilterSetListShowsItsCurrentSetAtStartAndWhileARunReadsIt) {
    DataGrid* sets = grid("dbgFilter");
    ASSERT_TRUE(sets->currentIndex().isValid()) << "the first set, which is the one analysed";
    EXPECT_EQ(sets->currentIndex().row(), 0);
    EXPECT_TRUE(sets->selectionModel()->isRowSelected(0));
    EXPECT_GE(sets->height(), 3 * sets->verticalHeader()->defaultSectionSize()) << "room for three sets";
    QString nameWhileRunning;
    // Reads the first set's name during the run, to show the list is not emptied while the run
    // reads it.
    whileReading([&] { nameWhileRunning = sets->model()->index(0, 0).data().toString(); });
    analyse();
    EXPECT_EQ(nameWhileRunning, QStringLiteral("logs"))
        << "a table that the run does not rebuild shows as it is";
}

TEST_F(WindowLookTest, BadLinesAreShownWhileTheRunIsStillBusy) {
    // The blank "  " line between two good lines is what the error box reports.
    write("pack20040302.txt",
          {"--- Time: 2004-03-02 08:30:00", "  ", " TCP 192.168.0.2 1025 10.0.0.1 80 1000 100", ""});
    QString caption, button;
    QTimer poll;
    // The box opens while the run is still busy. The poll records its caption and the analysis
    // button's caption at that moment, then closes the box so the run can finish.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            caption = box->windowTitle();
            button = child<QPushButton>("sbAnaliz")->text();
            box->done(0);
        }
    });
    poll.start(0);
    analyse();
    EXPECT_EQ(caption, QStringLiteral("Обнаруженные ошибки в Log-файлах!"));
    EXPECT_EQ(button, QStringLiteral("Стоп!")) << "before the run's ending";
    EXPECT_EQ(child<QPushButton>("sbAnaliz")->text(), QStringLiteral("&Aнализ"));
}

TEST_F(WindowLookTest, DoubleClicksWorkOffTheRowsToo) {
    analyse();
    DataGrid* dst = grid("dbgDST");
    const int row = rowOf("dbgDST", "10.0.0.2");
    ASSERT_GE(row, 0);
    dst->selectionModel()->setCurrentIndex(dst->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    // Below the last row of the destinations: the current row is taken.
    const QPoint below(10, dst->viewport()->height() - 3);
    ASSERT_FALSE(dst->indexAt(below).isValid());
    QTest::mouseDClick(dst->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(text("lFilter"), "IP наз.=10.0.0.2");

    // The slider hides every record: the traffic grid is empty and its double-click still drops
    // the address.
    child<QSlider>("tbPerS")->setValue(140);
    ASSERT_EQ(rows("dbgLog"), 0);
    QTest::mouseDClick(grid("dbgLog")->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // The address part is dropped while the time window stays.
    EXPECT_EQ(text("lFilter"), "[Время]");
}

TEST_F(WindowLookTest, AnAddressClickMovesTheCurrentRowAndKeepsASelectionOfSeveral) {
    analyse();
    DataGrid* dst = grid("dbgDST");
    dst->selectAll();
    ASSERT_EQ(dst->selectionModel()->selectedRows().size(), 2);
    DataGrid* log = grid("dbgLog");
    const int column = log->columnOf(LogField::Dst_IP);
    int logRow = -1;
    for (int r = 0; r < rows("dbgLog"); ++r)
        if (cell("dbgLog", r, column) == "10.0.0.1") logRow = r;
    ASSERT_GE(logRow, 0);
    // Clicking a destination cell in the traffic grid moves dbgDST's current row to that address
    // without replacing the two-row selection.
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {},
                      log->visualRect(log->model()->index(logRow, column)).center());
    EXPECT_EQ(cell("dbgDST", dst->currentIndex().row(), 0), "10.0.0.1");
    EXPECT_EQ(dst->selectionModel()->selectedRows().size(), 2) << "the report's selection stays";
}

TEST_F(WindowLookTest, AfterACopyTheReadOutsStillShowTheGridsCurrentRow) {
    analyse();
    DataGrid* dst = grid("dbgDST");
    const int row = 1; // a row other than the first, which the report walks from
    const std::string sum = cell("dbgDST", row, dst->columnOf(SumField::Summ));
    QTest::mouseClick(dst->viewport(), Qt::LeftButton, {},
                      dst->visualRect(dst->model()->index(row, 0)).center());
    // The grid cell is padded, so it is trimmed before it is compared with lSum.
    ASSERT_EQ(text("lSum"), QString::fromStdString(sum).trimmed().toStdString());
    copyWithTheDialogsChoices();
    EXPECT_EQ(text("statusText"), "Отчет скопирован в буфер обмена!");
    // The report walks the rows from the first, yet the current row, and the read-outs that follow
    // it, end where they were.
    EXPECT_EQ(dst->currentIndex().row(), row);
    EXPECT_EQ(text("lSum"), QString::fromStdString(sum).trimmed().toStdString());
}

TEST_F(WindowLookTest, TheBottomPanelsControlsStayInPlaceWhenTheTotalsChange) {
    QWidget* recalc = child<QWidget>("sbReCalc");
    QWidget* slider = child<QWidget>("tbPerS");
    // Lets the layout settle so that the positions read are the ones shown.
    QApplication::processEvents();
    const QPoint recalcAt = recalc->pos(), sliderAt = slider->pos();
    write("pack20040302.txt",
          {"--- Time: 2004-03-02 08:30:00", " TCP 192.168.0.2 1025 10.0.0.1 80 98765432109 12345678901", ""});
    analyse();
    // The long total: day 2's 12345678901 plus 6 x (100 + 200) = 1800 from the other days gives 12
    // 345 680 701.
    ASSERT_EQ(text("lRecv").size(), std::string("12\u00A0345\u00A0680\u00A0701").size());
    QApplication::processEvents();
    // Neither control moves, even though the totals' text grew by several digits.
    EXPECT_EQ(recalc->pos(), recalcAt);
    EXPECT_EQ(slider->pos(), sliderAt);
}

} // namespace
