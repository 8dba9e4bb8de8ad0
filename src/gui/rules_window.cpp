/*
 * Builds the rules tool window: four check boxes above a checkable list of rules, kept in step
 * with a Rules object and a ViewFilter. applyBoxes pushes the box states into both objects.
 * updateEnabling decides which boxes are usable from whether any rule is ticked, and reloadList
 * rebuilds the list from the rules. m_loading keeps itemChanged quiet while the list is rebuilt.
 * rulesWindowFrame computes the on-screen frame, and placeFrom and storePlace move the window from
 * and to the settings.
 */
#include "rules_window.h"

#include "report/rules.h"
#include "report/view_filter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QListWidget>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace vdx {

namespace {

constexpr int kWidth = 200; // the stored place has no width

QCheckBox* makeBox(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(hint);
    return box;
}

} // namespace

RulesWindow::RulesWindow(Rules& rules, ViewFilter& filter, QWidget* parent)
    // A tool window stays above the main window, not above every other program.
    : QWidget(parent, Qt::Tool), m_rules(rules), m_filter(filter) {
    setObjectName(QStringLiteral("RulesWindow"));
    setWindowTitle(QStringLiteral("Правила"));
    setMinimumSize(160, 120);
    resize(kWidth, 300);

    cbUse = makeBox(this, "cbUse", QStringLiteral("Использовать"), QStringLiteral("Использовать правила"));
    cbOnly =
        makeBox(this, "cbOnly", QStringLiteral("Показать только"), QStringLiteral("Показать только правила"));
    cbMirror = makeBox(this, "cbMirror", QStringLiteral("Зеркало Src <=> Dst"),
                       QStringLiteral("Зеркало правил Src <=> Dst "));
    cbAbs = makeBox(this, "cbAbs", QStringLiteral("Полное соответствие"),
                    QStringLiteral("Полное соответствие всем правилам"));
    lbRules = new QListWidget(this);
    lbRules->setObjectName(QStringLiteral("lbRules"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    for (QCheckBox* box : {cbUse, cbOnly, cbMirror, cbAbs})
        layout->addWidget(box);
    layout->addWidget(lbRules, 1);

    // Boxes start as the rules' own switches; the rules switch is off.
    const RuleSwitches sw = m_rules.switches();
    cbOnly->setChecked(sw.only);
    cbMirror->setChecked(sw.mirror);
    cbAbs->setChecked(sw.all);
    // cbUse is still unticked here, so applyBoxes disables the other three boxes and turns the
    // filter's rules off. reloadList then enables cbUse only if some rule is ticked.
    applyBoxes();
    reloadList();

    // clicked is connected rather than toggled because clicked fires only on user interaction, so
    // the setChecked calls in this file do not re-enter boxClicked.
    for (QCheckBox* box : {cbUse, cbOnly, cbMirror, cbAbs})
        connect(box, &QCheckBox::clicked, this, &RulesWindow::boxClicked);
    connect(lbRules, &QListWidget::itemChanged, this, &RulesWindow::itemChanged);
}

void RulesWindow::applyStartState(const Settings& s) {
    // A ticked "Использовать" with no rule ticked could not be unticked (the box is then
    // disabled), so it starts ticked only when some rule is.
    cbUse->setChecked(s.AutoRulez && m_rules.anyTicked());
    cbOnly->setChecked(s.OnlyRulez);
    cbMirror->setChecked(s.MirrorRulez);
    cbAbs->setChecked(s.AbsRulez);
    applyBoxes();
    reloadList();
    // Unlike the constructor, this emits viewChanged, so the main window re-applies the filter for
    // the loaded state.
    emit viewChanged();
}

QRect rulesWindowFrame(const Settings& s, QRect screen, int width, std::optional<QRect> besideFrame) {
    QRect frame;
    if (besideFrame) {
        const QRect main = *besideFrame;
        // Example: with the screen spanning x 0..1919, a main window spanning 100..1800 and a
        // width of 200, left starts at 1801. 2001 overflows 1920, and 100 - 200 = -100 is off
        // screen, so left becomes 1920 - 200 = 1720.
        int left = main.right() + 1;
        if (left + width > screen.right() + 1)
            left = main.left() - width >= screen.left() ? main.left() - width : screen.right() + 1 - width;
        frame = QRect(left, main.top(), width, main.height());
    } else {
        // QRect's right() and bottom() are inclusive, so the exclusive screen edges are passed.
        const RulesWindowPlace place = rulesWindowPlace(s, screen.right() + 1, screen.bottom() + 1);
        frame = QRect(place.left, place.top, width, place.height);
    }
    // The height is capped at the screen height first, so the top clamp below always has low ≤
    // high.
    frame.setHeight(std::min(frame.height(), screen.height()));
    frame.moveLeft(
        std::clamp(frame.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - width)));
    frame.moveTop(std::clamp(frame.top(), screen.top(), screen.bottom() + 1 - frame.height()));
    return frame;
}

void RulesWindow::placeFrom(const Settings& s, QRect screen, std::optional<QRect> besideFrame) {
    // The frame is a little larger than the window inside it once the window system has
    // decorated it.
    const QSize decoration = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    // The frame width includes the decoration, so clamping keeps the decorated window on screen;
    // the inner height is then the frame height minus the decoration. A hidden window counts as
    // having no decoration.
    const QRect frame = rulesWindowFrame(s, screen, kWidth + decoration.width(), besideFrame);
    resize(kWidth, frame.height() - decoration.height());
    move(frame.topLeft());
}

void RulesWindow::storePlace(Settings& s) const {
    // For a top-level widget, x() and y() give the frame's position, while height() is the inner
    // height without the decoration.
    s.RulPozX = x();
    s.RulPozY = y();
    s.RulHeight = height();
}

void RulesWindow::reloadList() {
    // The flag stops the setCheckState calls on the new items from being taken as user ticks in
    // itemChanged.
    m_loading = true;
    const int current = lbRules->currentRow();
    lbRules->clear();
    for (const Settings::Rule& rule : m_rules.list()) {
        auto* item = new QListWidgetItem(QString::fromStdString(rule.title), lbRules);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ruleTicked(rule) ? Qt::Checked : Qt::Unchecked);
    }
    // The previous current row is restored only if it still exists after the rebuild.
    if (current >= 0 && current < lbRules->count()) lbRules->setCurrentRow(current);
    m_loading = false;

    // If no ticked rule is left, cbUse is unticked, and boxClicked turns rules off and emits
    // viewChanged.
    if (!m_rules.anyTicked() && cbUse->isChecked()) {
        cbUse->setChecked(false);
        boxClicked();
    }
    updateEnabling();
}

