#pragma once

#include "config/settings.h"
#include "present/report_text.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;

namespace vdx {

/// Asks which parts of the clipboard report to copy and in which unit. The main window keeps
/// one dialog for the whole run, so what the user changes lasts until the end of the run; it
/// is not stored. OK accepts; the window's close button (or Escape) rejects.
class CopyDialog : public QDialog {
    Q_OBJECT
public:
    /// The boxes start from the settings section CopyToBuffer; the unit starts on bytes.
    explicit CopyDialog(const Settings::CopyOptions& defaults, QWidget* parent = nullptr);

    /// Sets the five boxes (not the unit), as at start.
    void setCopyOptions(const Settings::CopyOptions& options);
    /// The boxes and the unit as they stand now.
    ReportOptions options() const;

private:
    QCheckBox* cbSRC;
    QCheckBox* cbDST;
    QCheckBox* cbTotal;
    QCheckBox* cbOnlySel;
    QCheckBox* cbFormat;
    QGroupBox* rgFS;
    QButtonGroup* m_units;
    QPushButton* sbOk;
};

} // namespace vdx
