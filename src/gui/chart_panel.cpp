/*
 * Builds the panel under the grid around one ChartSeries shared with the trend chart and the data
 * table: the chart with its slider, or the table, fills the top, and a strip of controls sits
 * below. Button and radio changes either emit signals for the owner to act on or set the series
 * style and redraw, and the slider moves the series scale. afterBuild must follow each rebuild of
 * the series, so that the controls match it again without feeding their own changes back into it.
 */
#include "chart_panel.h"

#include "gui_text.h"

#include "data_table_view.h"
#include "trend_chart.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace vdx {

namespace {

QToolButton* stripButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // No focus: clicking a strip button leaves keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ChartPanel::ChartPanel(ChartSeries& series, QWidget* parent) : QWidget(parent), m_series(series) {
    setObjectName(QStringLiteral("chartPanel"));

    m_trend = new TrendChart(series, this);
    m_trend->setTwin(true);
    m_scale = new QSlider(Qt::Vertical, this);
    m_scale->setObjectName(QStringLiteral("tbAScale"));
    m_scale->setRange(0, ChartSeries::kScaleSliderMax);
    m_scale->setPageStep(10);
    m_scale->setSingleStep(1);
    // 0 at the top: pulling the slider down lowers the maximum and lets small buckets grow.
    m_scale->setInvertedAppearance(true);
    m_scale->setInvertedControls(true);
    m_table = new DataTableView(series, this);
    // The panel starts on the chart; showData swaps the chart and slider against the table, and
    // the chart and table share the stretch.
    m_table->hide();

    auto* view = new QHBoxLayout;
    view->setContentsMargins(0, 0, 0, 0);
    view->setSpacing(0);
    view->addWidget(m_trend, 1);
    view->addWidget(m_scale);
    view->addWidget(m_table, 1);

    // Each pair is exclusive within itself only: one group per pair.
    m_traffic = stripButton("sbTraffic", QStringLiteral("Трафик"), this);
    m_http = stripButton("sbHttp", QStringLiteral("HTTP"), this);
    m_graph = stripButton("sbGraph", QStringLiteral("График"), this);
    m_data = stripButton("sbData", QStringLiteral("Данные"), this);
    // A QButtonGroup is exclusive by default, so one button of each pair stays down.
    auto* source = new QButtonGroup(this);
    source->addButton(m_traffic);
    source->addButton(m_http);
    auto* page = new QButtonGroup(this);
    page->addButton(m_graph);
    page->addButton(m_data);
    // These calls run before the connects below, so the initial state emits no httpViewChosen and
    // does not call showData.
    m_traffic->setChecked(true);
    m_graph->setChecked(true);

    m_line = new QRadioButton(QStringLiteral("Линия"), this);
    m_line->setObjectName(QStringLiteral("rbLine"));
    m_bar = new QRadioButton(QStringLiteral("Полоса"), this);
    m_bar->setObjectName(QStringLiteral("rbBar"));
    m_line->setChecked(true);
    m_values = new QCheckBox(QStringLiteral("Значен."), this);
    m_values->setObjectName(QStringLiteral("cbValues"));

    // The strip must fit under the chart of the smallest window: a size smaller type.
    QFont small = font();
    // One point smaller but never below 6: a 9-point font gives 8, and a 6.5-point one gives 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1));
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_traffic, m_http, m_graph, m_data, m_line, m_bar, m_values})
        w->setFont(small);
    // The buttons snug around their captions.
    for (QToolButton* b : {m_traffic, m_http, m_graph, m_data})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + 10);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(1);
    strip->addWidget(m_traffic);
    strip->addWidget(m_http);
    strip->addSpacing(3);
    strip->addWidget(m_graph);
    strip->addWidget(m_data);
    strip->addSpacing(3);
    strip->addWidget(m_line);
    strip->addWidget(m_bar);
    strip->addSpacing(3);
    strip->addWidget(m_values);
    strip->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(view, 1);
    layout->addLayout(strip);

    connect(m_http, &QAbstractButton::toggled, this, [this](bool down) {
        // Only the button going down emits; the other button of the pair toggling up is ignored,
        // so each switch sends one signal.
        if (down) emit httpViewChosen(true);
    });
    connect(m_traffic, &QAbstractButton::toggled, this, [this](bool down) {
        if (down) emit httpViewChosen(false);
    });
    // This also follows "График": pressing it raises "Данные", whose toggle to false brings the
    // chart back.
    connect(m_data, &QAbstractButton::toggled, this, [this](bool down) { showData(down); });
    connect(m_line, &QAbstractButton::toggled, this, [this](bool on) {
        // Radio buttons with one parent are exclusive, so the one switching off returns early and
        // only the newly chosen style is set.
        if (!on) return;
        m_series.setStyle(ChartStyle::Line);
        m_trend->refresh();
    });
    connect(m_bar, &QAbstractButton::toggled, this, [this](bool on) {
        if (!on) return;
        m_series.setStyle(ChartStyle::Bar);
        m_trend->refresh();
    });
    // Goes straight to the chart, so a click on the box changes the value labels without passing
    // through setShowValues.
    connect(m_values, &QAbstractButton::toggled, m_trend, &TrendChart::setShowValues);
    connect(m_scale, &QSlider::valueChanged, this, &ChartPanel::scaleMoved);
    // The chart's client width is attached to each press.
    connect(m_trend, &TrendChart::mousePressed, this,
            [this](Qt::MouseButton button, int x) { emit chartPressed(button, x, m_trend->clientWidth()); });
}

void ChartPanel::applyColours(int recvColour, int sendColour) {
    m_trend->setColors(colourFromSetting(recvColour), colourFromSetting(sendColour));
}

void ChartPanel::applyChartSettings(const Settings& settings) {
    // look.values sets both the box and the chart's value labels.
    const ChartLook look = chartLookFromSettings(settings, m_trend->palette());
    m_trend->setLook(look);
    setShowValues(look.values);
}

void ChartPanel::setShowValues(bool on) {
    m_values->setChecked(on);
    m_trend->setShowValues(on);
}

bool ChartPanel::showValues() const {
    return m_values->isChecked();
}

void ChartPanel::setHintsEnabled(bool on) {
    m_trend->setHintsEnabled(on);
}

void ChartPanel::setCostUnit(int64_t byteUnit, std::string currency) {
    m_table->setCostUnit(byteUnit, std::move(currency));
}

bool ChartPanel::showsData() const {
    return m_data->isChecked();
}

void ChartPanel::afterBuild() {
    {
        // Blocked so that checking a style button does not call setStyle on the series and refresh
        // in the middle of the update.
        const QSignalBlocker lineBlock(m_line);
        const QSignalBlocker barBlock(m_bar);
        (m_series.style() == ChartStyle::Bar ? m_bar : m_line)->setChecked(true);
    }
    {
        // The build has put the series' scale back already; moving the slider must not set a
        // maximum of its own (after a reset that would give the empty chart a scale again).
        const QSignalBlocker block(m_scale);
        m_scale->setValue(0);
    }
    refresh();
}

void ChartPanel::refresh() {
    m_table->refresh();
    m_trend->refresh();
}

void ChartPanel::showData(bool on) {
    m_trend->setVisible(!on);
    m_scale->setVisible(!on);
    m_table->setVisible(on);
}

void ChartPanel::scaleMoved(int position) {
    // A chart without points has nothing to scale: the slider only moves.
    if (m_series.pointCount() == 0) return;
    m_series.moveScaleSlider(position);
    m_trend->refresh();
}

} // namespace vdx
