#include "hints.h"

#include <QApplication>
#include <QEvent>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QWidget>

namespace vdx {

QString hintText(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return (bar < 0 ? hint : hint.left(bar)).trimmed();
}

QString hintLongText(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : hint.mid(bar + 1).trimmed();
}

void setHint(QWidget* widget, const QString& hint) {
    widget->setToolTip(hintText(hint));
    widget->setStatusTip(hintLongText(hint));
}

HintSwitch::HintSwitch(QWidget* owner) : QObject(owner), m_owner(owner) {
    // Tooltip events go to whatever widget is under the pointer, dialogs and tool windows
    // included: the application's filter sees them all and keeps to the owner's.
    qApp->installEventFilter(this);
}

void HintSwitch::setEnabled(bool on) {
    if (on == m_on) return;
    m_on = on;
    if (!on && QToolTip::isVisible()) QToolTip::hideText();
    emit enabledChanged(on);
}

bool HintSwitch::watches(const QObject* object) const {
    for (const QObject* o = object; o; o = o->parent())
        if (o == m_owner) return true;
    return false;
}

bool HintSwitch::eventFilter(QObject* watched, QEvent* event) {
    if (!m_on) {
        const bool hint =
            event->type() == QEvent::ToolTip ||
            // An empty status tip clears the status bar and must always pass.
            (event->type() == QEvent::StatusTip && !static_cast<QStatusTipEvent*>(event)->tip().isEmpty());
        if (hint && watches(watched)) return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vdx
