/*
 * Draws a plain-text label as a link and turns a left press and release inside it into clicked().
 * Three flags carry the state: m_hovered follows entering and leaving and drives the underline and
 * the navy colour; m_pressed marks a left press begun on the label; m_pointerInside tracks whether
 * the pointer is inside during that press, and pressed() needs both. Disabling or hiding resets
 * them, so no stale look survives. paintEvent draws the text inset by kMargin, shifted by one
 * pixel when the press look applies, under an optional shadow copy in the palette's Dark colour.
 */
#include "link_label.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vdx {

namespace {

// Room around the text for a one-pixel shadow or shift in either direction.
constexpr int kMargin = 1;

} // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QColor LinkLabel::hoverColour() {
    return QColor(0, 0, 128);
}

void LinkLabel::setPressLook(bool on) {
    m_pressLook = on;
    update();
}

void LinkLabel::setShadow(Shadow shadow) {
    if (m_shadow == shadow) return;
    m_shadow = shadow;
    update();
}

void LinkLabel::setShadowLowerRight(bool lowerRight) {
    setShadow(lowerRight ? Shadow::LowerRight : Shadow::UpperLeft);
}

QSize LinkLabel::sizeHint() const {
    // Adds kMargin on each side, so the inset text is not clipped; a 60×16 hint becomes 62×18.
    return QLabel::sizeHint() + QSize(2 * kMargin, 2 * kMargin);
}

QSize LinkLabel::minimumSizeHint() const {
    return QLabel::minimumSizeHint() + QSize(2 * kMargin, 2 * kMargin);
}

void LinkLabel::setHovered(bool on) {
    if (m_hovered == on) return;
    m_hovered = on;
    update();
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    m_pointerInside = true;
    // Entering a disabled label records the pointer but shows no hover look.
    setHovered(isEnabled());
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    m_pointerInside = false;
    setHovered(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::changeEvent(QEvent* event) {
    // A disabled link must not keep the look of the pointer over it.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_pressed = false;
        setHovered(false);
    }
    QLabel::changeEvent(event);
}

void LinkLabel::hideEvent(QHideEvent* event) {
    // A hidden label may never receive the release or leave event, so all pointer state is dropped
    // here without a repaint.
    m_pressed = false;
    m_pointerInside = false;
    m_hovered = false;
    QLabel::hideEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    // Taken from the press position, since pressed() needs both flags true.
    m_pointerInside = rect().contains(event->position().toPoint());
    if (m_pressLook) update();
    event->accept();
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressed) {
        const bool inside = rect().contains(event->position().toPoint());
        // Only a crossing of the edge repaints; moving within the label during a press changes
        // nothing.
        if (inside != m_pointerInside) {
            m_pointerInside = inside;
            if (m_pressLook) update();
        }
    }
    QLabel::mouseMoveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no left press begun on this label, or one cancelled by disabling, is left to
    // QLabel.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    const bool inside = rect().contains(event->position().toPoint());
    if (m_pressLook) update();
    event->accept();
    // Emitted last, after the state is reset, so a slot sees the label already released; a release
    // outside the label emits nothing.
    if (inside) emit clicked();
}

void LinkLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    if (m_hovered) f.setUnderline(true);
    p.setFont(f);

    QRect r = contentsRect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (m_pressLook && pressed()) r.translate(1, 1);
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);

    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    if (m_shadow != Shadow::None) {
        // d is +1 for LowerRight and -1 for UpperLeft; the shadow is drawn first, so the main text
        // lies on top of it.
        const int d = m_shadow == Shadow::LowerRight ? 1 : -1;
        p.setPen(palette().color(group, QPalette::Dark));
        p.drawText(r.translated(d, d), flags, text());
    }
    // Navy applies only while enabled; otherwise the text takes the palette's WindowText of the
    // active or disabled group.
    p.setPen(m_hovered && isEnabled() ? hoverColour() : palette().color(group, QPalette::WindowText));
    p.drawText(r, flags, text());
}

} // namespace vdx
