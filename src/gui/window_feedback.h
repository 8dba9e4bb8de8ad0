#pragma once

#include "platform/feedback.h"

class QLabel;
class QProgressBar;

namespace vdx {

/// Long operations report into the main window's status bar and progress bars and let the
/// window handle its events between lines.
class WindowFeedback : public Feedback {
public:
    WindowFeedback(QLabel* status, QLabel* memory, QProgressBar* step, QProgressBar* period);

    void showStatus(std::string_view text) override;
    void setProgressRange(Bar bar, int maximum) override;
    void setProgress(Bar bar, int position) override;
    void refreshMemoryReadout() override;

protected:
    void handlePendingEvents() override;

private:
    QProgressBar* bar(Bar b) const { return b == Bar::Step ? m_step : m_period; }

    QLabel* m_status;
    QLabel* m_memory;
    QProgressBar* m_step;
    QProgressBar* m_period;
};

} // namespace vdx
