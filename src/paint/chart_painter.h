#pragma once

#include "chart_look.h"
#include "report/chart_series.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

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
    /// First row of the values: while the scale read-out shows, the top F pixels are its own, so
    /// that no bar, line or value label hides under it.
    int top = 0;

    /// Width of one slot, W / divisions.
    double slotWidth() const { return divisions > 0 ? double(width) / divisions : 0.0; }
    /// Height P of the plot: the baseline row.
    int plotHeight() const { return height - fontHeight; }
    /// Half a slot: the rounded slot width div 2.
    int halfSlot() const;
    /// Left edge of slot i: i × w rounded; also where its tick goes.
    int slotLeft(int i) const;
    /// Right edge of a bar in slot i, not included: the left edge of the next slot, so that the
    /// bars of neighbouring slots meet without a gap.
    int slotRight(int i) const { return slotLeft(i + 1); }
    /// x of point i on a line: i × w + half a slot, rounded.
    int lineX(int i) const;
    /// y of a value on a line; a value above the top sticks to the top row.
    int lineY(int64_t value, int64_t minValue, int64_t range) const;
    /// Height of a bar; with value labels the top F pixels of the values are kept for them.
    int64_t barHeight(int64_t value, int64_t minValue, int64_t range, bool withValues) const;
    /// Top of the label of a bar of the given height; a label that would rise above the top row
    /// is pinned to it.
    int64_t valueLabelY(int64_t barHeight) const;
};

/// The geometry of a chart of the series at the given size in the given font.
ChartGeometry chartGeometry(const ChartSeries& series, const QFont& font, QSize size);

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

/// One label of the time axis: the point whose start it shows and its left edge.
struct AxisLabelPlace {
    int slot = 0;
    int x = 0;
    bool operator==(const AxisLabelPlace&) const = default;
};

/// Where the labels of the time axis go, left to right. A date label is centred on its slot
/// and shows only for a point with a start; a time label is centred on its tick and shows at
/// slot 0 and wherever the point has a start. Every label lies wholly inside the chart's width
/// (the first time label, centred on the left edge, starts at 0), and a label that would come
/// closer than 2 pixels to the one before it is left out.
std::vector<AxisLabelPlace> axisLabelPlaces(const ChartGeometry& geometry, const TimeAxis& axis,
                                            const ChartSeries& series, int labelWidth);

/// One value label of a bar chart: its text, which series it belongs to, and its top-left corner.
struct ValueLabelPlace {
    int slot = 0;
    bool sent = false; ///< the second series
    QString text;
    int x = 0;
    int y = 0;
    bool operator==(const ValueLabelPlace&) const = default;
};

/// Where the value labels of a bar chart go: the value and the series' caption above each bar
/// that is not 0, centred on its slot, slot by slot from the left, received before sent. A label
/// is kept inside the chart's width, and one that would cover a label placed before it (closer
/// than 2 pixels) is left out, so that crowded bars show every label they have room for whole.
std::vector<ValueLabelPlace> valueLabelPlaces(const ChartGeometry& geometry, const ChartSeries& series,
                                              bool twin, const std::function<int(const QString&)>& textWidth);

/// Draws the chart of the series with its look on the painter, at the origin within size:
/// background, bars or lines with their value labels, the time axis and the scale read-out.
/// The window's chart, the picture files and the report all draw through here.
void paintChart(QPainter& painter, const ChartSeries& series, const ChartLook& look, QSize size);

} // namespace vdx
