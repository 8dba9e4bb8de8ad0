#pragma once

#include <QWidget>

class QCheckBox;
class QFontComboBox;
class QSpinBox;

namespace vdx {

class ColourBox;
struct OptionsContext;

/// The page "График": the colours of received and sent traffic, the chart's font and its size,
/// and whether values are written on the chart. The font shows on the chart at once.
class ChartPage : public QWidget {
    Q_OBJECT
public:
    ChartPage(OptionsContext& context, QWidget* parent = nullptr);

    /// The controls from the settings.
    void load();

signals:
    /// The chart's font: the family and the character height in pixels (the size plus 3).
    void fontChanged(const QString& family, int pixelHeight);
    /// A traffic colour changed.
    void coloursChanged();
    /// "Отображать значения" changed.
    void showValuesChanged(bool on);

private:
    void emitFont();

    OptionsContext& m_ctx;
    bool m_loading = false;

    ColourBox* clbRecv;
    ColourBox* clbSend;
    QFontComboBox* TrendFontName;
    QSpinBox* seTrendFontH;
    QCheckBox* cbVal;
};

} // namespace vdx
