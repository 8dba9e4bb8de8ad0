/*
 * Draws a traffic chart and holds the pixel arithmetic it uses. A ChartDrawing is built for each
 * call of paintChart and takes its geometry once from chartGeometry. It then draws in a fixed
 * order: background, lines or bars, ticks and time labels, and finally the scale read-out.
 * axisLabelPlaces and valueLabelPlaces return positions without painting, so the drawing and any
 * checks use the same numbers. Coordinates derived from 64-bit values pass through onCanvas before
 * they reach the painter.
 */
#include "chart_painter.h"

#include "present/datetime_format.h"
#include "present/number_format.h"
#include "present/rounding.h"
#include "qt_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <limits>

namespace vdx {

namespace {

// Example: 2.5 rounds to 2 and 3.5 to 4, so slot edges computed from halves do not all drift the
// same way.
int pixel(double value) {
    return static_cast<int>(roundHalfEven(value));
}

// A computed coordinate kept within what the painter takes; anything this far out is off the
// picture anyway.
int onCanvas(int64_t value) {
    // The limit is 2^24 pixels either way. Clamping before the cast keeps huge heights from
    // wrapping when narrowed to int.
    constexpr int64_t kFar = 1 << 24;
    return static_cast<int>(std::clamp<int64_t>(value, -kFar, kFar));
}

// Text with its top left corner at (x, y) on an opaque background.
void drawOpaqueText(QPainter& painter, const QFontMetrics& metrics, int x, int y, const QString& text,
                    const QColor& ink, const QColor& background) {
    // The box is the text's advance by one line height, so the label hides whatever lies under it.
    painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), background);
    painter.setPen(ink);
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

// One drawing of one series at one size.
class ChartDrawing {
public:
    ChartDrawing(QPainter& painter, const ChartSeries& series, const ChartLook& look, QSize size)
        : m_painter(painter), m_series(series), m_look(look), m_metrics(look.font),
          m_g(chartGeometry(series, look.font, size)) {}

    void draw() {
        // save and restore leave the caller's pen, font and hints as they were. With antialiasing
        // off, bars and lines stay on whole pixels.
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setFont(m_look.font);
        m_painter.fillRect(QRect(0, 0, m_g.width, m_g.height), m_look.background);
        if (m_series.style() == ChartStyle::Line)
            drawLines();
        else
            drawBars();
        // The axis and the scale come after the data, so their opaque labels cover bars and lines.
        drawAxis();
        drawScale();
        m_painter.restore();
    }

private:
    void drawLines() {
        const int64_t minValue = m_series.minValue();
        const int64_t range = m_series.maxValue() - minValue;
        const auto drawSeries = [&](auto valueAt, const QColor& colour) {
            QPolygon line;
            line.reserve(m_g.divisions);
            // One point per slot, at the slot's centre. The sent line is drawn second, so it lies
            // over the received one where they cross.
            for (int i = 0; i < m_g.divisions; ++i)
                line << QPoint(m_g.lineX(i), m_g.lineY(valueAt(i), minValue, range));
            m_painter.setPen(QPen(colour, 1));
            m_painter.drawPolyline(line);
        };
        drawSeries([this](int i) { return m_series.receivedAt(i); }, m_look.received);
        if (m_look.twin) drawSeries([this](int i) { return m_series.sentAt(i); }, m_look.sent);
    }

