#include "../engine/test_present_fixture.h"
#include "trend_chart.h"

#include "report/chart_series.h"

#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vdx::test {
namespace {

// --- layout arithmetic ---------------------------------------------------------------------------

struct AxisCase {
    const char* what;
    int divisions, width, labelWidth;
    bool dateLabels;
    int step;
};

TEST(TrendAxis, LabelStep) {
    const AxisCase cases[] = {
        // k = 500 div 32 = 15; 144 / 15 + 0.49999999 = 10.09999999 -> 10, raised to 12 (two hours)
        {"ten-minute day", 144, 500, 30, false, 12},
        // 31 / 15 + 0.49999999 = 2.56666665 -> 3
        {"month of days", 31, 500, 30, true, 3},
        // 7 / 15 + 0.49999999 = 0.96666665 -> 1
        {"week, room to spare", 7, 500, 30, true, 1},
        // 144 / 100 + 0.49999999 -> 2, raised to one hour
        {"wide time axis", 144, 3200, 30, false, 6},
        // 366 / 6 + 0.49999999 = 61.49999999 -> 61: the constant keeps a half from rounding up
        {"year on a narrow chart", 366, 192, 30, true, 61},
        // no label fits: counted as room for one
        {"narrower than a label", 144, 20, 30, false, 144},
    };
    for (const AxisCase& c : cases)
        EXPECT_EQ(axisLabelStep(c.divisions, c.width, c.labelWidth, c.dateLabels), c.step) << c.what;
}

TEST(TrendAxis, TicksAndLabelsOfTheWorkedExamples) {
    const TimeAxis times{false, axisLabelStep(144, 500, 30, false)};
    std::vector<int> timeTicks, timeLabels;
    for (int i = 0; i < 144; ++i) {
        if (times.tickAt(i)) timeTicks.push_back(i);
        if (times.labelAt(i)) timeLabels.push_back(i);
    }
    const std::vector<int> everyTwoHours = {0, 12, 24, 36, 48, 60, 72, 84, 96, 108, 120, 132};
    EXPECT_EQ(timeTicks, everyTwoHours) << "a time axis ticks at its labels only";
    EXPECT_EQ(timeLabels, everyTwoHours);

    const TimeAxis days{true, axisLabelStep(31, 500, 30, true)};
    int dayTicks = 0;
    std::vector<int> dayLabels;
    for (int i = 0; i < 31; ++i) {
        dayTicks += days.tickAt(i);
        if (days.labelAt(i)) dayLabels.push_back(i);
    }
    EXPECT_EQ(dayTicks, 31) << "a date axis ticks at every slot";
    EXPECT_EQ(dayLabels, (std::vector<int>{0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
}

TEST(TrendAxis, DateOrTimeLabelsBySecondPointStart) {
    EXPECT_TRUE(dateAxisFor(0)) << "no second point";
    EXPECT_TRUE(dateAxisFor(encodeDate(2004, 3, 2)));
    EXPECT_FALSE(dateAxisFor(1.0 / 144));
    EXPECT_FALSE(dateAxisFor(1.0)) << "only a start after day 1 is a date";
}

TEST(TrendGeometry, SlotEdgesRoundHalvesToEven) {
    // w = 2.5: every other edge is a half.
    const ChartGeometry g{10, 100, 13, 4};
    EXPECT_EQ(g.halfSlot(), 1); // 2.5 -> 2, div 2
    EXPECT_EQ(g.slotLeft(1), 2);
    EXPECT_EQ(g.slotLeft(3), 8);  // 7.5 -> 8
    EXPECT_EQ(g.slotRight(1), 4); // 2 + 2.5 = 4.5 -> 4
    EXPECT_EQ(g.slotRight(2), 8); // 5 + 2.5 = 7.5 -> 8
    EXPECT_EQ(g.lineX(1), 4);     // 2.5 + 1 = 3.5 -> 4
    EXPECT_EQ(g.lineX(0), 1);
}

TEST(TrendGeometry, HeightsCutTowardZeroAndStickToTheTop) {
    const ChartGeometry g{500, 100, 13, 144}; // P = 87
    EXPECT_EQ(g.plotHeight(), 87);
    EXPECT_EQ(g.lineY(0, 0, 100), 87);
    EXPECT_EQ(g.lineY(50, 0, 100), 44); // 87 - 4350 div 100
    EXPECT_EQ(g.lineY(100, 0, 100), 0);
    EXPECT_EQ(g.lineY(250, 0, 100), 0) << "a value above the maximum sticks to the top";
    EXPECT_EQ(g.lineY(15, 10, 10), 44) << "heights count from the minimum";

    EXPECT_EQ(g.barHeight(50, 0, 100, false), 43);
    EXPECT_EQ(g.barHeight(100, 0, 100, true), 74) << "value labels keep the top F pixels";
    EXPECT_EQ(g.barHeight(300, 0, 100, false), 261) << "a bar beyond the maximum outgrows the plot";
}

TEST(TrendGeometry, ValueLabelSitsOnTheBarAndIsPinnedAtTheTop) {
    const ChartGeometry g{500, 100, 13, 144};
    EXPECT_EQ(g.valueLabelY(10), 64);
    EXPECT_EQ(g.valueLabelY(0), 74);
    EXPECT_EQ(g.valueLabelY(74), 0);
    EXPECT_EQ(g.valueLabelY(75), 0);
    EXPECT_EQ(g.valueLabelY(261), 0);
}

// --- pixels --------------------------------------------------------------------------------------

const QColor kBackground(Qt::white);
const QColor kInk(Qt::black);
const QColor kReceived(Qt::red);
const QColor kSent(Qt::blue);

class TrendPixels : public RussianRegionalTest {
protected:
    // A chart whose drawing area is width × height (inside a one-pixel border).
    TrendChart& chart(int width, int height) {
        m_chart = std::make_unique<TrendChart>(m_series);
        QPalette palette = m_chart->palette();
        palette.setColor(QPalette::Window, kBackground);
        palette.setColor(QPalette::WindowText, kInk);
        m_chart->setPalette(palette);
        m_chart->setColors(kReceived, kSent);
        m_chart->setChartFont(m_chart->font().family(), 12);
        m_chart->resize(width + 2, height + 2);
        EXPECT_EQ(m_chart->clientWidth(), width);
        m_image = m_chart->renderImage();
        return *m_chart;
    }
    void render() { m_image = m_chart->renderImage(); }
    QColor at(int x, int y) const { return m_image.pixelColor(x, y); }
    int plot() const { return m_chart->chartGeometry().plotHeight(); }
    int fontHeight() const { return m_chart->chartGeometry().fontHeight; }
    // Pixels of a colour within a rectangle.
    int count(const QRect& area, const QColor& colour) const {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += at(x, y) == colour;
        return n;
    }

    ChartSeries m_series;
    std::unique_ptr<TrendChart> m_chart;
    QImage m_image;
};

TEST_F(TrendPixels, TwinBarsDrawTheTallerBehind) {
    m_series.setDivisions(3);
    m_series.setStyle(ChartStyle::Bar);
    m_series.addPoint(10, 30, 0, 0);
    m_series.addPoint(30, 10, 0, 0);
    m_series.addPoint(20, 20, 0, 0);
    chart(300, 100);
    const int p = plot();
    const int lowBar = p * 10 / 30;

    EXPECT_EQ(at(50, p - 1), kReceived) << "received 10 in front of sent 30";
    EXPECT_EQ(at(50, p - lowBar - 2), kSent);
    EXPECT_EQ(at(150, p - 1), kSent) << "sent 10 in front of received 30";
    EXPECT_EQ(at(150, p - lowBar - 2), kReceived);
    EXPECT_EQ(at(250, p - 1), kReceived) << "equal heights: received over sent";
    EXPECT_EQ(count(QRect(200, 0, 100, p), kSent), 0);

    m_chart->setTwin(false);
    render();
    EXPECT_EQ(count(QRect(0, 0, 300, p), kSent), 0) << "without the twin option only received is drawn";
    EXPECT_EQ(at(50, p - 1), kReceived);
}

TEST_F(TrendPixels, ValueLabelOfABarBeyondTheTopIsPinnedToIt) {
    m_series.setDivisions(2);
    m_series.setStyle(ChartStyle::Bar);
    m_series.addPoint(0, 0, 0, 0);
    m_series.addPoint(30, 0, 0, 0);
    m_series.setMaxValue(15); // as the scale slider does: the bar is twice the plot
    auto& trend = chart(300, 100);
    trend.setShowValues(true);
    render();

    const int f = fontHeight();
    const int centre = 150 + trend.chartGeometry().halfSlot();
    const QRect labelBand(centre - 3, 0, 7, f);
    EXPECT_GT(count(labelBand, kBackground), 0) << "the label's background covers the bar at the top";
    EXPECT_EQ(count(QRect(centre - 3, f + 1, 7, plot() - f - 1), kReceived), 7 * (plot() - f - 1))
        << "under the label the bar fills the plot";

    trend.setShowValues(false);
    render();
    EXPECT_EQ(count(labelBand, kReceived), labelBand.width() * labelBand.height())
        << "no label, bar to the top";
}

TEST_F(TrendPixels, EmptyChartShowsFlatLinesAndNoScale) {
    m_series.reset();
    ASSERT_EQ(m_series.style(), ChartStyle::Line);
    auto& trend = chart(300, 100);
    const int p = plot();
    const ChartGeometry g = trend.chartGeometry();

    EXPECT_EQ(count(QRect(0, 0, 300, p - 1), kBackground), 300 * (p - 1)) << "nothing above the baseline";
    int sent = 0;
    for (int x = g.lineX(0); x <= g.lineX(g.divisions - 1); ++x) {
        const QColor c = at(x, p);
        EXPECT_TRUE(c == kSent || c == kInk) << "x " << x; // the sent line over the received one; ticks
        sent += c == kSent;
    }
    EXPECT_GT(sent, 150);

    // A maximum other than 1 brings the read-out in the top left corner.
    m_series.setMaxValue(12345);
    render();
    EXPECT_GT(count(QRect(0, 0, 100, fontHeight()), kInk), 0);
}

TEST_F(TrendPixels, LinesOfAFullPlotRunAlongTheTop) {
    m_series.setDivisions(4);
    for (int i = 0; i < 4; ++i)
        m_series.addPoint(100, 0, 0, 0);
    m_series.setMaxValue(50); // lowered below the values
    auto& trend = chart(200, 80);
    const ChartGeometry g = trend.chartGeometry();
    // The read-out covers the top left; the rest of the top row is the received line.
    for (int x = g.lineX(2); x <= g.lineX(3); ++x)
        EXPECT_EQ(at(x, 0), kReceived) << "x " << x;
}

TEST_F(TrendPixels, PointerReadOutFollowsTheSlotWhenHintsAreOn) {
    ChartRequest request;
    request.firstDay = encodeDate(2004, 3, 1);
    request.lastDay = encodeDate(2004, 3, 4);
    ChartSeriesBuilder builder(m_series, request);
    builder.finish();
    auto& trend = chart(400, 80); // 100 pixels a day
    trend.show();

    QTest::mouseMove(&trend, QPoint(1 + 250, 20));
    EXPECT_TRUE(trend.toolTip().isEmpty()) << "hints off";

    trend.setHintsEnabled(true);
    QTest::mouseMove(&trend, QPoint(1 + 210, 20));
    EXPECT_EQ(trend.toolTip().toStdString(), "03.Mar.2004");
    QTest::mouseMove(&trend, QPoint(1 + 0, 20));
    EXPECT_EQ(trend.toolTip().toStdString(), "01.Mar.2004");

    trend.setHintsEnabled(false);
    EXPECT_TRUE(trend.toolTip().isEmpty());
}

} // namespace
} // namespace vdx::test
