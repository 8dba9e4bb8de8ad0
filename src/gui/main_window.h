#pragma once

#include "config/app_paths.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "config/table_file.h"
#include "fetch/ftp_client.h"
#include "options/options_dialog.h"
#include "report/periods.h"
#include "session/analysis_run.h"
#include "session/display_hooks.h"
#include "session/recalculation.h"
#include "session/workspace.h"
#include "tables/title_sort.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class QActionGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace vdx {

class AboutDialog;
class ChartPanel;
class CopyDialog;
class LinkLabel;
class RecordTableModel;
class RulesWindow;
class WindowSlider;
class WindowFeedback;

/// The analyser's main window: the period, the analysis command, the summary grids, the traffic
/// and HTTP grids, the chart, the view filter with its time-of-day window, and the status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const AppPaths& paths, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Adds a filter set for one log file chosen by hand (kept for this run only) and makes it
    /// current, as "Выбор" does.
    void addSingleFileSet(const std::string& file);
    void setPeriod(DateTime first, DateTime last);
    Period period() const;
    Workspace& workspace() { return m_ws; }
    const Settings& settings() const { return m_settings; }
    /// An analysis is running.
    bool busy() const;
    /// An FTP download is running.
    bool ftpBusy() const;
    RulesWindow* rulesWindow() const { return m_rulesWindow; }
    OptionsDialog* optionsDialog() const { return m_optionsDialog.get(); }
    /// Shows the options dialog modally on the given page, as "Опции" shows it on the page last
    /// shown; what closing it changed reaches the views.
    void showOptionsPage(OptionsDialog::Page page);
    /// How long the FTP download waits on the server.
    void setFtpLimits(const ftp::Limits& limits) { m_ftpLimits = limits; }

