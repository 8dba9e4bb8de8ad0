#include "hints.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QWidget>

namespace vdx {

namespace {

bool g_hintsOn = false;

} // namespace

QString hintText(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return (bar < 0 ? hint : hint.left(bar)).trimmed();
}

QString hintLongText(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : hint.mid(bar + 1).trimmed();
}

void setHint(QWidget* widget, const QString& hint) {
    HintSwitch::install();
    widget->setToolTip(hintText(hint));
    widget->setStatusTip(hintLongText(hint));
}

void HintSwitch::install() {
    static QPointer<HintSwitch> installed;
    if (installed || !qApp) return;
    installed = new HintSwitch(qApp);
    qApp->installEventFilter(installed);
}

bool HintSwitch::eventFilter(QObject* watched, QEvent* event) {
    if (!g_hintsOn) {
        if (event->type() == QEvent::ToolTip) return true;
        // An empty status tip clears the status bar and must always pass.
        if (event->type() == QEvent::StatusTip && !static_cast<QStatusTipEvent*>(event)->tip().isEmpty())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void setHintsEnabled(bool on) {
    HintSwitch::install();
    g_hintsOn = on;
    if (!on) QToolTip::hideText();
}

bool hintsEnabled() {
    return g_hintsOn;
}

} // namespace vdx
