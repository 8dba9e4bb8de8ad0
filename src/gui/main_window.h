#pragma once

#include "ingest/analysis_run.h"
#include "present/display_hooks.h"
#include "workspace.h"

#include <QMainWindow>

#include <memory>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace vdx {

class RecordTableModel;
class WindowFeedback;

/// The analyser's main window: the period, the analysis command, the summary grids, the traffic
/// grid, the totals and the status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    /// The logs the analysis reads until the user picks another file.
    void setLogSource(const LogSource& source);
    void setPeriod(DateTime first, DateTime last);
    Workspace& workspace() { return m_ws; }
    bool busy() const;

public slots:
    void sbAnalizClick();
    void sbClearClick();
    void caseLogClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBar();
    void buildStatusBar();
    QWidget* buildLeftColumn();
    QWidget* buildRightArea();
    void showTotals();
    void showSourceText();

    Workspace m_ws;
    DisplayOptions m_display;
    LogSource m_source;
    RunSettings m_settings;
    QString m_baseCaption;
    bool m_closePending = false;

    QDateEdit* dtpBegin = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QPushButton* sbAnaliz = nullptr;
    QPushButton* sbClear = nullptr;
    QPushButton* sbExit = nullptr;
    QLabel* lSource = nullptr;
    QTableView* dbgSRC = nullptr;
    QTableView* dbgDST = nullptr;
    QTableView* dbgLog = nullptr;
    QLabel* lRecv = nullptr;
    QLabel* lSend = nullptr;
    QLabel* lIPSrc = nullptr;
    QLabel* lIPDst = nullptr;
    QLabel* m_panels[5] = {};
    QProgressBar* PB = nullptr;
    QProgressBar* PB1 = nullptr;

    RecordTableModel* m_srcModel = nullptr;
    RecordTableModel* m_dstModel = nullptr;
    RecordTableModel* m_logModel = nullptr;
    std::unique_ptr<WindowFeedback> m_feedback;
};

} // namespace vdx
