// The main window's FTP download: the "FTP" button, its stop press and the tool bar while it runs.

#include "main_window.h"

#include "gui_text.h"
#include "session/ftp_download.h"
#include "window_feedback.h"

#include <QDateEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace vdx {

bool MainWindow::ftpBusy() const {
    return !m_ftpFeedback->stopRequested();
}

void MainWindow::sbFTPClick() {
    if (ftpBusy()) {
        // Any press while busy stops, also while the connection is being made; the download ends
        // at once and shows its count.
        m_ftpFeedback->requestStop();
        m_ftpFeedback->showStatus(ftp_text::kStopped);
        sbFTP->setText(QStringLiteral("FTP"));
        return;
    }
    // The analysis reads the logs the download would replace.
    if (busy()) return;

    const QIcon idleIcon = sbFTP->icon();
    sbFTP->setText(QStringLiteral("Стоп!"));
    sbFTP->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    setToolbarEnabled(false);
    const FtpDownloadResult result = runFtpDownload(ftpAccessFrom(m_settings), remoteLogSets(m_ws.mFilter),
                                                    period(), *m_ftpFeedback, m_ftpLimits);
    setToolbarEnabled(true);
    sbFTP->setText(QStringLiteral("FTP"));
    sbFTP->setIcon(idleIcon);

    if (result.settingsProblem != FtpSettingsProblem::None) {
        QMessageBox::critical(this, QStringLiteral("Ошибка!"), fromUtf8(*result.failure));
        m_ftpFeedback->showStatus({});
        showOptionsPage(OptionsDialog::Page::Ftp);
        m_ftpFeedback->showStatus(result.statusText);
    } else if (result.failure) {
        QMessageBox::critical(this, QStringLiteral("Ошибка!"), fromUtf8(*result.failure));
    }
    if (m_closePending) close();
}

void MainWindow::setToolbarEnabled(bool on) {
    if (!on) {
        m_toolbarDisabled.clear();
        for (QWidget* control :
             std::initializer_list<QWidget*>{sbPeriod, dtpBegin, dtpEnd, sbAnaliz, sbClear, sbOpt, sbHelp})
            if (control->isEnabled()) {
                control->setEnabled(false);
                m_toolbarDisabled.push_back(control);
            }
        return;
    }
    for (QWidget* control : m_toolbarDisabled)
        control->setEnabled(true);
    m_toolbarDisabled.clear();
}

} // namespace vdx
