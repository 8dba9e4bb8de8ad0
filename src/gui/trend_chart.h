#pragma once

#include "chart_look.h"
#include "chart_painter.h"
#include "report/chart_series.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QString>

class QPainter;

namespace vdx {

/// The trend chart below the traffic grid: draws a chart series through the chart painter, as
/// the picture files do, and turns the pointer into hints and clicks. It holds only what the
/// series does not: colours, font and the two drawing options; background and texts take the
/// palette's window colours. Each repaint draws into an off-screen picture of the client size
/// and copies it to the screen in one step.
class TrendChart : public QFrame {
    Q_OBJECT
public:
    explicit TrendChart(ChartSeries& series, QWidget* parent = nullptr);

    ChartSeries& series() const { return m_series; }

    /// Colour of the first (received) series, its labels and bar fill.
    QColor color() const { return m_look.received; }
    /// Colour of the second (sent) series and its labels.
    QColor colorBase() const { return m_look.sent; }
    void setColors(const QColor& received, const QColor& sent);
    /// Value labels above the bars.
    bool showValues() const { return m_look.values; }
    void setShowValues(bool on);
    /// Draw the sent series too.
    bool twin() const { return m_look.twin; }
    void setTwin(bool on);
    /// The font of every text of the chart: family and pixel height.
    void setChartFont(const QString& family, int pixelHeight);
    QFont chartFont() const { return m_look.font; }
    /// Colours, font and options at once; its background and text colours are not used.
    void setLook(const ChartLook& look);
    /// What the chart is drawn with, the palette's window colours included.
    ChartLook look() const;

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
    void updateHint(int x);

    ChartSeries& m_series;
    ChartLook m_look;
    bool m_hints = false;
    QPixmap m_picture;
};

} // namespace vdx
