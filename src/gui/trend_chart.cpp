/*
 * Paints a ChartSeries by passing the series, the current look and the client size to paintChart,
 * through an off-screen pixmap sized in device pixels. Each setter changes m_look and schedules a
 * repaint; look() adds the palette's window and text colours on top, and the same look feeds
 * renderImage. Mouse presses are reported as a signal with x measured from the client area's left
 * edge, and mouse moves turn that x into tooltip text while hints are enabled.
 */
#include "trend_chart.h"

#include "chart_file.h"
#include "qt_text.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace vdx {

// --- widget ----------------------------------------------------------------------------------------

TrendChart::TrendChart(ChartSeries& series, QWidget* parent) : QFrame(parent), m_series(series) {
    setObjectName(QStringLiteral("Trend"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setCursor(Qt::CrossCursor);
    // Tracking delivers move events with no button held, which updateHint needs.
    setMouseTracking(true);
    // paintEvent covers the client area with the pixmap and draws the frame, so Qt need not clear
    // the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_look.font = font();
}

void TrendChart::setColors(const QColor& received, const QColor& sent) {
    m_look.received = received;
    m_look.sent = sent;
    update();
}

void TrendChart::setShowValues(bool on) {
    m_look.values = on;
    update();
}

void TrendChart::setTwin(bool on) {
    m_look.twin = on;
    update();
}

void TrendChart::setChartFont(const QString& family, int pixelHeight) {
    m_look.font = vdx::chartFont(family, pixelHeight);
    update();
}

// Background and ink are not copied, because look() always takes them from the palette.
void TrendChart::setLook(const ChartLook& look) {
    m_look.received = look.received;
    m_look.sent = look.sent;
    m_look.font = look.font;
    m_look.values = look.values;
    m_look.twin = look.twin;
    update();
}

void TrendChart::setHintsEnabled(bool on) {
    m_hints = on;
    if (!on) {
        // The tooltip is hidden only when it is showing this chart's text, so a tooltip from
        // another widget is left alone.
        if (QToolTip::isVisible() && QToolTip::text() == toolTip()) QToolTip::hideText();
        setToolTip(QString());
    }
}

void TrendChart::refresh() {
    update();
}

ChartGeometry TrendChart::chartGeometry() const {
    return vdx::chartGeometry(m_series, m_look.font, contentsRect().size());
}

ChartLook TrendChart::look() const {
    ChartLook look = m_look;
    look.background = palette().color(QPalette::Window);
    look.ink = palette().color(QPalette::WindowText);
    return look;
}

QImage TrendChart::renderImage() const {
    return renderChartImage(m_series, look(), contentsRect().size());
}

void TrendChart::draw(QPainter& painter, const QSize& size) const {
    paintChart(painter, m_series, look(), size);
}

void TrendChart::paintEvent(QPaintEvent*) {
    const QRect client = contentsRect();
    if (!client.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        const QSize device = (QSizeF(client.size()) * ratio).toSize();
        // The pixmap is reallocated only when the device size changes: a 200×100 client at ratio
        // 1.5 needs 300×150 pixels.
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
    // x is relative to the client area: with a 1-pixel frame, a press at widget x 11 is reported
    // as 10.
    emit mousePressed(event->button(), event->position().toPoint().x() - contentsRect().left());
    QFrame::mousePressEvent(event);
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    updateHint(event->position().toPoint().x() - contentsRect().left());
    QFrame::mouseMoveEvent(event);
}

void TrendChart::updateHint(int x) {
    if (!m_hints) return;
    const QString text = fromUtf8(chartPointerText(m_series, x, clientWidth()));
    // An unchanged text returns early, so a tooltip already showing it stays up.
    if (text == toolTip()) return;
    // A hint showing the old text is withdrawn; the new one shows at the next pause.
    if (QToolTip::isVisible()) QToolTip::hideText();
    setToolTip(text);
}

} // namespace vdx
