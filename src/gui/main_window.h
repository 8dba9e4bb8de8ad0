#pragma once

#include "config/app_paths.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "config/table_file.h"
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
    explicit MainWindow(const AppPaths& paths, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Adds a filter set for one log file chosen by hand (kept for this run only) and makes it
    /// current, as "Выбор" does.
    void addSingleFileSet(const std::string& file);
    void setPeriod(DateTime first, DateTime last);
    Workspace& workspace() { return m_ws; }
    bool busy() const;

public slots:
    void sbAnalizClick();
    void sbClearClick();
    void caseLogClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolBar();
    void buildStatusBar();
    QWidget* buildLeftColumn();
    QWidget* buildRightArea();
    void showTotals();
    void showSourceText();
    void loadStoredData();
    void applySettings();
    void filterSetClicked(const QModelIndex& index);
    void selectCurrentFilterRow();

    Workspace m_ws;
    DisplayOptions m_display;
    AppPaths m_paths;
    TableFileStore m_store;
    IniFile m_ini;
    Settings m_settings;
    QStringList m_startMessages;
    bool m_shown = false;
    QString m_baseCaption;
    bool m_closePending = false;

    QDateEdit* dtpBegin = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QPushButton* sbAnaliz = nullptr;
    QPushButton* sbClear = nullptr;
    QPushButton* sbExit = nullptr;
    QLabel* lSource = nullptr;
    QTableView* dbgFilter = nullptr;
    RecordTableModel* m_filterModel = nullptr;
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