public slots:
    void sbAnalizClick();
    void sbClearClick();
    void caseLogClick();
    /// Rebuilds summaries, totals, chart and cost from the records the view filter accepts.
    void sbReCalcClick();
    /// Asks what to copy and puts the report on the clipboard.
    void sbCopy2ClipClick();
    /// Every view criterion off, then a recalculation over all records.
    void lClearFilterClick();
    /// Shows the options dialog.
    void sbOptClick();
    /// "FTP": downloads the period's logs of every filter set with a remote folder; while the
    /// download runs ("Стоп!") a press stops it. Missing FTP settings open the options dialog on
    /// its FTP page.
    void sbFTPClick();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- construction (main_window.cpp) ------------------------------------------------------------
    void buildToolBar();
    QMenu* buildPeriodMenu();
    QMenu* buildHelpMenu();
    void buildStatusBar();
    QWidget* buildLeftColumn();
    QWidget* buildRightArea();
    QWidget* buildBottomPanel();
    QTableView* makeSummaryGrid(RecordTableModel* model, const char* name);
    void loadStoredData();
    void applySettings();
    void placeRulesWindow();
    void filterSetClicked(const QModelIndex& index);
    void selectCurrentFilterRow();
    void showSourceText();
    void elideSourceText();

    // --- FTP download (main_window_fetch.cpp) --------------------------------------------------------
    /// Enables or disables the tool bar's controls but "FTP" and "Выход", keeping what was
    /// disabled for another reason disabled.
    void setToolbarEnabled(bool on);

    // --- results on screen (main_window_view.cpp) --------------------------------------------------
    void showTotals();
    void showCurrentDestination();
    void showChart(const std::string& costText, const std::vector<std::string>& refusals);
    void fitSummaryColumns(QTableView* grid, int dayColumnPosition);
    void resetSummaryViews();
    void titleClicked(QTableView* grid, int column);
    void refreshSortMarkers();

    // --- options dialog (main_window_options.cpp) ----------------------------------------------------
    void connectOptionsDialog();
    void runOptionsDialog(std::optional<OptionsDialog::Page> page);
    /// The sizes of the summary grids and the totals in the unit chosen now; widths stay.
    void refreshSizeDisplays();
    /// Address cells drawn again: names switched on or off, learned names used or hidden.
    void refreshAddressCells();
    void optionsClosed(bool written);

    // --- view filter, time-of-day window, chart clicks (main_window_view.cpp) ---------------------
    /// What every change of a view criterion ends with: the traffic table re-filtered and the
    /// description shown.
    void applyView();
    /// The description of the criteria in force, green while any is.
    void showViewDescription();
    void showViewDescription(const ViewFilterText& description);
    void resetViewFilter(bool refilter = true);
    void summaryDoubleClicked(QTableView* grid, const QModelIndex& index);
    void logDoubleClicked();
    void logCellClicked(const QModelIndex& index);
    void presetChosen(int presetIndex);
    void firstDayPicked();
    void lastDayPicked();
    void beginSliderMoved(int position);
    void endSliderMoved(int position);
    void showWindowSliders();
    void toggleWindowMode();
    void chartPressed(Qt::MouseButton button, int x, int clientWidth);
    void toggleRulesWindow();
    void runRecalculation();

    Workspace m_ws;
    /// The cell texts of the result tables, for as long as the window lives.
    DisplayHooks m_display{m_ws};
    /// The options dialog hooks itself into the workspace's filter sets and price table while it
    /// lives: it is a member after the workspace, so that it goes first.
    std::unique_ptr<OptionsDialog> m_optionsDialog;
    AppPaths m_paths;
    TableFileStore m_store;
    IniFile m_ini;
    Settings m_settings;
    QStringList m_startMessages;
    bool m_shown = false;
    QString m_baseCaption;
    bool m_closePending = false;
    /// While above 0, criteria change without re-filtering; the last change re-filters once.
    int m_viewBatch = 0;

    TitleSort m_titleSort;
    TimeWindowSliders m_sliders;
    /// The window and its words as the clipboard report prints them.
    ReportWindow m_reportWindow;

    // tool bar
    QToolButton* sbPeriod = nullptr;
    QDateEdit* dtpBegin = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QPushButton* sbAnaliz = nullptr;
    QPushButton* sbFTP = nullptr;
    QPushButton* sbClear = nullptr;
    QPushButton* sbOpt = nullptr;
    QPushButton* sbExit = nullptr;
    QToolButton* sbHelp = nullptr;

    // left column
    QWidget* m_filterPanel = nullptr;
    QSplitter* m_leftSplit = nullptr;
    LinkLabel* CaseLog = nullptr;
    QLabel* lSource = nullptr;
    QString m_sourceText;
    QLabel* m_filterTitle = nullptr;
    QTableView* dbgFilter = nullptr;
    QTableView* dbgSRC = nullptr;
    QTableView* dbgDST = nullptr;

    // right area
    QStackedWidget* m_logStack = nullptr;
    QTableView* dbgLog = nullptr;
    QTableView* dbgHttp = nullptr;
    ChartPanel* m_chartPanel = nullptr;

    // bottom panel
    QLabel* lDays = nullptr;
    QLabel* lRecords = nullptr;
    QLabel* lSum = nullptr;
    QLabel* lRecv = nullptr;
    QLabel* lSend = nullptr;
    QLabel* lIPSrc = nullptr;
    QLabel* lIPDst = nullptr;
    QToolButton* sbReCalc = nullptr;
    QToolButton* sbCopy2Clip = nullptr;
    QLineEdit* ePrice = nullptr;
    LinkLabel* lClearFilter = nullptr;
    QLabel* lFilter = nullptr;
    LinkLabel* lWinRule = nullptr;
    LinkLabel* lPeriod = nullptr;
    QLabel* lS1 = nullptr;
    QLabel* lS = nullptr;
    QLabel* lE1 = nullptr;
    QLabel* lE = nullptr;
    WindowSlider* tbPerS = nullptr;
    WindowSlider* tbPerE = nullptr;

    // status bar
    QLabel* m_panels[5] = {};
    QProgressBar* PB = nullptr;
    QProgressBar* PB1 = nullptr;

    RecordTableModel* m_filterModel = nullptr;
    RecordTableModel* m_srcModel = nullptr;
    RecordTableModel* m_dstModel = nullptr;
    RecordTableModel* m_logModel = nullptr;
    RecordTableModel* m_httpModel = nullptr;
    std::unique_ptr<WindowFeedback> m_feedback;
    /// The FTP download's own stop flag, on the same status bar and progress bars.
    std::unique_ptr<WindowFeedback> m_ftpFeedback;
    ftp::Limits m_ftpLimits;
    /// The tool bar's controls the download disabled.
    std::vector<QWidget*> m_toolbarDisabled;

    RulesWindow* m_rulesWindow = nullptr;
    CopyDialog* m_copyDialog = nullptr;
    AboutDialog* m_aboutDialog = nullptr;
};

} // namespace vdx
