/*
 * Draws a horizontal slider in three passes: the style's groove, then a band in the palette's
 * highlight colour between two stored positions, then the other sub-controls such as the handle,
 * so the band lies under the handle. setHighlight stores the range and repaints only when it
 * changes.
 */
#include "window_slider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace vdx {

WindowSlider::WindowSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::NoTicks);
}

// Equal values skip the repaint. A range whose end is not above its start is still stored, but
// paintEvent draws no band for it.
void WindowSlider::setHighlight(int from, int to) {
    if (from == m_from && to == m_to) return;
    m_from = from;
    m_to = to;
    update();
}

void WindowSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);

    // The groove, the highlighted band over it, then the handle on top.
    const QStyle::SubControls all = opt.subControls;
    opt.subControls = QStyle::SC_SliderGroove;
    style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    if (m_to > m_from) {
        // Positions map onto the span the handle's centre travels.
        const int span = groove.width() - handle.width();
        const int left = groove.left() + handle.width() / 2;
        const auto xOf = [&](int value) {
            return left + QStyle::sliderPositionFromValue(minimum(), maximum(), value, span, opt.upsideDown);
        };
        const int height = std::max(3, groove.height() / 2);
        const QRect band(QPoint(xOf(m_from), groove.center().y() - height / 2),
                         QPoint(xOf(m_to), groove.center().y() + (height - 1) / 2));
        p.fillRect(band, palette().color(QPalette::Highlight));
    }
    opt.subControls = all & ~QStyle::SC_SliderGroove;
    style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
}

} // namespace vdx
