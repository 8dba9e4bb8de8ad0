#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace vdx {

/// A hint may carry two parts, "short|long": the tooltip shows the short one only.
QString hintText(const QString& hint);
/// The part after the first "|", or an empty text when the hint has none.
QString hintLongText(const QString& hint);

/// Gives a control its hint: the short part as tooltip, the long part (if any) as status tip.
/// Installs the hint switch, so that the hint shows only while hints are on.
void setHint(QWidget* widget, const QString& hint);

/// The application-wide switch of the hints. While hints are off it swallows every tooltip
/// request and every non-empty status tip, whatever control asks; controls that show hint-like
/// read-outs of their own ask hintsEnabled() first.
class HintSwitch : public QObject {
    Q_OBJECT
public:
    /// Installs the switch on the application once; later calls do nothing. Needs the
    /// application object.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

/// Hints are off until switched on (the setting ShowHints is off by default). Switching them
/// off withdraws a tooltip that is showing.
void setHintsEnabled(bool on);
bool hintsEnabled();

} // namespace vdx
