/*
 * Implements Feedback over main-window widgets: a status label, a memory label and two progress
 * bars chosen by Bar, and lets queued events run between steps.
 */
#include "window_feedback.h"

#include "platform/process_memory.h"
#include "present/number_format.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace vdx {

WindowFeedback::WindowFeedback(QLabel* status, QLabel* memory, QProgressBar* step, QProgressBar* period)
    : m_status(status), m_memory(memory), m_step(step), m_period(period) {}

void WindowFeedback::showStatus(std::string_view text) {
    m_status->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    // repaint draws at once, so the text appears even while a long operation keeps the event loop
    // from running.
    m_status->repaint();
}

void WindowFeedback::setProgressRange(Bar b, int maximum) {
    // A negative maximum is clamped to 0.
    bar(b)->setRange(0, maximum > 0 ? maximum : 0);
}

void WindowFeedback::setProgress(Bar b, int position) {
    QProgressBar* p = bar(b);
    // A position past the maximum raises the maximum: a range of 100 and a position of 120 give a
    // maximum of 120.
    if (position > p->maximum()) p->setMaximum(position);
    p->setValue(position);
}

void WindowFeedback::refreshMemoryReadout() {
    const auto bytes = residentMemoryBytes();
    // When no memory figure is available, the read-out shows "0".
    m_memory->setText(
        QString::fromStdString(bytes ? formatValues("%.0n", {double(*bytes)}) : std::string("0")));
}

void WindowFeedback::handlePendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace vdx
