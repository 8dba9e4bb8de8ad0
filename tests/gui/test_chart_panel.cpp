/*
 * Checks the chart panel and its data table over one shared ChartSeries under the Russian regional
 * conventions of the fixture. The helper build fills the series the way the analysis does: reset,
 * a builder over a first and last day, records in time order, then finish. The views never see the
 * builder; they read the series only when told to: the table on refresh, the whole panel on
 * afterBuild. The table tests compare cell texts, column counts and alignment. The panel tests
 * show a real panel and drive its buttons, slider and chart through object names, watching signals
 * with QSignalSpy.
 */
#include "../engine/test_present_fixture.h"
#include "chart_panel.h"
#include "data_table_view.h"
#include "named_child.h"
#include "trend_chart.h"

#include "report/chart_series.h"

#include <QAbstractButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vdx::test {
namespace {

// A time in March 2004, as date plus time of day; march(15, 23, 55) is 23:55 on 15 March, which
// falls in the last ten-minute column of a one-day chart.
DateTime march(int dayOfMonth, int h = 0, int m = 0) {
    return encodeDate(2004, 3, dayOfMonth) + encodeTime(h, m, 0);
}

// One record as the builder takes it: when, and the bytes received and sent.
struct Rec {
    DateTime time;
    int64_t received, sent;
};

// A build as the analysis makes it: a reset chart summed over records in time order.
void build(ChartSeries& chart, DateTime first, DateTime last, const std::vector<Rec>& records) {
    // The reset comes first so a build never adds to the sums of the one before; the one-day test
    // relies on this when it switches a seven-day series to 145 columns.
    chart.reset();
    // The request's first and last day choose the columns: 1 to 7 March gives one per day, a
    // single day gives ten-minute slots.
    ChartRequest request;
    request.firstDay = first;
    request.lastDay = last;
    ChartSeriesBuilder builder(chart, request);
    for (const Rec& r : records)
        builder.add(r.time, r.received, r.sent);
    // The tests read columns, texts and scaleMaximum only after finish has closed the build.
    builder.finish();
}

// --- data table ------------------------------------------------------------------------------------

class DataTableTexts : public RussianRegionalTest {
protected:
    // All cells of row r, title column included, so one comparison covers a whole row.
    std::vector<std::string> row(const DataTableView& view, int r) const {
        std::vector<std::string> out;
        for (int c = 0; c < view.tableColumns(); ++c)
            out.push_back(view.cellText(c, r).toStdString());
        return out;
    }
    // The views are built over this series and keep reading it, so a later build into it shows
    // after the next refresh.
    ChartSeries m_series;
};

// Before any build the table has its title column and one empty value column; the model has the
// four rows the titles loop walks.
TEST_F(DataTableTexts, BeforeTheFirstBuildTitlesAndOneColumn) {
    DataTableView view(m_series);
    EXPECT_EQ(view.objectName(), "dgTable");
    ASSERT_EQ(view.tableColumns(), 2);
    EXPECT_EQ(view.model()->rowCount(), 4);
    std::vector<std::string> titles;
    for (int r = 0; r < kDataTableRows; ++r)
        titles.push_back(view.cellText(0, r).toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Время -->", "Принято", "Послано", "Стоимость"}));
    // Row 0 is skipped because it is the time row; every value row of the one value column must be
    // empty.
    for (int r = 1; r < kDataTableRows; ++r)
        EXPECT_EQ(view.cellText(1, r), QString()) << "row " << r;
    // The model's display data and cellText give the same text, so a grid drawn from the model
    // shows what these tests check.
    EXPECT_EQ(view.model()->index(1, 0).data().toString().toStdString(), "Принято");
}

TEST_F(DataTableTexts, SevenDaysGiveEightColumnsInKilobytes) {
    DataTableView view(m_series);
    build(m_series, march(1), march(7), {{march(2, 12), 1234 * 1024, 0}, {march(6, 12), 0, 1536}});
    view.setCostUnit(1048576, "р.");
    view.refresh();

    ASSERT_EQ(view.tableColumns(), 8);
    EXPECT_EQ(row(view, 0), (std::vector<std::string>{"Время -->", "01.03.04", "02.03.04", "03.03.04",
                                                      "04.03.04", "05.03.04", "06.03.04", "07.03.04"}));
    EXPECT_EQ(view.cellText(2, 1).toStdString(), nbsp("       1_234k"));
    EXPECT_EQ(view.cellText(6, 2).toStdString(), "           2k");
    EXPECT_EQ(view.cellText(1, 1), QString()) << "a day without traffic is empty";
    // Only the horizontal bits are compared, so a vertical alignment flag cannot make the check
    // fail.
    const auto align = [&](int c, int r) {
        return view.model()->index(r, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(align(0, 1), Qt::AlignLeft);
    EXPECT_EQ(align(1, 0), Qt::AlignHCenter);
    EXPECT_EQ(align(2, 1), Qt::AlignRight);
}

// 145 columns are the title column plus 24 * 6 ten-minute slots. Column 1 starts at 00:00, so
// column 73 is 72 slots, 720 minutes, later: 12:00. The record at 23:55 lands in column 144 and,
// unlike the weekly build, reads in bytes with no k.
TEST_F(DataTableTexts, OneDayGives145TenMinuteColumnsAndBackAfterAReset) {
    DataTableView view(m_series);
    build(m_series, march(1), march(7), {});
    view.refresh();
    build(m_series, march(15), march(15), {{march(15, 23, 55), 1536, 0}});
    view.refresh();

    ASSERT_EQ(view.tableColumns(), 145);
    const std::vector<std::string> starts = row(view, 0);
    EXPECT_EQ(starts[1], "00:00:00");
    EXPECT_EQ(starts[2], "00:10:00");
    EXPECT_EQ(starts[73], "12:00:00");
    EXPECT_EQ(starts[144], "23:50:00");
    EXPECT_EQ(view.cellText(144, 1).toStdString(), nbsp("       1_536")) << "bytes, no unit";

    // A reset keeps the columns and empties the values; the cells read the series when drawn.
    m_series.reset();
    // refresh after a reset keeps the old column count; only the value cells go empty.
    view.refresh();
    EXPECT_EQ(view.tableColumns(), 145);
    EXPECT_EQ(view.cellText(144, 1), QString());
}

// At 500 pixels wide the 145 columns overflow, so scrolling to the right end moves the values
// while the overlaid title view keeps column 0 at the left edge. Column 144 exists only after the
// one-day build, so its being hidden shows the overlay hides columns again when the column set
// changes.
TEST_F(DataTableTexts, TitleColumnStaysWhileTheValuesScroll) {
    DataTableView view(m_series);
    build(m_series, march(15), march(15), {});
    view.refresh();
    view.resize(500, 100);
    view.show();
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());

    auto* titles = view.findChild<QTableView*>("dgTableTitles");
    ASSERT_NE(titles, nullptr);
    EXPECT_TRUE(titles->isVisible());
    EXPECT_EQ(titles->columnViewportPosition(0), 0);
    EXPECT_TRUE(titles->isColumnHidden(1)) << "only the titles";
    EXPECT_TRUE(titles->isColumnHidden(144)) << "hidden again after the columns changed";
    EXPECT_LT(view.columnViewportPosition(0), 0) << "the values have scrolled";
}

// --- panel -----------------------------------------------------------------------------------------

class ChartPanelTest : public RussianRegionalTest {
protected:
    // The panel is shown at a fixed size because isVisible of a child is true only under a shown
    // window.
    void SetUp() override {
        RussianRegionalTest::SetUp();
        m_panel = std::make_unique<ChartPanel>(m_series);
        m_panel->resize(600, 118);
        m_panel->show();
    }
    // Looks a child up by its object name; a missing one records a failure and gives null.
    template <typename T> T* child(const char* name) { return test::namedChild<T>(*m_panel, name); }
    // A real mouse click, so the button goes through the same checked and clicked path as a
    // user's.
    void click(const char* name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }

    ChartSeries m_series;
    std::unique_ptr<ChartPanel> m_panel;
};

// The state a fresh panel starts in: traffic, graph and line style down, values off, chart and
// scale slider visible, table hidden.
TEST_F(ChartPanelTest, StartsOnTrafficAndChartWithLines) {
    EXPECT_TRUE(child<QAbstractButton>("sbTraffic")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>("sbHttp")->isChecked());
    EXPECT_TRUE(child<QAbstractButton>("sbGraph")->isChecked());
    EXPECT_TRUE(child<QAbstractButton>("rbLine")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>("cbValues")->isChecked());
    EXPECT_TRUE(child<TrendChart>("Trend")->isVisible());
    EXPECT_TRUE(child<QSlider>("tbAScale")->isVisible());
    EXPECT_FALSE(child<DataTableView>("dgTable")->isVisible());
    EXPECT_EQ(child<QAbstractButton>("sbTraffic")->text().toStdString(), "Трафик");
    EXPECT_EQ(child<QAbstractButton>("sbData")->text().toStdString(), "Данные");
    EXPECT_EQ(child<QAbstractButton>("cbValues")->text().toStdString(), "Значен.");
}

// Data and graph act as one exclusive pair: pressing either unchecks the other and swaps the chart
// with the table.
TEST_F(ChartPanelTest, DataAndGraphSwapTheChartAndTheTable) {
    click("sbData");
    EXPECT_FALSE(child<TrendChart>("Trend")->isVisible());
    EXPECT_FALSE(child<QSlider>("tbAScale")->isVisible());
    EXPECT_TRUE(child<DataTableView>("dgTable")->isVisible());
    EXPECT_FALSE(child<QAbstractButton>("sbGraph")->isChecked());
    EXPECT_TRUE(m_panel->showsData());

    click("sbGraph");
    EXPECT_TRUE(child<TrendChart>("Trend")->isVisible());
    EXPECT_TRUE(child<QSlider>("tbAScale")->isVisible());
    EXPECT_FALSE(child<DataTableView>("dgTable")->isVisible());
    EXPECT_FALSE(child<QAbstractButton>("sbData")->isChecked());
}

// httpViewChosen fires only on a change: the second click on an already pressed sbHttp adds
// nothing, so two emissions, true then false.
TEST_F(ChartPanelTest, TrafficAndHttpChooseTheGrid) {
    QSignalSpy chosen(m_panel.get(), &ChartPanel::httpViewChosen);
    click("sbHttp");
    click("sbHttp"); // already down: stays down, nothing new
    click("sbTraffic");
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0][0].toBool(), true);
    EXPECT_EQ(chosen[1][0].toBool(), false);
    EXPECT_TRUE(child<QAbstractButton>("sbTraffic")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>("sbHttp")->isChecked());
}

// One record of 10000 bytes makes scaleMaximum 10000. The slider runs 0 to 100 with a page of 10;
// at 50 the shown maximum is 5000, at 0 it is the full 10000.
TEST_F(ChartPanelTest, ScaleSliderWorksFromTheBuildMaximum) {
    build(m_series, march(15), march(15), {{march(15, 1), 10000, 0}});
    m_panel->afterBuild();
    ASSERT_EQ(m_series.scaleMaximum(), 10000);
    auto* slider = child<QSlider>("tbAScale");
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->pageStep(), 10);

