#pragma once

#include "config/settings.h"

#include <QRect>
#include <QWidget>

#include <optional>

class QCheckBox;
class QListWidget;
class QListWidgetItem;

namespace vdx {

class Rules;
class ViewFilter;

/// Where the rules window goes on a screen's work area, as a frame rectangle of the given width.
/// A stored place (besideFrame empty) keeps its left, top and height, with a left or top off the
/// screen falling back to 10 and a height beyond it to 120. Without one the window takes the
/// main window's top and height and stands right of it, or left of it when only that side has
/// room, or else at the screen's right edge. Either way the whole window stays on the screen.
QRect rulesWindowFrame(const Settings& s, QRect screen, int width, std::optional<QRect> besideFrame);

/// The small tool window that switches rules on and off: four boxes ("Использовать", "Показать
/// только", "Зеркало Src <=> Dst", "Полное соответствие") and the rule list with a check box per
/// rule. "Использовать" is the view filter's rules switch; the other three are the switches every
/// rules verdict reads. The list mirrors the ticked marks of the rules.
///
/// Every change that can alter what the traffic grid shows or how it is coloured ends with
/// viewChanged(); the main window then re-applies the traffic table's row filter and the filter
/// description.
class RulesWindow : public QWidget {
    Q_OBJECT
public:
    RulesWindow(Rules& rules, ViewFilter& filter, QWidget* parent = nullptr);

    /// The boxes from AutoRulez, OnlyRulez, MirrorRulez and AbsRulez, with their click handling,
    /// and the list reloaded. "Использовать" stays unticked while no rule is ticked.
    void applyStartState(const Settings& s);
    /// Left, top and height from the stored place, corrected when off the screen; without a
    /// stored place (besideFrame given: the main window's frame), beside the main window.
    void placeFrom(const Settings& s, QRect screen, std::optional<QRect> besideFrame = std::nullopt);
    /// Left, top and height into RulPozX, RulPozY and RulHeight.
    void storePlace(Settings& s) const;

    /// The list from the rules with the check boxes from the ticked marks; "Использовать" enabled
    /// only when a rule is ticked (and unticked when none is), the other three boxes exactly when
    /// "Использовать" is ticked. Done on every showing, and after the rules were edited elsewhere.
    void reloadList();
    /// "Показать только" and "Использовать" unticked, with their click handling.
    void resetForAnalysis();
    /// Shows the window when hidden, hides it when shown; returns whether it is shown now.
    bool toggleShown();

    /// Whether "Использовать" is ticked: the state the rules switch is set from.
    bool useTicked() const;

signals:
    /// The rules switch, a rule switch or a ticked mark changed.
    void viewChanged();
    /// The window's close box hid it.
    void closedByUser();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void boxClicked();
    void applyBoxes();
    void itemChanged(QListWidgetItem* item);
    void updateEnabling();

    Rules& m_rules;
    ViewFilter& m_filter;
    bool m_loading = false;

    QCheckBox* cbUse = nullptr;
    QCheckBox* cbOnly = nullptr;
    QCheckBox* cbMirror = nullptr;
    QCheckBox* cbAbs = nullptr;
    QListWidget* lbRules = nullptr;
};

} // namespace vdx
