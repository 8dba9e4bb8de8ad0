#pragma once

#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QSlider;
class QSpinBox;

namespace vdx {

struct OptionsContext;
struct Settings;

/// The page "Общие": what is set at start (rules, FTP, hints, window position, the place of the
/// day-count column), the size unit, the defaults of the clipboard report and the processor share.
/// Every control edits its setting as soon as it changes.
class GeneralPage : public QWidget {
    Q_OBJECT
public:
    GeneralPage(OptionsContext& context, QWidget* parent = nullptr);

    /// The controls from the settings.
    void load();

signals:
    /// "Суммы в" changed: every size on screen is to be drawn again.
    void sizeUnitChanged();
    /// "Показывать Hints" changed: hints show or stop showing at once.
    void hintsChanged(bool on);

private:
    QCheckBox* bindBox(const char* name, const QString& caption, std::function<bool&(Settings&)> setting);

    OptionsContext& m_ctx;
    bool m_loading = false;
    std::vector<std::pair<QCheckBox*, std::function<bool&(Settings&)>>> m_boxes;

    QCheckBox* cbWinRul;
    QCheckBox* cbAutoRul;
    QCheckBox* cbOnlyRul;
    QCheckBox* cbMirror;
    QCheckBox* cbAbs;
    QCheckBox* cbFTP;
    QCheckBox* cbHints;
    QCheckBox* cbSavePoz;
    QSpinBox* sePozCnt;
    QButtonGroup* rgFS;
    QCheckBox* cbSRC;
    QCheckBox* cbDST;
    QCheckBox* cbTotal;
    QCheckBox* cbOnlySel;
    QCheckBox* cbFormat;
    QSlider* tbCPUsege;
};

} // namespace vdx
