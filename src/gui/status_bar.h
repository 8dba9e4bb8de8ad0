#pragma once

#include <QStatusBar>

#include <memory>

class QLabel;
class QProgressBar;

namespace vdx {

class Feedback;
class WindowFeedback;

/// The main window's status bar: five panels (the status text "statusText", the record count
/// "recordCount", the elapsed time "elapsed", the memory read-out "memory" and an empty one) and
/// the two progress bars "PB" (within one step) and "PB1" (over the period), stacked at its
/// right. A click strictly inside the memory panel reads the memory size again. Long operations
/// report into it through feedback().
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;

    /// The analysis, the clearing and the recalculation report here; its stop flag is theirs.
    Feedback& feedback();
    WindowFeedback& windowFeedback() { return *m_feedback; }
    /// The FTP download reports on the same panels and bars with a stop flag of its own.
    WindowFeedback& downloadFeedback() { return *m_download; }

    /// The record count and the elapsed time of the last analysis or recalculation.
    void showResult(const QString& recordCount, const QString& elapsed);
    /// "нет" and "00:00,000", as after a clearing.
    void showCleared();

    QString statusText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_panels[5] = {};
    QProgressBar* m_step = nullptr;
    QProgressBar* m_period = nullptr;
    std::unique_ptr<WindowFeedback> m_feedback;
    std::unique_ptr<WindowFeedback> m_download;
};

} // namespace vdx
