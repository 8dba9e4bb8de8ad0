#pragma once

#include "report/chart_series.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdint>

class QPainter;

namespace vdx {

/// The pixel arithmetic of the chart, kept apart from the painting so that it can be checked
/// without pixels. Positions computed from real numbers are rounded to the nearest whole
/// number, halves to the even neighbour; "div" is integer division cut toward zero.
struct ChartGeometry {
    int width = 0;      ///< client width W
    int height = 0;     ///< client height H
    int fontHeight = 0; ///< height F of one line of text; the last F pixels hold the axis labels
    int divisions = ChartSeries::kMinDivisions;

    /// Width of one slot, W / divisions.
    double slotWidth() const { return divisions > 0 ? double(width) / divisions : 0.0; }
    /// Height P of the plot: the baseline row.
    int plotHeight() const { return height - fontHeight; }
    /// Half a slot: the rounded slot width div 2.
    int halfSlot() const;
    /// Left edge of slot i: i × w rounded; also where its tick goes.
    int slotLeft(int i) const;
    /// Right edge of a bar in slot i: its left edge + w, rounded.
    int slotRight(int i) const;
    /// x of point i on a line: i × w + half a slot, rounded.
    int lineX(int i) const;
    /// y of a value on a line; a value above the top sticks to the top edge (0).
    int lineY(int64_t value, int64_t minValue, int64_t range) const;
    /// Height of a bar; with value labels the top F pixels are kept for them.
    int64_t barHeight(int64_t value, int64_t minValue, int64_t range, bool withValues) const;
    /// Top of the label of a bar of the given height; a label that would leave the plot at the
    /// top is pinned to it.
    int64_t valueLabelY(int64_t barHeight) const;
};

/// How the time axis is labelled: dates ("dd.mm", a label may go on every slot) or times of
/// day ("hh:nn", whole hours of ten-minute slots).
struct TimeAxis {
    bool dateLabels = true;
    /// Labels go on every step-th slot; a multiple of the base step.
    int step = 1;

    const char* pattern() const { return dateLabels ? "dd.mm" : "hh:nn"; }
    /// A tick at this slot: every slot on a date axis, labelled slots only on a time axis.
    bool tickAt(int slot) const { return dateLabels || slot % step == 0; }
    bool labelAt(int slot) const { return slot % step == 0; }
};

/// Date labels when point 1 starts after day 1 or not at all; time labels otherwise.
bool dateAxisFor(DateTime secondStart);

/// The label step e: labels that fit k = width div (labelWidth + 2), e = divisions / k +
/// 0.49999999 rounded, raised to a multiple of the base step (1 for dates, 6 for times). A chart
/// too narrow for one label counts as room for one; the step is at least one base step.
int axisLabelStep(int divisions, int width, int labelWidth, bool dateLabels);

/// The trend chart below the traffic grid: draws a chart series as bars or lines, with value
/// labels, a time axis and the scale read-out. It holds only what the series does not: colours,
/// font and the two drawing options. Each repaint draws into an off-screen picture of the
/// client size and copies it to the screen in one step.
class TrendChart : public QFrame {
    Q_OBJECT
public:
    explicit TrendChart(ChartSeries& series, QWidget* parent = nullptr);

    ChartSeries& series() const { return m_series; }

    /// Colour of the first (received) series, its labels and bar fill.
    QColor color() const { return m_color; }
    /// Colour of the second (sent) series and its labels.
    QColor colorBase() const { return m_colorBase; }
    void setColors(const QColor& received, const QColor& sent);
    /// Value labels above the bars.
    bool showValues() const { return m_showValues; }
    void setShowValues(bool on);
    /// Draw the sent series too.
    bool twin() const { return m_twin; }
    void setTwin(bool on);
    /// The font of every text of the chart: family and pixel height.
    void setChartFont(const QString& family, int pixelHeight);
    QFont chartFont() const { return m_font; }

    /// The pointer read-out as a tooltip.
    bool hintsEnabled() const { return m_hints; }
    void setHintsEnabled(bool on);

    /// Width and height of the drawing area inside the border.
    int clientWidth() const { return contentsRect().width(); }
    int clientHeight() const { return contentsRect().height(); }
    /// The geometry of the present client area, font and divisions.
    ChartGeometry chartGeometry() const;

    /// Draws the chart at the client size into an image, as the screen shows it.
    QImage renderImage() const;
    /// Draws the chart on a painter at the origin, within size.
    void draw(QPainter& painter, const QSize& size) const;

public slots:
    /// Redraws after the series has changed.
    void refresh();

signals:
    /// A button went down over the chart; x counts from the left of the client area.
    void mousePressed(Qt::MouseButton button, int x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void drawLines(QPainter& painter, const ChartGeometry& g) const;
    void drawBars(QPainter& painter, const ChartGeometry& g) const;
    void drawAxis(QPainter& painter, const ChartGeometry& g) const;
    void drawScale(QPainter& painter, const ChartGeometry& g) const;
    void updateHint(int x);

    ChartSeries& m_series;
    QColor m_color{0x80, 0x00, 0x80};
    QColor m_colorBase{0x00, 0x00, 0x80};
    bool m_showValues = false;
    bool m_twin = true;
    bool m_hints = false;
    QFont m_font;
    QPixmap m_picture;
};

} // namespace vdx