    slider->setValue(50);
    EXPECT_EQ(m_series.maxValue(), 5000);
    slider->setValue(0);
    EXPECT_EQ(m_series.maxValue(), 10000);

    // The next build puts the slider back without a scale of its own.
    slider->setValue(30);
    // A new build with a 400-byte record: afterBuild puts the slider back to 0, so the maximum is
    // the new build's 400, not 30 percent of it.
    build(m_series, march(15), march(15), {{march(15, 1), 400, 0}});
    m_panel->afterBuild();
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(m_series.maxValue(), 400);
}

// After the reset and afterBuild the slider must not give the empty series a maximum of its own.
TEST_F(ChartPanelTest, ScaleSliderLeavesAClearedChartEmpty) {
    build(m_series, march(15), march(15), {{march(15, 1), 10000, 0}});
    m_panel->afterBuild();
    m_series.reset();
    m_panel->afterBuild();

    child<QSlider>("tbAScale")->setValue(50);
    EXPECT_TRUE(m_series.isEmpty()) << "no scale read-out on a chart without data";
}

// A seven-day build selects bars and a one-day build lines; the buttons follow on afterBuild, and
// clicking them sets the series style. The table gets its 145 columns from afterBuild alone, with
// no refresh of its own.
TEST_F(ChartPanelTest, StyleButtonsFollowTheBuildAndSetTheStyle) {
    build(m_series, march(1), march(7), {{march(2, 12), 4096, 0}});
    m_panel->afterBuild();
    EXPECT_TRUE(child<QAbstractButton>("rbBar")->isChecked()) << "a day chart is drawn in bars";
    EXPECT_EQ(m_series.style(), ChartStyle::Bar);

    click("rbLine");
    EXPECT_EQ(m_series.style(), ChartStyle::Line);
    click("rbBar");
    EXPECT_EQ(m_series.style(), ChartStyle::Bar);

    build(m_series, march(15), march(15), {});
    m_panel->afterBuild();
    EXPECT_TRUE(child<QAbstractButton>("rbLine")->isChecked()) << "a one-day chart is drawn in lines";
    EXPECT_EQ(child<DataTableView>("dgTable")->tableColumns(), 145) << "the table follows the build";
}

