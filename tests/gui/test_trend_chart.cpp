/*
 * Tests the trend chart in two layers: first the layout arithmetic as free functions fed
 * hand-worked numbers, then the pixels a TrendChart renders from a ChartSeries. The arithmetic
 * tests call axisLabelStep, TimeAxis, ChartGeometry, axisLabelPlaces and valueLabelPlaces
 * directly, so each expected value can be traced by hand. The TrendPixels fixture gives
 * background, ink, received and sent four distinct colours, so each pixel in the rendered image
 * can be matched to one role and counted. A pixel test must call chart() before plot() or
 * fontHeight(), and render() after any setter, because the image is only captured at those two
 * points.
 */
#include "../engine/log_fixture.h"
#include "../engine/test_present_fixture.h"
#include "chart_file.h"
#include "chart_painter.h"
#include "chart_panel.h"
#include "trend_chart.h"

#include "config/settings.h"
#include "report/chart_series.h"

#include <QFontMetrics>
#include <QGuiApplication>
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
    // Printed with a failing expectation to name the row of the table.
    const char* what;
    // Number of slots on the axis, drawing width in pixels and the width one label needs.
    int divisions, width, labelWidth;
    bool dateLabels;
    // Expected distance, in slots, between two labels.
    int step;
};

// Each row's comment traces the raw division and, for time axes, how it is raised to a whole
// number of hours.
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
    // Without the streamed name a failure would not say which of the six rows broke.
    for (const AxisCase& c : cases)
        EXPECT_EQ(axisLabelStep(c.divisions, c.width, c.labelWidth, c.dateLabels), c.step) << c.what;
}

