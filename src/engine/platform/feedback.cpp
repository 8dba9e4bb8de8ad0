/*
 * Sleeps for pause and lets pumpSlow hand events to handlePendingEvents at most once per
 * m_interval.
 */
#include "feedback.h"

#include <thread>

namespace vdx {

void Feedback::pause(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Feedback::pumpSlow() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastPump < m_interval) return;
    m_lastPump = now;
    handlePendingEvents();
}

} // namespace vdx