    void drawBars() {
        const int64_t minValue = m_series.minValue();
        const int64_t range = m_series.maxValue() - minValue;
        // p is the baseline row. Bars grow upward from it, and the rows below it hold the axis
        // labels.
        const int p = m_g.plotHeight();
        const QString unit = fromUtf8(m_series.caption());

        for (int i = 0; i < m_g.divisions; ++i) {
            const int left = m_g.slotLeft(i);
            const int right = m_g.slotRight(i);
            const int64_t received = m_series.receivedAt(i);
            const int64_t sent = m_series.sentAt(i);
            const int64_t h1 = m_g.barHeight(received, minValue, range, m_look.values);
            const int64_t h2 = m_g.barHeight(sent, minValue, range, m_look.values);

            // A bar taller than the plot is cut at its top row.
            const auto bar = [&](int64_t height, const QColor& colour) {
                if (height <= 0 || right <= left) return;
                // Example: p 230, top 20, height 300. p − height is −70, which is raised to 20, so
                // the bar fills rows 20 to 229.
                const int top = onCanvas(std::max<int64_t>(p - height, m_g.top));
                if (top >= p) return;
                m_painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, p - 1)), colour);
            };
            // The taller bar is painted first so that the shorter one stays visible in front of
            // it. On a tie the sent bar goes underneath.
            if (m_look.twin && h2 >= h1) {
                bar(h2, m_look.sent);
                bar(h1, m_look.received);
            } else {
                bar(h1, m_look.received);
                if (m_look.twin) bar(h2, m_look.sent);
            }
        }
        if (!m_look.values) return;
        const auto width = [this](const QString& text) { return m_metrics.horizontalAdvance(text); };
        for (const ValueLabelPlace& label : valueLabelPlaces(m_g, m_series, m_look.twin, width))
            drawOpaqueText(m_painter, m_metrics, label.x, label.y, label.text,
                           label.sent ? m_look.sent : m_look.received, m_look.background);
    }

    void drawAxis() {
        const int p = m_g.plotHeight();
        TimeAxis axis;
        // The start of point 1 decides the axis kind. One label width, measured on that start's
        // formatted text, serves for every label and for the step.
        axis.dateLabels = dateAxisFor(m_series.timeAt(1));
        const int labelWidth =
            m_metrics.horizontalAdvance(fromUtf8(formatDateTimeText(axis.pattern(), m_series.timeAt(1))));
        axis.step = axisLabelStep(m_g.divisions, m_g.width, labelWidth, axis.dateLabels);

        m_painter.setPen(QPen(m_look.ink, 1));
        for (int i = 0; i < m_g.divisions; ++i) {
            if (!axis.tickAt(i)) continue;
            const int x = m_g.slotLeft(i);
            // Ticks run from row p − 1 to p + 1 at the slot's left edge. Labels start at p + 2,
            // just below them.
            m_painter.drawLine(x, p - 1, x, p + 1);
        }
        for (const AxisLabelPlace& place : axisLabelPlaces(m_g, axis, m_series, labelWidth))
            drawOpaqueText(m_painter, m_metrics, place.x, p + 2,
                           fromUtf8(formatDateTimeText(axis.pattern(), m_series.timeAt(place.slot))),
                           m_look.ink, m_look.background);
    }

    void drawScale() {
        // An empty series gets no read-out. chartGeometry also leaves top at 0 then, so the values
        // may use the top rows.
        if (m_series.isEmpty()) return;
        // The maximum in kilobytes: day charts hold kilobytes already, ten-minute charts bytes.
        const double maximum = dateAxisFor(m_series.timeAt(1)) ? double(m_series.maxValue())
                                                               : double(m_series.maxValue()) / 1024.0;
        drawOpaqueText(m_painter, m_metrics, 1, 0, fromUtf8(formatValues("max: %.0n k", {maximum})),
                       m_look.ink, m_look.background);
    }

    QPainter& m_painter;
    const ChartSeries& m_series;
    const ChartLook& m_look;
    const QFontMetrics m_metrics;
    const ChartGeometry m_g;
};

} // namespace

// --- geometry --------------------------------------------------------------------------------------

int ChartGeometry::halfSlot() const {
    // Example: width 1000 and 48 divisions give a slot of 20.833, which rounds to 21, so the half
    // slot is 10.
    return pixel(slotWidth()) / 2;
}

int ChartGeometry::slotLeft(int i) const {
    // Each edge is rounded from the exact product rather than by adding widths, so rounding errors
    // never pile up across slots.
    return pixel(i * slotWidth());
}

int ChartGeometry::lineX(int i) const {
    return pixel(i * slotWidth() + halfSlot());
}

int ChartGeometry::lineY(int64_t value, int64_t minValue, int64_t range) const {
    const int p = plotHeight();
    // A flat series with range 0 puts every point on the baseline, and no division by zero
    // happens.
    if (range <= 0) return p;
    // Example: p 230, top 20, min 0, range 1000, value 500. The result is 230 − 500·210/1000 =
    // 125. The division cuts toward zero.
    const int64_t y = p - (value - minValue) * std::max(p - top, 0) / range;
    return onCanvas(std::max<int64_t>(y, top));
}

int64_t ChartGeometry::barHeight(int64_t value, int64_t minValue, int64_t range, bool withValues) const {
    if (range <= 0) return 0;
    // With labels on, the usable height loses one text line so that a label fits above the tallest
    // bar. Negative room becomes 0.
    const int64_t usable = std::max(plotHeight() - top - (withValues ? fontHeight : 0), 0);
    return (value - minValue) * usable / range;
}

int64_t ChartGeometry::valueLabelY(int64_t barHeight) const {
    const int p = plotHeight();
    // Example: p 230, fontHeight 20, top 20, bar 220. 230 − 220 − 20 = −10 is below 20, so the bar
    // counts as 190 and the label top becomes 20.
    if (p - barHeight - fontHeight < top) barHeight = p - fontHeight - top;
    return p - barHeight - fontHeight;
}

