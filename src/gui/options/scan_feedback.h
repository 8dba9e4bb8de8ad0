#pragma once

#include "platform/feedback.h"

#include <functional>
#include <string_view>

class QProgressBar;

namespace vdx {

/// What the network scanner reports while it runs from the hosts page: progress on the scanner
/// group's own bar, the address being looked up in the main window's status panel, and the
/// window's events handled while it waits.
class ScanFeedback : public Feedback {
public:
    using StatusSink = std::function<void(std::string_view)>;
    ScanFeedback(QProgressBar* bar, StatusSink status);

    void showStatus(std::string_view text) override;
    void setProgressRange(Bar bar, int maximum) override;
    void setProgress(Bar bar, int position) override;

protected:
    void handlePendingEvents() override;

private:
    QProgressBar* m_bar;
    StatusSink m_status;
};

} // namespace vdx
