// The window's view gestures over a seven-day analysis: title sorting, the address filter, the
// recalculation, the clear-filter link, chart clicks, the time-of-day sliders, the rules window,
// the clipboard report and the stop press.

#include "chart_panel.h"
#include "copy_dialog.h"
#include "link_label.h"
#include "main_window.h"
#include "named_child.h"
#include "rules_window.h"
#include "scratch_folder.h"

#include "config/app_paths.h"
#include "tables/datetime.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace vdx;

namespace {

class WindowViewTest : public ::testing::Test {
protected:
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
    void TearDown() override { m_window.reset(); }

    void write(const std::string& name, const std::vector<std::string>& lines) {
        m_folder.write(name, lines);
    }

    MainWindow& window() {
        if (!m_window) {
            m_window = std::make_unique<MainWindow>(m_folder.appPaths());
            m_window->setPeriod(encodeDate(2004, 3, 1), encodeDate(2004, 3, 7));
            m_window->show();
        }
        return *m_window;
    }
    void analyse() { QTest::mouseClick(child<QPushButton>("sbAnaliz"), Qt::LeftButton); }

    template <typename T> T* child(const char* name) { return test::namedChild<T>(window(), name); }
    std::string text(const char* label) { return child<QLabel>(label)->text().toStdString(); }
    int rows(const char* grid) { return child<QTableView>(grid)->model()->rowCount(); }
    std::string cell(const char* grid, int row, int column) {
        auto* g = child<QTableView>(grid);
        return g->model()->index(row, column).data().toString().toStdString();
    }
    void clickTitle(const char* grid, int column) {
        QHeaderView* header = child<QTableView>(grid)->horizontalHeader();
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
        return -1;
    }

    vdx::test::ScratchFolder m_folder{"vdx_view"};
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
    EXPECT_EQ(cell("dbgLog", 13, 1), "192.168.0.2");
    clickTitle("dbgLog", 9); // "Время": ascending
    EXPECT_EQ(cell("dbgLog", 0, 9), "08:30:00 01.03");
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
    EXPECT_EQ(window().workspace().mDst.asInt(0), int64_t(0x0A000002));
}

TEST_F(WindowViewTest, ChartClickInTheMiddleOfSevenDaysChoosesTheFourth) {
    analyse();
    QWidget* trend = child<QWidget>("Trend");
    QTest::mouseClick(trend, Qt::LeftButton, {}, QPoint(trend->width() / 2, trend->height() / 2));
    EXPECT_EQ(text("lFilter"), "04.03.04");
    EXPECT_EQ(rows("dbgLog"), 2);
    EXPECT_EQ(window().workspace().chart.divisions(), 144) << "the day shows in ten-minute steps";
    EXPECT_EQ(window().workspace().chart.dataColumns(), 145);

    // On the day's chart a left click sets the begin of the window, a right click its end.
    const QRect client = trend->contentsRect();
    const auto slotX = [&](int position) {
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
    begin->setValue(51);
    EXPECT_EQ(text("lS"), "08:30");
    EXPECT_EQ(text("lFilter"), "[Время]");
    EXPECT_EQ(rows("dbgLog"), 0) << "a record at exactly the begin is outside the window";
    begin->setValue(50);
    EXPECT_EQ(rows("dbgLog"), 14);

    end->setValue(60);
    begin->setValue(60);
    EXPECT_EQ(begin->value(), 59) << "the begin stays one step below the end";
    end->setValue(10);
    EXPECT_EQ(end->value(), 60);
    EXPECT_EQ(text("lE"), "10:00");

    EXPECT_FALSE(child<LinkLabel>("lPeriod")->shadowLowerRight());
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
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(text("lFilter"), "[правила]");
    EXPECT_EQ(rows("dbgLog"), 7);
    // The matched address cells take the rule's colour, whether or not the rules filter.
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(rows("dbgLog"), 14);
    auto* log = child<QTableView>("dbgLog");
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
    QApplication::clipboard()->clear();
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CopyDialog*>(top); dialog && dialog->isVisible())
                QTest::mouseClick(dialog->findChild<QPushButton*>("sbOk"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>("sbCopy2Clip"), Qt::LeftButton);
    const QString report = QApplication::clipboard()->text();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Period:\twith 00:00\tbefore 24:00\r\n\r\nIP Src")))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("Total:         \t        2100\t       21000\r\n")))
        << report.toStdString();
    EXPECT_EQ(text("statusText"), "Отчет скопирован в буфер обмена!");
}

TEST_F(WindowViewTest, CopyBeforeAnyAnalysisOnlySaysThereIsNothing) {
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CopyDialog*>(top); dialog && dialog->isVisible())
                QTest::mouseClick(dialog->findChild<QPushButton*>("sbOk"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>("sbCopy2Clip"), Qt::LeftButton);
    EXPECT_EQ(text("statusText"), "Нет данных для копирования!");
}

TEST_F(WindowViewTest, PeriodMenuAndPickersSetTheDays) {
    auto* begin = child<QDateEdit>("dtpBegin");
    auto* end = child<QDateEdit>("dtpEnd");
    QAction* yesterday = nullptr;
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
    emit begin->editingFinished();
    EXPECT_EQ(end->date(), today.addDays(3));
}

TEST_F(WindowViewTest, SecondPressStopsALongRun) {
    std::vector<std::string> lines = {"--- Time: 2004-03-02 08:30:00"};
    for (int i = 0; i < 300000; ++i)
        lines.push_back(" TCP 192.168.0." + std::to_string(i % 250) + " 1025 10.0.1." +
                        std::to_string(i % 200) + " 80 1000 100");
    write("pack20040302.txt", lines);
    auto* button = child<QPushButton>("sbAnaliz");
    bool pressedWhileBusy = false;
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