TEST_F(ChartPanelTest, ValuesBoxAndSettingsReachTheChart) {
    auto* trend = m_panel->trend();
    click("cbValues");
    EXPECT_TRUE(trend->showValues());
    m_panel->setShowValues(false);
    EXPECT_FALSE(trend->showValues());
    EXPECT_FALSE(child<QAbstractButton>("cbValues")->isChecked());

    // The colours are given as 0xBBGGRR: 0x800080 is red 0x80, blue 0x80; 0x800000 is blue 0x80
    // only; 0x0000FF is red and 0x00FF00 green.
    m_panel->applyColours(0x800080, 0x800000);
    EXPECT_EQ(trend->color(), QColor(0x80, 0x00, 0x80));
    EXPECT_EQ(trend->colorBase(), QColor(0x00, 0x00, 0x80));
    m_panel->applyColours(0x0000FF, 0x00FF00);
    EXPECT_EQ(trend->color(), QColor(Qt::red)) << "red is the lowest byte";
    EXPECT_EQ(trend->colorBase(), QColor(Qt::green));
}

// The click lands 42 pixels inside the chart's frame; the signal gives the button, that x measured
// from the contents edge, and the client width.
TEST_F(ChartPanelTest, PressOnTheChartReportsButtonXAndWidth) {
    QSignalSpy pressed(m_panel.get(), &ChartPanel::chartPressed);
    TrendChart* trend = m_panel->trend();
    const int border = trend->contentsRect().left();
    QTest::mouseClick(trend, Qt::RightButton, {}, QPoint(border + 42, 10));

    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed[0][0].value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(pressed[0][1].toInt(), 42);
    EXPECT_EQ(pressed[0][2].toInt(), trend->clientWidth());
    EXPECT_GT(trend->clientWidth(), 400) << "the chart takes the panel's width but the slider";
}

} // namespace
} // namespace vdx::test
