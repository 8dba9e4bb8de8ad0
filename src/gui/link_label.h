#pragma once

#include <QLabel>

namespace vdx {

/// A label that acts as a link: drawn in navy and underlined while the pointer is over it, and
/// clicked with the left button. It can also show a pressed look while the button is held down,
/// and a small shadow of its text to the lower right or to the upper left, which some links use
/// to tell an on/off state.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    enum class Shadow { None, LowerRight, UpperLeft };

    explicit LinkLabel(const QString& text = {}, QWidget* parent = nullptr);

    /// The text shifts down and right while the left button is held down over the label.
    void setPressLook(bool on);
    bool pressLook() const { return m_pressLook; }

    void setShadow(Shadow shadow);
    Shadow shadow() const { return m_shadow; }
    /// Shows the shadow to the lower right (true) or to the upper left (false).
    void setShadowLowerRight(bool lowerRight);
    bool shadowLowerRight() const { return m_shadow == Shadow::LowerRight; }

    bool hovered() const { return m_hovered; }
    /// True while the left button, pressed on the label, is held down over it.
    bool pressed() const { return m_pressed && m_pointerInside; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The navy of a link under the pointer.
    static QColor hoverColour();

signals:
    /// The left button was pressed and released on the label.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHovered(bool on);

    bool m_pressLook = false;
    Shadow m_shadow = Shadow::None;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_pointerInside = false;
};

} // namespace vdx
