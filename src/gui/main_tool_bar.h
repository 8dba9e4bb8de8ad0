#pragma once

#include "report/periods.h"

#include <QIcon>
#include <QToolBar>

#include <vector>

class QAction;
class QDateEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace vdx {

/// The main window's tool bar: "Период с" with the period menu ("sbPeriod"), the two date pickers
/// ("dtpBegin", "dtpEnd"), "&Aнализ" ("sbAnaliz"), "FTP" ("sbFTP"), "Очистить" ("sbClear"),
/// "Опции" ("sbOpt"), "Вы&xод" ("sbExit") and the help menu ("sbHelp"). The pickers follow the
/// period menu and keep the first day not after the last.
class MainToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit MainToolBar(QWidget* parent = nullptr);

    Period period() const;
    void setPeriod(DateTime first, DateTime last);

    /// "Стоп!" with the stop image while an analysis runs, "&Aнализ" otherwise; what does
    /// nothing during a run is disabled.
    void setBusy(bool busy);
    /// A stop was asked for: the caption is "&Aнализ" again while the run comes to its end.
    void showStopRequested();
    /// "FTP" becomes "Стоп!" with the stop image while a download runs, and every other control
    /// but "Вы&xод" is disabled; what was disabled for another reason stays so afterwards.
    void setDownloading(bool downloading);
    /// A stop of the download was asked for: "FTP" again.
    void showDownloadStopped();

    /// "Помощь", which also answers F1 where the window adds it.
    QAction* helpAction() const { return m_help; }
    QAction* homePageAction() const { return m_homePage; }
    QAction* mailAction() const { return m_mail; }
    QAction* aboutAction() const { return m_about; }

    QPushButton* ftpButton() const { return sbFTP; }
    QPushButton* optionsButton() const { return sbOpt; }

signals:
    void analyseClicked();
    void ftpClicked();
    void clearClicked();
    void exitClicked();

private:
    QMenu* buildPeriodMenu();
    QMenu* buildHelpMenu();
    void presetChosen(int presetIndex);
    void firstDayPicked();
    void lastDayPicked();

    QToolButton* sbPeriod;
    QDateEdit* dtpBegin;
    QDateEdit* dtpEnd;
    QPushButton* sbAnaliz;
    QPushButton* sbFTP;
    QPushButton* sbClear;
    QPushButton* sbOpt;
    QPushButton* sbExit;
    QToolButton* sbHelp;
    QAction* m_help = nullptr;
    QAction* m_homePage = nullptr;
    QAction* m_mail = nullptr;
    QAction* m_about = nullptr;
    QIcon m_ftpIcon;
    /// The controls the download disabled.
    std::vector<QWidget*> m_disabledByDownload;
};

} // namespace vdx
