#include "trend_chart.h"

#include "present/datetime_format.h"
#include "present/number_format.h"
#include "present/rounding.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolTip>

#include <algorithm>

namespace vdx {

namespace {

int pixel(double value) {
    return static_cast<int>(roundHalfEven(value));
}

// A computed coordinate kept within what the painter takes; anything this far out is off the
// picture anyway.
int onCanvas(int64_t value) {
    constexpr int64_t kFar = 1 << 24;
    return static_cast<int>(std::clamp<int64_t>(value, -kFar, kFar));
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Text with its top left corner at (x, y) on an opaque background.
void drawOpaqueText(QPainter& painter, const QFontMetrics& metrics, int x, int y, const QString& text,
                    const QColor& ink, const QColor& background) {
    painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), background);
    painter.setPen(ink);
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

} // namespace

// --- geometry --------------------------------------------------------------------------------------

int ChartGeometry::halfSlot() const {
    return pixel(slotWidth()) / 2;
}

int ChartGeometry::slotLeft(int i) const {
    return pixel(i * slotWidth());
}

int ChartGeometry::slotRight(int i) const {
    return pixel(slotLeft(i) + slotWidth());
}

int ChartGeometry::lineX(int i) const {
    return pixel(i * slotWidth() + halfSlot());
}

int ChartGeometry::lineY(int64_t value, int64_t minValue, int64_t range) const {
    if (range <= 0) return plotHeight();
    const int64_t y = plotHeight() - (value - minValue) * plotHeight() / range;
    return onCanvas(std::max<int64_t>(y, 0));
}

int64_t ChartGeometry::barHeight(int64_t value, int64_t minValue, int64_t range, bool withValues) const {
    if (range <= 0) return 0;
    const int64_t usable = withValues ? plotHeight() - fontHeight : plotHeight();
    return (value - minValue) * usable / range;
}

int64_t ChartGeometry::valueLabelY(int64_t barHeight) const {
    const int p = plotHeight();
    if (p - barHeight - fontHeight < 0) barHeight = p - fontHeight;
    return p - barHeight - fontHeight;
}

bool dateAxisFor(DateTime secondStart) {
    return secondStart > 1 || secondStart == 0;
}

int axisLabelStep(int divisions, int width, int labelWidth, bool dateLabels) {
    const int base = dateLabels ? 1 : 6;
    const int fitting = std::max(width / std::max(labelWidth + 2, 1), 1);
    int step = pixel(double(divisions) / fitting + 0.49999999);
    step = std::max(step, 1);
    if (step % base != 0) step += base - step % base;
    return step;
}

// --- widget ----------------------------------------------------------------------------------------

TrendChart::TrendChart(ChartSeries& series, QWidget* parent) : QFrame(parent), m_series(series) {
    setObjectName(QStringLiteral("Trend"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_font = font();
}

void TrendChart::setColors(const QColor& received, const QColor& sent) {
    m_color = received;
    m_colorBase = sent;
    update();
}

void TrendChart::setShowValues(bool on) {
    m_showValues = on;
    update();
}

void TrendChart::setTwin(bool on) {
    m_twin = on;
    update();
}

void TrendChart::setChartFont(const QString& family, int pixelHeight) {
    m_font = QFont(family);
    m_font.setPixelSize(std::max(pixelHeight, 1));
    update();
}

void TrendChart::setHintsEnabled(bool on) {
    m_hints = on;
    if (!on) {
        if (QToolTip::isVisible() && QToolTip::text() == toolTip()) QToolTip::hideText();
        setToolTip(QString());
    }
}

void TrendChart::refresh() {
    update();
}

ChartGeometry TrendChart::chartGeometry() const {
    return {clientWidth(), clientHeight(), QFontMetrics(m_font).height(), m_series.divisions()};
}

QImage TrendChart::renderImage() const {
    const QSize size = contentsRect().size();
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&image);
    draw(painter, size);
    return image;
}

void TrendChart::draw(QPainter& painter, const QSize& size) const {
    ChartGeometry g = chartGeometry();
    g.width = size.width();
    g.height = size.height();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(m_font);
    painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Window));
    if (m_series.style() == ChartStyle::Line)
        drawLines(painter, g);
    else
        drawBars(painter, g);
    drawAxis(painter, g);
    drawScale(painter, g);
    painter.restore();
}

void TrendChart::drawLines(QPainter& painter, const ChartGeometry& g) const {
    const int64_t minValue = m_series.minValue();
    const int64_t range = m_series.maxValue() - minValue;
    const auto drawSeries = [&](auto valueAt, const QColor& colour) {
        QPolygon line;
        line.reserve(g.divisions);
        for (int i = 0; i < g.divisions; ++i)
            line << QPoint(g.lineX(i), g.lineY(valueAt(i), minValue, range));
        painter.setPen(QPen(colour, 1));
        painter.drawPolyline(line);
    };
    drawSeries([this](int i) { return m_series.receivedAt(i); }, m_color);
    if (m_twin) drawSeries([this](int i) { return m_series.sentAt(i); }, m_colorBase);
}