void RulesWindow::resetForAnalysis() {
    // setChecked does not fire clicked, so boxClicked is called by hand to push the new state and
    // emit viewChanged.
    cbOnly->setChecked(false);
    cbUse->setChecked(false);
    boxClicked();
}

bool RulesWindow::toggleShown() {
    setVisible(!isVisible());
    return isVisible();
}

bool RulesWindow::useTicked() const {
    return cbUse->isChecked();
}

void RulesWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The list is rebuilt on each showing to pick up edits made to the rules while the window was
    // hidden.
    reloadList();
}

void RulesWindow::closeEvent(QCloseEvent* event) {
    // Accepting the close hides this window; closedByUser lets the owner follow that change.
    event->accept();
    emit closedByUser();
}

void RulesWindow::boxClicked() {
    applyBoxes();
    emit viewChanged();
}

void RulesWindow::applyBoxes() {
    const bool use = cbUse->isChecked();
    for (QCheckBox* box : {cbOnly, cbMirror, cbAbs})
        box->setEnabled(use);
    m_filter.setRulesOn(use);
    m_rules.setSwitches({cbOnly->isChecked(), cbMirror->isChecked(), cbAbs->isChecked()});
}

void RulesWindow::itemChanged(QListWidgetItem* item) {
    if (m_loading) return;
    const int row = lbRules->row(item);
    // The list row is used directly as the rule index, which holds only while the list and the
    // rules have the same count and order.
    if (row < 0 || lbRules->count() != m_rules.size()) {
        // The rules changed behind the list's back: show them as they are.
        reloadList();
        emit viewChanged();
        return;
    }
    m_rules.setTicked(row, item->checkState() == Qt::Checked);
    // Unticking the last rule also unticks cbUse. applyBoxes is used rather than boxClicked
    // because viewChanged is emitted below anyway.
    if (!m_rules.anyTicked() && cbUse->isChecked()) {
        cbUse->setChecked(false);
        applyBoxes();
    }
    updateEnabling();
    emit viewChanged();
}

void RulesWindow::updateEnabling() {
    // cbUse is usable only while some rule is ticked; the other three boxes are usable only while
    // cbUse is ticked.
    cbUse->setEnabled(m_rules.anyTicked());
    const bool use = cbUse->isChecked();
    for (QCheckBox* box : {cbOnly, cbMirror, cbAbs})
        box->setEnabled(use);
}

} // namespace vdx