// The steps here are those of the "ten-minute day" (12) and "month of days" (3) rows above, so
// these expectations follow from that table.
TEST(TrendAxis, TicksAndLabelsOfTheWorkedExamples) {
    const TimeAxis times{false, axisLabelStep(144, 500, 30, false)};
    std::vector<int> timeTicks, timeLabels;
    // All 144 slots are visited, so a stray tick or label anywhere on the day would show up in the
    // vectors.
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
        // tickAt's bool adds as 0 or 1, so a date axis that ticks at every slot counts to 31.
        dayTicks += days.tickAt(i);
        if (days.labelAt(i)) dayLabels.push_back(i);
    }
    EXPECT_EQ(dayTicks, 31) << "a date axis ticks at every slot";
    // Every third slot from 0; 30 is the last because 33 lies past the 31 slots.
    EXPECT_EQ(dayLabels, (std::vector<int>{0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
}

TEST(TrendAxis, DateOrTimeLabelsBySecondPointStart) {
    EXPECT_TRUE(dateAxisFor(0)) << "no second point";
    EXPECT_TRUE(dateAxisFor(encodeDate(2004, 3, 2)));
    EXPECT_FALSE(dateAxisFor(1.0 / 144));
    EXPECT_FALSE(dateAxisFor(1.0)) << "only a start after day 1 is a date";
}

// Four slots over 10 pixels make each slot 2.5 wide, so edges fall at 0, 2.5, 5, 7.5 and 10 and
// show both rounding directions.
TEST(TrendGeometry, SlotEdgesRoundHalvesToEven) {
    // w = 2.5: every other edge is a half.
    const ChartGeometry g{10, 100, 13, 4};
    EXPECT_EQ(g.halfSlot(), 1); // 2.5 -> 2, div 2
    EXPECT_EQ(g.slotLeft(1), 2);
    EXPECT_EQ(g.slotLeft(3), 8);   // 7.5 -> 8
    EXPECT_EQ(g.slotRight(1), 5);  // where slot 2 begins, not 2 + 2.5 rounded: no gap between them
    // Slot 3 spans 7.5 to 10; its right edge is the chart width, so bars cover the last column.
    EXPECT_EQ(g.slotRight(3), 10); // the last bar reaches the right edge
    EXPECT_EQ(g.lineX(1), 4);      // 2.5 + 1 = 3.5 -> 4
    // The centre of slot 0 is 1.25, which rounds to 1.
    EXPECT_EQ(g.lineX(0), 1);
}

// With top = 13 the usable height drops from 87 to 74, so a value of 50 lands at 87 − 37 = 50
// instead of 44.
TEST(TrendGeometry, TheScaleReadOutRowIsAboveTheValues) {
    ChartGeometry g{500, 100, 13, 144}; // P = 87
    // Set by hand here; chartGeometry, below, sets it from the series.
    g.top = 13;
    EXPECT_EQ(g.lineY(100, 0, 100), 13) << "the maximum reaches the row under the read-out";
    EXPECT_EQ(g.lineY(250, 0, 100), 13) << "a value above the maximum sticks there";
    EXPECT_EQ(g.lineY(50, 0, 100), 50); // 87 - 74 × 50 div 100
    EXPECT_EQ(g.barHeight(100, 0, 100, false), 74);
    // 74 − 13 = 61: the label row comes off the bar's room.
    EXPECT_EQ(g.barHeight(100, 0, 100, true), 61) << "value labels keep a row more";
    // 87 − 61 − 13 = 13, the first row under the read-out.
    EXPECT_EQ(g.valueLabelY(61), 13);
    EXPECT_EQ(g.valueLabelY(261), 13) << "a label is pinned under the read-out";

    ChartSeries series;
    // reset leaves the series without points, which is the case that gives top 0.
    series.reset();
    QFont font;
    font.setPixelSize(12);
    EXPECT_EQ(chartGeometry(series, font, QSize(500, 100)).top, 0) << "an empty chart has no read-out";
    // A single point is enough to bring in the read-out row, one font height tall.
    series.addPoint(5, 0, 0, 0);
    EXPECT_EQ(chartGeometry(series, font, QSize(500, 100)).top, QFontMetrics(font).height());
}

// A single day in ten-minute buckets, and four days.
ChartSeries builtSeries(DateTime firstDay, DateTime lastDay) {
    // Only finish() is called, so no values are added; the label tests below read only divisions()
    // and timeAt() from the result.
    ChartSeries series;
    ChartRequest request;
    request.firstDay = firstDay;
    request.lastDay = lastDay;
    ChartSeriesBuilder builder(series, request);
    builder.finish();
    return series;
}

// For each width, labels must lie within 0..width, sit at least labelWidth + 2 apart, start at
// slot 0 and fall only on slots the axis labels.
TEST(TrendAxis, LabelsLieWhollyInsideAndApart) {
    const ChartSeries times = builtSeries(encodeDate(2004, 3, 1), encodeDate(2004, 3, 1));
    const ChartSeries days = builtSeries(encodeDate(2004, 3, 1), encodeDate(2004, 3, 31));
    struct Case {
        const char* what;
        const ChartSeries& series;
        int width, labelWidth;
    };
    const Case cases[] = {
        {"time axis two hours apart", times, 500, 30},
        // one hour is 41.7 pixels: the first label, moved inside, would touch the 01:00 label
        {"time axis one hour apart", times, 1000, 30},
        {"wide time axis", times, 3200, 30},
        {"narrow time axis", times, 200, 30},
        {"month of days", days, 500, 30},
        {"month of days, every slot", days, 1200, 30},
    };
    for (const Case& c : cases) {
        // Height 100 and 13 do not matter here; only horizontal places are checked.
        const ChartGeometry g{c.width, 100, 13, c.series.divisions()};
        // The axis kind is chosen as in the chart, from the start of the second point, and the
        // same kind is passed to axisLabelStep.
        const TimeAxis axis{dateAxisFor(c.series.timeAt(1)), axisLabelStep(g.divisions, c.width, c.labelWidth,
                                                                           dateAxisFor(c.series.timeAt(1)))};
        const std::vector<AxisLabelPlace> places = axisLabelPlaces(g, axis, c.series, c.labelWidth);
        ASSERT_FALSE(places.empty()) << c.what;
        EXPECT_EQ(places.front().slot, 0) << c.what << ": the first point keeps its label";
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_GE(places[i].x, 0) << c.what << ", label " << i;
            EXPECT_LE(places[i].x + c.labelWidth, c.width) << c.what << ", label " << i;
            if (i > 0) {
                // Two pixels of space between neighbours: 30-pixel labels must start at least 32
                // apart.
                EXPECT_GE(places[i].x - places[i - 1].x, c.labelWidth + 2) << c.what << ", label " << i;
            }
            EXPECT_TRUE(axis.labelAt(places[i].slot)) << c.what;
        }
    }
    // The first time label starts at the left edge instead of half outside it; the others stay
    // centred on their ticks, and 02:00 (12 × 3.4722 − 15 = 26.67) gives way to the whole 00:00.
    const ChartGeometry g{500, 100, 13, 144};
    // Slots are 500 / 144 = 3.4722 pixels wide and labelled every 12, every two hours.
    const auto places = axisLabelPlaces(g, {false, 12}, times, 30);
    ASSERT_GE(places.size(), 3u);
    EXPECT_EQ(places[0], (AxisLabelPlace{0, 0}));
    EXPECT_EQ(places[1], (AxisLabelPlace{24, 68})); // 24 × 3.4722 − 15 = 68.33
    EXPECT_EQ(places[2], (AxisLabelPlace{36, 110}));
    // At 700 pixels a slot is 4.8611 wide; slot 12 centres at 58.33, so its label starts at 43,
    // clear of the first label's 30 + 2.
    const auto wider = axisLabelPlaces(ChartGeometry{700, 100, 13, 144}, {false, 12}, times, 30);
    ASSERT_GE(wider.size(), 2u);
    EXPECT_EQ(wider[1], (AxisLabelPlace{12, 43})) << "with room enough no label is left out"; // 58.33 − 15
}

// With top left at 0, the whole plot height of 87 is used: P = 100 − 13.
TEST(TrendGeometry, HeightsCutTowardZeroAndStickToTheTop) {
    const ChartGeometry g{500, 100, 13, 144}; // P = 87
    EXPECT_EQ(g.plotHeight(), 87);
    EXPECT_EQ(g.lineY(0, 0, 100), 87);
    EXPECT_EQ(g.lineY(50, 0, 100), 44); // 87 - 4350 div 100
    EXPECT_EQ(g.lineY(100, 0, 100), 0);
    EXPECT_EQ(g.lineY(250, 0, 100), 0) << "a value above the maximum sticks to the top";
    // 15 against a minimum of 10 gives the row that 5 against 0 would with the same third
    // argument: 87 − 87 × 5 div 10 = 43.5 → 44.
    EXPECT_EQ(g.lineY(15, 10, 10), 44) << "heights count from the minimum";

    // 87 × 50 div 100 = 43.5, cut to 43.
    EXPECT_EQ(g.barHeight(50, 0, 100, false), 43);
    EXPECT_EQ(g.barHeight(100, 0, 100, true), 74) << "value labels keep the top F pixels";
    // 87 × 3 = 261: unlike lineY, barHeight is not clamped to the plot.
    EXPECT_EQ(g.barHeight(300, 0, 100, false), 261) << "a bar beyond the maximum outgrows the plot";
}

// The label's top is 87 − bar height − 13, floored at 0: 10 → 64, 0 → 74, 74 → 0, and 75 would
// give −1, so it is 0.
TEST(TrendGeometry, ValueLabelSitsOnTheBarAndIsPinnedAtTheTop) {
    const ChartGeometry g{500, 100, 13, 144};
    EXPECT_EQ(g.valueLabelY(10), 64);
    EXPECT_EQ(g.valueLabelY(0), 74);
    EXPECT_EQ(g.valueLabelY(74), 0);
    EXPECT_EQ(g.valueLabelY(75), 0);
    EXPECT_EQ(g.valueLabelY(261), 0);
}

// Labels are measured by the lambda below instead of a font, so their widths are exact and the
// expected counts can be worked out by hand.
TEST(TrendValueLabels, EveryValueHasItsLabelWhereThereIsRoomAndNoLabelCoversAnother) {
    // Labels 8 pixels a character, 13 high.
    const auto width = [](const QString& text) { return 8 * int(text.size()); };
    struct Case {
        const char* what;
        int divisions, chartWidth;
        int64_t received, sent;
        // Lower bound: how many labels fit side by side along the chart.
        size_t fewestLabels; // as many as fit side by side
        // Upper bound: one label per value of each series drawn.
        size_t mostLabels;
    };
    const Case cases[] = {
        {"roomy: every bar labelled", 4, 400, 40, 4, 8, 8},
        // 64-pixel labels on 10-pixel slots: at slots 0, 10, 17 and 24
        {"a month of wide values on a narrow chart", 30, 300, 1234567, 0, 4, 4},
        {"both series crowded", 30, 600, 6041065, 10507, 10, 30},
    };
    for (const Case& c : cases) {
        ChartSeries series;
        series.setDivisions(c.divisions);
        series.setCaption("k");
        for (int i = 0; i < c.divisions; ++i)
            series.addPoint(c.received + i, c.sent ? c.sent + i : 0, 38000 + i, 0);
        const ChartGeometry g{c.chartWidth, 100, 13, c.divisions};
        // The third argument is true in every case here, and the upper bound in the crowded case
        // counts labels of both series.
        const std::vector<ValueLabelPlace> places = valueLabelPlaces(g, series, true, width);
        EXPECT_GE(places.size(), c.fewestLabels) << c.what;
        EXPECT_LE(places.size(), c.mostLabels) << c.what;
        for (size_t a = 0; a < places.size(); ++a) {
            // 13 is the same label height as the geometry's third field.
            const QRect box(places[a].x, places[a].y, width(places[a].text), 13);
            EXPECT_GE(box.left(), 0) << c.what;
            EXPECT_LE(box.right(), c.chartWidth - 1) << c.what << ": whole inside the chart";
            // Each label is compared with every earlier one, so every pair is checked once.
            for (size_t b = 0; b < a; ++b)
                EXPECT_FALSE(box.intersects(QRect(places[b].x, places[b].y, width(places[b].text), 13)))
                    << c.what << ": " << places[a].text.toStdString() << " covers "
                    << places[b].text.toStdString();
        }
    }
    // Where there is room a label is centred on its slot over its bar.
    ChartSeries series;
    series.setDivisions(4);
    series.setCaption("k");
    series.addPoint(40, 0, 38000, 0);
    // Four slots over 400 pixels make each slot 100 wide.
    const auto places = valueLabelPlaces(ChartGeometry{400, 100, 13, 4}, series, true, width);
    ASSERT_EQ(places.size(), 1u);
    // The caption "k" follows the number.
    EXPECT_EQ(places[0].text, QStringLiteral("40k"));
    // The label is 3 × 8 = 24 pixels wide and centred on slot 0's middle at 50.
    EXPECT_EQ(places[0].x, 50 - 12);
    EXPECT_EQ(places[0].y, 0) << "the tallest bar's label is pinned to the top";
}

// --- pixels --------------------------------------------------------------------------------------

const QColor kBackground(Qt::white);
// Four distinct colours, so any pixel matches at most one role.
const QColor kInk(Qt::black);
const QColor kReceived(Qt::red);
const QColor kSent(Qt::blue);

// State is shared through m_series, m_chart and m_image; tests fill m_series before calling
// chart().
class TrendPixels : public RussianRegionalTest {
protected:
    // A chart whose drawing area is width × height (inside a one-pixel border).
    TrendChart& chart(int width, int height) {
        // A fresh chart is built on each call, so a test can call chart() repeatedly, as the loop
        // in BarsFillTheWidthWithoutGaps does.
        m_chart = std::make_unique<TrendChart>(m_series);
        QPalette palette = m_chart->palette();
        palette.setColor(QPalette::Window, kBackground);
        palette.setColor(QPalette::WindowText, kInk);
        m_chart->setPalette(palette);
        m_chart->setColors(kReceived, kSent);
        m_chart->setChartFont(m_chart->font().family(), 12);
        // Two extra pixels for the border on both sides; the next line checks that the drawing
        // area is exactly width wide.
        m_chart->resize(width + 2, height + 2);
        EXPECT_EQ(m_chart->clientWidth(), width);
        // The image is captured at once, so a test can read pixels right after chart().
        m_image = m_chart->renderImage();
        return *m_chart;
    }
    // Needed after any setter such as setTwin or setShowValues; until then m_image still holds the
    // old picture.
    void render() { m_image = m_chart->renderImage(); }
    QColor at(int x, int y) const { return m_image.pixelColor(x, y); }
    // Read from the chart's current geometry, so it reflects the last resize and series.
    int plot() const { return m_chart->chartGeometry().plotHeight(); }
    int fontHeight() const { return m_chart->chartGeometry().fontHeight; }
    // Pixels of a colour within a rectangle.
    int count(const QRect& area, const QColor& colour) const {
        int n = 0;
        // Qt's QRect bottom() and right() are inclusive (top + height − 1), hence <= in both
        // loops.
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
    // Each point pairs a received and a sent value, swapped between the first two slots so each
    // series is in front once.
    m_series.addPoint(10, 30, 0, 0);
    m_series.addPoint(30, 10, 0, 0);
    m_series.addPoint(20, 20, 0, 0);
    chart(300, 100);
    const int p = plot();
    // The low bar's height against a maximum of 30, the largest value; the rows just above it show
    // what is behind.
    const int lowBar = p * 10 / 30;

    EXPECT_EQ(at(50, p - 1), kReceived) << "received 10 in front of sent 30";
    EXPECT_EQ(at(50, p - lowBar - 2), kSent);
    EXPECT_EQ(at(150, p - 1), kSent) << "sent 10 in front of received 30";
    EXPECT_EQ(at(150, p - lowBar - 2), kReceived);
    EXPECT_EQ(at(250, p - 1), kReceived) << "equal heights: received over sent";
    // Slot 2 holds 20 and 20, so received hides sent completely.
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
    // 30 against a maximum of 15 makes the bar twice the plot height.
    m_series.setMaxValue(15); // as the scale slider does: the bar is twice the plot
    auto& trend = chart(300, 100);
    trend.setShowValues(true);
    render();

    // The top row of text is the scale read-out's; the label is pinned right under it.
    const int f = fontHeight();
    // Middle of slot 1, which starts at 150 on 150-pixel slots.
    const int centre = 150 + trend.chartGeometry().halfSlot();
    // Seven columns around the bar's middle, one font row tall, right under the read-out row.
    const QRect labelBand(centre - 3, f, 7, f);
    EXPECT_GT(count(labelBand, kBackground), 0) << "the label's background covers the bar at the top";
    // From one row below the label band down to the plot bottom, every pixel of the seven columns
    // must be received.
    EXPECT_EQ(count(QRect(centre - 3, 2 * f + 1, 7, plot() - 2 * f - 1), kReceived), 7 * (plot() - 2 * f - 1))
        << "under the label the bar fills the plot";
    EXPECT_EQ(count(QRect(0, 0, 300, f), kReceived), 0) << "nothing reaches into the read-out's row";

    trend.setShowValues(false);
    render();
    // With labels off, the same band is fully covered by the bar.
    EXPECT_EQ(count(labelBand, kReceived), labelBand.width() * labelBand.height())
        << "no label, bar to the top";
    EXPECT_EQ(count(QRect(0, 0, 300, f), kReceived), 0);
}

TEST_F(TrendPixels, EmptyChartShowsFlatLinesAndNoScale) {
    m_series.reset();
    // A reset series is expected to draw lines, not bars.
    ASSERT_EQ(m_series.style(), ChartStyle::Line);
    auto& trend = chart(300, 100);
    const int p = plot();
    const ChartGeometry g = trend.chartGeometry();

    // Rows 0 to p − 2 must be pure background; the lines lie on row p.
    EXPECT_EQ(count(QRect(0, 0, 300, p - 1), kBackground), 300 * (p - 1)) << "nothing above the baseline";
    int sent = 0;
    // From the centre of the first slot to that of the last one, along the baseline.
    for (int x = g.lineX(0); x <= g.lineX(g.divisions - 1); ++x) {
        const QColor c = at(x, p);
        EXPECT_TRUE(c == kSent || c == kInk) << "x " << x; // the sent line over the received one; ticks
        sent += c == kSent;
    }
    // More than half of the 300 columns must show the sent line, not only ticks.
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
    // Every value is 100 against a maximum of 50, so the lines are clamped.
    m_series.setMaxValue(50); // lowered below the values
    auto& trend = chart(200, 80);
    const ChartGeometry g = trend.chartGeometry();
    // The lines run along the row under the read-out, never over it.
    ASSERT_EQ(g.top, fontHeight());
    for (int x = g.lineX(0); x <= g.lineX(3); ++x)
        EXPECT_EQ(at(x, g.top), kReceived) << "x " << x;
    EXPECT_EQ(count(QRect(0, 0, 200, g.top), kReceived), 0);
}

TEST_F(TrendPixels, TallestBarAndItsLabelStayClearOfTheReadOut) {
    m_series.setDivisions(3);
    m_series.setStyle(ChartStyle::Bar);
    m_series.addPoint(20, 0, 0, 0);
    // The middle value is by far the largest, so its bar alone reaches the top.
    m_series.addPoint(12345, 0, 0, 0);
    m_series.addPoint(30, 0, 0, 0);
    auto& trend = chart(300, 100);
    const int f = fontHeight();
    EXPECT_EQ(at(150, f), kReceived) << "the tallest bar reaches the row under the read-out";
    EXPECT_EQ(count(QRect(0, 0, 300, f), kReceived), 0) << "and no further";

    trend.setShowValues(true);
    render();
    EXPECT_EQ(count(QRect(0, 0, 300, f), kReceived), 0) << "its label too";
    // Slot 1 spans 100..199; the label's text sits in the row below the read-out.
    EXPECT_GT(count(QRect(100, f, 100, f), kReceived), 0) << "the label shows under the read-out";
    // Below the label's row, the bar continues.
    EXPECT_EQ(at(150, 2 * f), kReceived) << "and the bar under the label";
}

TEST_F(TrendPixels, BarsFillTheWidthWithoutGaps) {
    struct Case {
        int width, divisions;
    };
    // Slot widths with every kind of fraction.
    for (const Case c : {Case{300, 7}, Case{500, 31}, Case{437, 144}, Case{10, 4}, Case{641, 366}}) {
        // m_series persists across iterations, so the previous case's points must go first.
        m_series.clearPoints();
        m_series.setDivisions(c.divisions);
        m_series.setStyle(ChartStyle::Bar);
        for (int i = 0; i < c.divisions; ++i)
            m_series.addPoint(10, 0, 0, 0);
        chart(c.width, 60);
        // The row above the baseline: the ticks cross the baseline itself.
        EXPECT_EQ(count(QRect(0, plot() - 2, c.width, 1), kReceived), c.width)
            << c.width << " pixels, " << c.divisions << " slots";
    }
}

TEST_F(TrendPixels, PictureFilesDrawWhatTheWindowDraws) {
    ChartRequest request;
    request.firstDay = encodeDate(2004, 3, 1);
    request.lastDay = encodeDate(2004, 3, 7);
    {
        ChartSeriesBuilder builder(m_series, request);
        // Two points at noon (+ 0.5) of two days within the week.
        builder.add(encodeDate(2004, 3, 2) + 0.5, 300 * 1024, 40 * 1024);
        builder.add(encodeDate(2004, 3, 5) + 0.5, 90 * 1024, 120 * 1024);
        builder.finish();
    }
    Settings settings;
    // The settings store red in the low byte: 0x0000C0 is later found as red C0 and 0x008000 as
    // green 80.
    settings.GrafColorRecv = 0x0000C0;
    settings.GrafColorSend = 0x008000;
    settings.GrafFontSize = 10;
    settings.GrafShowValue = true;
    ChartPanel panel(m_series);
    panel.applyChartSettings(settings);
    TrendChart& trend = *panel.trend();
    // Two extra pixels for the border, leaving a 640 × 200 drawing.
    trend.resize(640 + 2, 200 + 2);
    const QImage window = trend.renderImage();
    ASSERT_EQ(window.size(), QSize(640, 200));

    // The file is drawn from the settings and the application palette, not from the widget.
    const ChartLook look = chartLookFromSettings(settings, QGuiApplication::palette());
    TempDir dir;
    // An empty optional is what the test takes as a successful write.
    ASSERT_EQ(writeChartFile(dir.file("week.png"), m_series, look, QSize(640, 200), "week"), std::nullopt);
    const QImage file(QString::fromStdString(dir.file("week.png")));
    ASSERT_EQ(file.size(), QSize(640, 200));
    // Converted to the window image's format so the comparison is pixel against pixel.
    EXPECT_TRUE(file.convertToFormat(window.format()) == window) << "the same pixels";
    // Both follow the settings, not the defaults.
    int received = 0, sent = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            // These counts show the colours of the settings reach the window image; the file,
            // being equal to it, has them too.
            received += window.pixelColor(x, y) == QColor(0xC0, 0, 0);
            sent += window.pixelColor(x, y) == QColor(0, 0x80, 0);
        }
    EXPECT_GT(received, 1000);
    EXPECT_GT(sent, 1000);
}

TEST_F(TrendPixels, PointerReadOutFollowsTheSlotWhenHintsAreOn) {
    ChartRequest request;
    request.firstDay = encodeDate(2004, 3, 1);
    request.lastDay = encodeDate(2004, 3, 4);
    ChartSeriesBuilder builder(m_series, request);
    builder.finish();
    // Four days over 400 pixels: a day is 100 pixels.
    auto& trend = chart(400, 80); // 100 pixels a day
    trend.show();

    // One is added for the border; with hints off no tooltip is set.
    QTest::mouseMove(&trend, QPoint(1 + 250, 20));
    EXPECT_TRUE(trend.toolTip().isEmpty()) << "hints off";

    trend.setHintsEnabled(true);
    // Pixel 210 is in the third day's 100 pixels, so 3 March.
    QTest::mouseMove(&trend, QPoint(1 + 210, 20));
    EXPECT_EQ(trend.toolTip().toStdString(), "03.Mar.2004");
    QTest::mouseMove(&trend, QPoint(1 + 0, 20));
    EXPECT_EQ(trend.toolTip().toStdString(), "01.Mar.2004");

    trend.setHintsEnabled(false);
    // Turning hints off clears the tooltip at once, without another mouse move.
    EXPECT_TRUE(trend.toolTip().isEmpty());
}

} // namespace
} // namespace vdx::test
