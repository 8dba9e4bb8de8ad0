#pragma once

#include "report/chart_series.h"

#include <QWidget>

#include <cstdint>
#include <string>

class QAbstractButton;
class QCheckBox;
class QRadioButton;
class QSlider;
class QToolButton;

namespace vdx {

class DataTableView;
struct Settings;
class TrendChart;

/// The panel under the traffic grid: the trend chart with its manual scale slider, or in its
/// place the data table, and the strip of controls below them.
///
/// Controls by object name: the chart "Trend" and the slider "tbAScale" (0 .. 100, page 10),
/// the data table "dgTable"; the buttons "sbTraffic"/"sbHttp" ("Трафик"/"HTTP", one down) and
/// "sbGraph"/"sbData" ("График"/"Данные", one down), the radio buttons "rbLine"/"rbBar"
/// ("Линия"/"Полоса") and the check box "cbValues" ("Значен.").
class ChartPanel : public QWidget {
    Q_OBJECT
public:
    explicit ChartPanel(ChartSeries& series, QWidget* parent = nullptr);

    TrendChart* trend() const { return m_trend; }
    DataTableView* dataTable() const { return m_table; }
    QSlider* scaleSlider() const { return m_scale; }

    /// Colours as the settings keep them: red in the lowest byte, green next, blue third.
    void applyColours(int recvColour, int sendColour);
    /// Colours, font and the "Значен." box from the settings, as the picture files of vdxreport
    /// take them.
    void applyChartSettings(const Settings& settings);

    /// The "Значен." box; the value labels follow it.
    void setShowValues(bool on);
    bool showValues() const;
    /// The pointer read-out of the chart shows as a hint only when hints are on.
    void setHintsEnabled(bool on);
    /// Bytes of one megabyte and the currency text for the cost row of the data table.
    void setCostUnit(int64_t byteUnit, std::string currency);

    /// Whether the data table is shown instead of the chart.
    bool showsData() const;

public slots:
    /// After every build, recalculation or reset of the chart series: the style buttons follow
    /// the series, the scale slider returns to 0, the data table and the chart are redrawn.
    void afterBuild();
    /// Redraws the chart and the data table without touching the controls.
    void refresh();

signals:
    /// "HTTP" (true) or "Трафик" (false) went down.
    void httpViewChosen(bool http);
    /// A mouse button went down on the chart; x counts from the left of its drawing area.
    void chartPressed(Qt::MouseButton button, int x, int clientWidth);

private:
    void showData(bool on);
    void scaleMoved(int position);

    ChartSeries& m_series;
    TrendChart* m_trend;
    QSlider* m_scale;
    DataTableView* m_table;
    QToolButton* m_traffic;
    QToolButton* m_http;
    QToolButton* m_graph;
    QToolButton* m_data;
    QRadioButton* m_line;
    QRadioButton* m_bar;
    QCheckBox* m_values;
};

} // namespace vdx