void TrendChart::drawBars(QPainter& painter, const ChartGeometry& g) const {
    const int64_t minValue = m_series.minValue();
    const int64_t range = m_series.maxValue() - minValue;
    const int p = g.plotHeight();
    const QFontMetrics metrics(m_font);
    const QColor background = palette().color(QPalette::Window);
    const QString unit = qt(m_series.caption());

    for (int i = 0; i < g.divisions; ++i) {
        const int left = g.slotLeft(i);
        const int right = g.slotRight(i);
        const int64_t received = m_series.receivedAt(i);
        const int64_t sent = m_series.sentAt(i);
        const int64_t h1 = g.barHeight(received, minValue, range, m_showValues);
        const int64_t h2 = g.barHeight(sent, minValue, range, m_showValues);

        // A bar taller than the plot is cut at the top.
        const auto bar = [&](int64_t height, const QColor& colour) {
            if (height <= 0 || right <= left) return;
            const int top = onCanvas(std::max<int64_t>(p - height, 0));
            painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, p - 1)), colour);
        };
        if (m_twin && h2 >= h1) {
            bar(h2, m_colorBase);
            bar(h1, m_color);
        } else {
            bar(h1, m_color);
            if (m_twin) bar(h2, m_colorBase);
        }

        if (!m_showValues) continue;
        const auto label = [&](int64_t value, int64_t height, const QColor& colour) {
            const QString text = QString::number(value) + unit;
            const int x = left + g.halfSlot() - metrics.horizontalAdvance(text) / 2;
            drawOpaqueText(painter, metrics, x, onCanvas(g.valueLabelY(height)), text, colour, background);
        };
        if (received != 0) label(received, h1, m_color);
        if (m_twin && sent != 0) label(sent, h2, m_colorBase);
    }
}

void TrendChart::drawAxis(QPainter& painter, const ChartGeometry& g) const {
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor background = palette().color(QPalette::Window);
    const QFontMetrics metrics(m_font);
    const int p = g.plotHeight();

    TimeAxis axis;
    axis.dateLabels = dateAxisFor(m_series.timeAt(1));
    const int labelWidth =
        metrics.horizontalAdvance(qt(formatDateTimeText(axis.pattern(), m_series.timeAt(1))));
    axis.step = axisLabelStep(g.divisions, g.width, labelWidth, axis.dateLabels);

    for (int i = 0; i < g.divisions; ++i) {
        const int x = g.slotLeft(i);
        if (axis.tickAt(i)) {
            painter.setPen(QPen(ink, 1));
            painter.drawLine(x, p - 1, x, p + 1);
        }
        if (!axis.labelAt(i)) continue;
        const DateTime start = m_series.timeAt(i);
        if (axis.dateLabels) {
            if (start == 0) continue;
            const int labelX = pixel(i * g.slotWidth() + g.halfSlot() - labelWidth / 2);
            drawOpaqueText(painter, metrics, labelX, p + 2, qt(formatDateTimeText(axis.pattern(), start)),
                           ink, background);
        } else {
            if (i != 0 && start == 0) continue;
            const int labelX = pixel(i * g.slotWidth() - labelWidth / 2);
            drawOpaqueText(painter, metrics, labelX, p + 2, qt(formatDateTimeText(axis.pattern(), start)),
                           ink, background);
        }
    }
}

void TrendChart::drawScale(QPainter& painter, const ChartGeometry&) const {
    if (m_series.isEmpty()) return;
    // The maximum in kilobytes: day charts hold kilobytes already, ten-minute charts bytes.
    const double maximum =
        dateAxisFor(m_series.timeAt(1)) ? double(m_series.maxValue()) : double(m_series.maxValue()) / 1024.0;
    drawOpaqueText(painter, QFontMetrics(m_font), 1, 0, qt(formatValues("max: %.0n k", {maximum})),
                   palette().color(QPalette::WindowText), palette().color(QPalette::Window));
}

void TrendChart::paintEvent(QPaintEvent*) {
    const QRect client = contentsRect();
    if (!client.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        const QSize device = (QSizeF(client.size()) * ratio).toSize();
        if (m_picture.size() != device) m_picture = QPixmap(device);
        m_picture.setDevicePixelRatio(ratio);
        {
            QPainter picture(&m_picture);
            draw(picture, client.size());
        }
    }
    QPainter screen(this);
    if (!client.isEmpty()) screen.drawPixmap(client.topLeft(), m_picture);
    drawFrame(&screen);
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event->button(), event->position().toPoint().x() - contentsRect().left());
    QFrame::mousePressEvent(event);
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    updateHint(event->position().toPoint().x() - contentsRect().left());
    QFrame::mouseMoveEvent(event);
}

void TrendChart::updateHint(int x) {
    if (!m_hints) return;
    const QString text = qt(chartPointerText(m_series, x, clientWidth()));
    if (text == toolTip()) return;
    // A hint showing the old text is withdrawn; the new one shows at the next pause.
    if (QToolTip::isVisible()) QToolTip::hideText();
    setToolTip(text);
}

} // namespace vdx
