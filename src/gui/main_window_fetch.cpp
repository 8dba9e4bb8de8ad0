// The main window's FTP download: the "FTP" button, its stop press and the tool bar while it runs.

#include "main_window.h"

#include "gui_text.h"
#include "main_tool_bar.h"
#include "session/ftp_download.h"
#include "status_bar.h"
#include "window_feedback.h"

#include <QMessageBox>

namespace vdx {

bool MainWindow::ftpBusy() const {
    return !m_status->downloadFeedback().stopRequested();
}

void MainWindow::sbFTPClick() {
    WindowFeedback& feedback = m_status->downloadFeedback();
    if (ftpBusy()) {
        // Any press while busy stops, also while the connection is being made; the download ends
        // at once and shows its count.
        feedback.requestStop();
        feedback.showStatus(ftp_text::kStopped);
        m_toolBar->showDownloadStopped();
        return;
    }
    // The analysis reads the logs the download would replace.
    if (busy()) return;

    m_toolBar->setDownloading(true);
    const FtpDownloadResult result = runFtpDownload(ftpAccessFrom(m_settings), remoteLogSets(m_ws.mFilter),
                                                    period(), feedback, m_ftpLimits);
    m_toolBar->setDownloading(false);

    if (result.settingsProblem != FtpSettingsProblem::None) {
        QMessageBox::critical(this, QStringLiteral("Ошибка!"), fromUtf8(*result.failure));
        feedback.showStatus({});
        showOptionsPage(OptionsDialog::Page::Ftp);
        feedback.showStatus(result.statusText);
    } else if (result.failure) {
        QMessageBox::critical(this, QStringLiteral("Ошибка!"), fromUtf8(*result.failure));
    }
    if (m_closePending) close();
}

} // namespace vdx
