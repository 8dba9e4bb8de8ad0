#pragma once

#include "config/app_paths.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "config/table_file.h"
#include "fetch/ftp_client.h"
#include "options/options_dialog.h"
#include "report/periods.h"
#include "session/display_hooks.h"
#include "session/workspace.h"
#include "tables/title_sort.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class QSplitter;

namespace vdx {

class AboutDialog;
class ChartPanel;
class CopyDialog;
class FilterSetPanel;
class HelpWindow;
class HintSwitch;
class MainToolBar;
class DataGrid;
class RulesWindow;
class StatusBar;
class SummaryGrid;
class TotalsBar;
class TrafficPanel;
struct ViewFilterText;

/// The analyser's main window. It owns the session (the tables and everything computed from
/// them) and wires it to its parts, each of which owns its controls: the tool bar, the
/// filter-set panel and the two summary grids on the left, the traffic grids and the chart panel
/// on the right, the totals bar below and the status bar.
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
    HintSwitch& hints() const { return *m_hints; }
    /// The help window, once "Помощь" has opened it.
    HelpWindow* helpWindow() const { return m_helpWindow; }
    OptionsDialog* optionsDialog() const { return m_optionsDialog.get(); }
    /// Shows the options dialog modally on the given page, as "Опции" shows it on the page last
    /// shown; what closing it changed reaches the views.
    void showOptionsPage(OptionsDialog::Page page);
    /// How long the FTP download waits on the server.
    void setFtpLimits(const ftp::Limits& limits) { m_ftpLimits = limits; }

public slots:
    void sbAnalizClick();
    void sbClearClick();
    /// Rebuilds summaries, totals, chart and cost from the records the view filter accepts.
    void sbReCalcClick();
    /// Asks what to copy and puts the report on the clipboard.
    void sbCopy2ClipClick();
    /// Every view criterion off, then a recalculation over all records.
    void lClearFilterClick();
    /// "Помощь" and F1: the help document in the help window, or a message when it is missing.
    void showHelp();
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

private:
    // --- construction and wiring (main_window.cpp) -----------------------------------------------
    QWidget* buildWorkArea();
    int leftColumnWidth() const;
    /// At the first showing: the left column and the chart take what the window's size gives them.
    void fitWorkAreaToWindow();
    void connectParts();
    void loadStoredData();
    void applySettings();
    void placeRulesWindow();
    void currentSetChanged();

    // --- commands and results (main_window_view.cpp) -------------------------------------------------
    void setBusy(bool busy);
    /// What the clearing step leaves on screen: no totals, counts, cost or chart.
    void showResultsCleared();
    void showTotals();
    void showChart(const std::string& costText, const std::vector<std::string>& refusals);
    void showAnalysisErrors(const std::string& report);
    void titleClicked(DataGrid* grid, int field);
    void refreshSortMarkers();
    void runRecalculation();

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
    void showViewDescription();
    void showViewDescription(const ViewFilterText& description);
    void resetViewFilter(bool refilter = true);
    void summaryRowChosen(SummaryGrid* grid, RowId row);
    void logDoubleClicked();
    void addressClicked(AddressSide side, Address address);
    void beginSliderMoved(int position);
    void endSliderMoved(int position);
    void toggleWindowMode();
    void chartPressed(Qt::MouseButton button, int x, int clientWidth);
    void toggleRulesWindow();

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

    ftp::Limits m_ftpLimits;
    TitleSort m_titleSort;
    TimeWindowSliders m_sliders;
    /// The window and its words as the clipboard report prints them.
    ReportWindow m_reportWindow;

    HintSwitch* m_hints = nullptr;
    MainToolBar* m_toolBar = nullptr;
    FilterSetPanel* m_filterPanel = nullptr;
    QSplitter* m_leftSplit = nullptr;
    QSplitter* m_mainSplit = nullptr;
    QSplitter* m_rightSplit = nullptr;
    SummaryGrid* m_src = nullptr;
    SummaryGrid* m_dst = nullptr;
    TrafficPanel* m_traffic = nullptr;
    ChartPanel* m_chartPanel = nullptr;
    TotalsBar* m_totals = nullptr;
    StatusBar* m_status = nullptr;

    RulesWindow* m_rulesWindow = nullptr;
    CopyDialog* m_copyDialog = nullptr;
    AboutDialog* m_aboutDialog = nullptr;
    HelpWindow* m_helpWindow = nullptr;
};

} // namespace vdx