ChartGeometry chartGeometry(const ChartSeries& series, const QFont& font, QSize size) {
    ChartGeometry g;
    g.width = size.width();
    g.height = size.height();
    g.fontHeight = QFontMetrics(font).height();
    g.divisions = series.divisions();
    // The first text line is kept for the scale read-out only when the series has values to show.
    g.top = series.isEmpty() ? 0 : g.fontHeight;
    return g;
}

bool dateAxisFor(DateTime secondStart) {
    // Time labels come only from a value of 1 or below that is not 0. Every other value, 0
    // included, gives date labels.
    return secondStart > 1 || secondStart == 0;
}

int axisLabelStep(int divisions, int width, int labelWidth, bool dateLabels) {
    const int base = dateLabels ? 1 : 6;
    const int fitting = std::max(width / std::max(labelWidth + 2, 1), 1);
    // Adding 0.49999999 before rounding rounds up unless the quotient is already whole. Example:
    // 144 divisions, width 640, label 40. fitting is 640 div 42 = 15, and 144/15 = 9.6 becomes 10;
    // time labels then raise 10 to 12.
    int step = pixel(double(divisions) / fitting + 0.49999999);
    step = std::max(step, 1);
    if (step % base != 0) step += base - step % base;
    return step;
}

std::vector<AxisLabelPlace> axisLabelPlaces(const ChartGeometry& g, const TimeAxis& axis,
                                            const ChartSeries& series, int labelWidth) {
    std::vector<AxisLabelPlace> places;
    const int rightmost = std::max(g.width - labelWidth, 0);
    // free is the first x the next label may use. Starting at the lowest int lets the first label
    // always be placed.
    int free = std::numeric_limits<int>::min();
    for (int i = 0; i < g.divisions; ++i) {
        if (!axis.labelAt(i)) continue;
        const DateTime start = series.timeAt(i);
        // Points without a start are skipped, except that on a time axis slot 0 is always
        // labelled.
        if (axis.dateLabels ? start == 0 : (i != 0 && start == 0)) continue;
        // Date labels centre on the slot's middle, time labels on its left edge where the tick is.
        const double centre = axis.dateLabels ? i * g.slotWidth() + g.halfSlot() : i * g.slotWidth();
        // Clamping keeps the whole label inside the width. A label wider than the chart starts at
        // 0.
        const int x = std::clamp(pixel(centre - labelWidth / 2), 0, rightmost);
        if (x < free) continue;
        places.push_back({i, x});
        free = x + labelWidth + 2;
    }
    return places;
}

std::vector<ValueLabelPlace> valueLabelPlaces(const ChartGeometry& g, const ChartSeries& series, bool twin,
                                              const std::function<int(const QString&)>& textWidth) {
    std::vector<ValueLabelPlace> places;
    const int64_t minValue = series.minValue();
    const int64_t range = series.maxValue() - minValue;
    const QString unit = fromUtf8(series.caption());
    // The labels placed so far, as rectangles; a new one keeps 2 pixels from each.
    std::vector<QRect> taken;
    const auto place = [&](int slot, bool sent, int64_t value) {
        ValueLabelPlace label{slot, sent, QString::number(value) + unit, 0, 0};
        const int w = textWidth(label.text);
        // Centred on the slot's middle and clamped inside the width, as the axis labels are.
        label.x = std::clamp(g.slotLeft(slot) + g.halfSlot() - w / 2, 0, std::max(g.width - w, 0));
        label.y =
            int(std::clamp<int64_t>(g.valueLabelY(g.barHeight(value, minValue, range, true)), 0, g.height));
        const QRect box(label.x, label.y, w, g.fontHeight);
        // The 2 pixels of room are kept sideways only. Labels stacked vertically collide only if
        // their boxes overlap.
        const QRect room = box.adjusted(-2, 0, 2, 0);
        for (const QRect& other : taken)
            if (room.intersects(other)) return;
        taken.push_back(box);
        places.push_back(std::move(label));
    };
    for (int i = 0; i < g.divisions; ++i) {
        // Only values other than 0 are labelled. Received comes first in each slot, so it wins a
        // collision with its sent label.
        if (series.receivedAt(i) != 0) place(i, false, series.receivedAt(i));
        if (twin && series.sentAt(i) != 0) place(i, true, series.sentAt(i));
    }
    return places;
}

void paintChart(QPainter& painter, const ChartSeries& series, const ChartLook& look, QSize size) {
    ChartDrawing(painter, series, look, size).draw();
}

} // namespace vdx
