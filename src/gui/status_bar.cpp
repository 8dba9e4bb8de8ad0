/*
 * Builds the main window's status bar from five panels described by kPanels, plus two thin
 * progress bars stacked in one widget at the right. Two WindowFeedback objects share the same
 * status panel, memory panel and bars. feedback() returns the first; downloadFeedback returns the
 * second. An event filter on the memory panel turns a click inside its border into a memory
 * re-read through the first feedback.
 */
#include "status_bar.h"

#include "hints.h"
#include "window_feedback.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

namespace vdx {

namespace {

// Describes one panel: its object name, its minimum width in pixels and its tooltip. A panel's
// index in kPanels is its index in m_panels.
struct PanelLook {
    const char* name;
    int width;
    const char* hint;
};

// The first panel takes what the others leave; the widths are minimums that the texts may widen.
constexpr PanelLook kPanels[] = {{"statusText", 120, ""},
                                 {"recordCount", 60, "Количество записей"},
                                 {"elapsed", 60, "Время обработки"},
                                 {"memory", 74, "Размер занимаемой памяти"},
                                 {"", 50, ""}};

} // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("statusBar"));
    setSizeGripEnabled(true);
    // The count of five matches the entries of kPanels and the size of m_panels.
    for (int i = 0; i < 5; ++i) {
        QLabel* panel = m_panels[i] = new QLabel(this);
        panel->setObjectName(QString::fromLatin1(kPanels[i].name));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(kPanels[i].width);
        setHint(panel, QString::fromUtf8(kPanels[i].hint));
        // The Ignored policy lets the status text shrink below its text width, and the stretch of
        // 1 below gives it the spare room.
        if (i == 0) panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The record count, elapsed time and memory panels are right-aligned.
        if (i >= 1 && i <= 3) panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        addWidget(panel, i == 0 ? 1 : 0);
    }
    // A click strictly inside the memory panel asks the system again.
    m_panels[3]->installEventFilter(this);

    auto* bars = new QWidget(this);
    auto* stack = new QVBoxLayout(bars);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    m_step = new QProgressBar(bars);
    m_period = new QProgressBar(bars);
    m_step->setObjectName(QStringLiteral("PB"));
    m_period->setObjectName(QStringLiteral("PB1"));
    for (QProgressBar* p : {m_step, m_period}) {
        p->setTextVisible(false);
        p->setFixedHeight(7);
        p->setMinimumWidth(100);
        // A range of 0..1 with value 0 shows empty bars until a feedback sets a real range.
        p->setRange(0, 1);
        p->setValue(0);
        stack->addWidget(p);
    }
    addPermanentWidget(bars, 1);

    m_feedback = std::make_unique<WindowFeedback>(m_panels[0], m_panels[3], m_step, m_period);
    m_download = std::make_unique<WindowFeedback>(m_panels[0], m_panels[3], m_step, m_period);
    showCleared();
}

StatusBar::~StatusBar() = default;

Feedback& StatusBar::feedback() {
    return *m_feedback;
}

void StatusBar::showResult(const QString& recordCount, const QString& elapsed) {
    m_panels[1]->setText(recordCount);
    m_panels[2]->setText(elapsed);
}

void StatusBar::showCleared() {
    showResult(QStringLiteral("нет"), QStringLiteral("00:00,000"));
}

QString StatusBar::statusText() const {
    return m_panels[0]->text();
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panels[3] && event->type() == QEvent::MouseButtonPress) {
        // x is in panel coordinates. The bounds exclude one pixel on each side; for a 74-pixel
        // panel, only clicks at 1..72 count.
        const int x = int(static_cast<QMouseEvent*>(event)->position().x());
        if (x > 0 && x < m_panels[3]->width() - 1) m_feedback->refreshMemoryReadout();
    }
    // The event is passed on rather than consumed, so the panel still sees the press.
    return QStatusBar::eventFilter(watched, event);
}

} // namespace vdx
