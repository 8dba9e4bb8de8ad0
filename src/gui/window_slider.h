#pragma once

#include <QSlider>

namespace vdx {

/// A horizontal slider of the time-of-day window that highlights a range of its positions: the
/// window itself in inside mode, the part of the day outside it in outside mode.
class WindowSlider : public QSlider {
    Q_OBJECT
public:
    explicit WindowSlider(QWidget* parent = nullptr);

    /// Highlights the positions from .. to, both included.
    void setHighlight(int from, int to);
    int highlightFrom() const { return m_from; }
    int highlightTo() const { return m_to; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_from = 0;
    int m_to = 0;
};

} // namespace vdx
