#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace vdx {

/// A hint may carry two parts, "short|long": the tooltip shows the short one only.
QString hintText(const QString& hint);
/// The part after the first "|", or an empty text when the hint has none.
QString hintLongText(const QString& hint);

/// Gives a control its hint: the short part as tooltip, the long part (if any) as status tip.
/// Whether it shows is up to the hint switch of the control's window.
void setHint(QWidget* widget, const QString& hint);

/// The hint switch of one window: while hints are off it swallows every tooltip request and
/// every non-empty status tip of the window, of every widget in it and of the windows and
/// dialogs it owns. Hints are off until switched on (the setting ShowHints is off by default).
/// Controls that show hint-like read-outs of their own follow enabledChanged().
class HintSwitch : public QObject {
    Q_OBJECT
public:
    /// Watches owner and everything below it; lives as long as owner does.
    explicit HintSwitch(QWidget* owner);

    bool enabled() const { return m_on; }
    /// Switching hints off withdraws a tooltip that is showing.
    void setEnabled(bool on);

    /// Whether a widget is watched: the owner or one of its descendants, across windows.
    bool watches(const QObject* object) const;

signals:
    void enabledChanged(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_owner;
    bool m_on = false;
};

} // namespace vdx
