#include "scan_feedback.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace vdx {

ScanFeedback::ScanFeedback(QProgressBar* bar, StatusSink status) : m_bar(bar), m_status(std::move(status)) {}

void ScanFeedback::showStatus(std::string_view text) {
    if (m_status) m_status(text);
}

void ScanFeedback::setProgressRange(Bar, int maximum) {
    // A bar of maximum 0 would show the busy animation: an empty range still has room for one.
    m_bar->setRange(0, std::max(1, maximum));
}

void ScanFeedback::setProgress(Bar, int position) {
    m_bar->setValue(std::min(position, m_bar->maximum()));
}

void ScanFeedback::handlePendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace vdx
