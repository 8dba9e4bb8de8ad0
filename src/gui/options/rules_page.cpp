/*
 * Shows the workspace's rule list as a checkable list and edits one rule at a time. A click on an
 * item loads that rule into the editor fields through select. The add/update and delete buttons
 * change the workspace list through its Rules methods, rebuild the list with fillList and emit
 * rulesChanged. Ticking an item writes straight to its rule. m_filling is set while the list is
 * rebuilt or its marks are reset, so those check changes are not written back. List row i is rule
 * i of the workspace list.
 */
#include "rules_page.h"

#include "colour_box.h"
#include "hints.h"
#include "options_context.h"
#include "prompts.h"
#include "report/rules.h"
#include "session/workspace.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vdx {

RulesPage::RulesPage(OptionsContext& context, QWidget* parent) : QWidget(parent), m_ctx(context) {
    setObjectName(QStringLiteral("pageRules"));
    clbColor = new QListWidget(this);
    clbColor->setObjectName(QStringLiteral("clbColor"));
    // itemChanged also fires for the items and marks that fillList and showTicks set; itemChanged
    // ignores those through m_filling.
    connect(clbColor, &QListWidget::itemChanged, this, &RulesPage::itemChanged);
    connect(clbColor, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { select(clbColor->row(item)); });

    eValue = new QLineEdit(this);
    eValue->setObjectName(QStringLiteral("eValue"));
    setHint(eValue, QStringLiteral("Для задания маски используй * или ?"));

    auto* types = new QGroupBox(QStringLiteral("Тип"), this);
    types->setObjectName(QStringLiteral("rgType"));
    rgType = new QButtonGroup(types);
    auto* typeColumn = new QVBoxLayout(types);
    typeColumn->setSpacing(2);
    // Each button's id is its kind index, so checkedId gives the kind, or -1 when no button is
    // checked.
    for (int type = 0; type < kRuleKindCount; ++type) {
        auto* radio = new QRadioButton(QString::fromUtf8(ruleKind(type)->caption), types);
        radio->setObjectName(QStringLiteral("rgType%1").arg(type));
        rgType->addButton(radio, type);
        typeColumn->addWidget(radio);
    }

    cbColor = new ColourBox(context.prompts, this);
    cbColor->setObjectName(QStringLiteral("cbColor"));
    cbShow = new QCheckBox(QStringLiteral("Отображать в отчете"), this);
    cbShow->setObjectName(QStringLiteral("cbShow"));
    cbShow->setChecked(true);

    sbAdd = new QPushButton(QStringLiteral("Доб./Обн."), this);
    sbAdd->setObjectName(QStringLiteral("sbAdd"));
    // Without auto-default, a focused button does not become the default button that Enter
    // presses.
    sbAdd->setAutoDefault(false);
    setHint(sbAdd, QStringLiteral("Добавить/Обновить запись"));
    sbDel = new QPushButton(QStringLiteral("Удалить"), this);
    sbDel->setObjectName(QStringLiteral("sbDel"));
    sbDel->setAutoDefault(false);
    setHint(sbDel, QStringLiteral("Удалить запись"));
    connect(sbAdd, &QPushButton::clicked, this, &RulesPage::addOrUpdate);
    connect(sbDel, &QPushButton::clicked, this, &RulesPage::remove);

    auto* editor = new QGridLayout;
    editor->addWidget(new QLabel(QStringLiteral("Значение"), this), 0, 0);
    editor->addWidget(eValue, 1, 0);
    editor->addWidget(types, 2, 0);
    editor->addWidget(new QLabel(QStringLiteral("Цвет"), this), 3, 0);
    editor->addWidget(cbColor, 4, 0);
    editor->addWidget(cbShow, 5, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sbAdd);
    buttons->addWidget(sbDel);
    editor->addLayout(buttons, 6, 0);
    editor->setRowStretch(7, 1);

    auto* list = new QVBoxLayout;
    list->addWidget(new QLabel(QStringLiteral("Список правил"), this));
    list->addWidget(clbColor, 1);
    auto* columns = new QHBoxLayout(this);
    columns->addLayout(list, 3);
    columns->addLayout(editor, 2);
    fillList();
}

void RulesPage::fillList() {
    m_filling = true;
    // The current row is restored only if it still exists. For example, row 4 of a list cut to
    // three rules leaves no current row.
    const int current = clbColor->currentRow();
    clbColor->clear();
    for (const Settings::Rule& rule : m_ctx.ws.rules.list()) {
        auto* item = new QListWidgetItem(QString::fromStdString(rule.title), clbColor);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ruleTicked(rule) ? Qt::Checked : Qt::Unchecked);
    }
    // The restore runs inside m_filling, so it is not taken for a user change.
    if (current >= 0 && current < clbColor->count()) clbColor->setCurrentRow(current);
    m_filling = false;
}

void RulesPage::load() {
    fillList();
    // With rules, a current row of -1 becomes 0.
    if (clbColor->count() == 0) return;
    select(std::max(0, clbColor->currentRow()));
}

void RulesPage::showTicks() {
    const auto& rules = m_ctx.ws.rules.list();
    // Different counts mean rules were added or removed, so the list is rebuilt. Otherwise only
    // the marks change, which keeps the selection and the scroll position.
    if (int(rules.size()) != clbColor->count()) {
        fillList();
        return;
    }
    m_filling = true;
    for (int i = 0; i < clbColor->count(); ++i)
        clbColor->item(i)->setCheckState(ruleTicked(rules[size_t(i)]) ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

void RulesPage::select(int index) {
    const auto& rules = m_ctx.ws.rules.list();
    // An index outside the list changes nothing.
    if (index < 0 || index >= int(rules.size())) return;
    clbColor->setCurrentRow(index);
    const Settings::Rule& rule = rules[size_t(index)];
    // The kNoValue marker is shown as an empty edit rather than as its own text.
    eValue->setText(rule.Value == Settings::Rule::kNoValue ? QString() : QString::fromStdString(rule.Value));
    if (QAbstractButton* type = rgType->button(ruleType(rule))) {
        type->setChecked(true);
    } else if (QAbstractButton* checked = rgType->checkedButton()) {
        // A rule of no known kind shows no kind.
        rgType->setExclusive(false);
        checked->setChecked(false);
        rgType->setExclusive(true);
    }
    // A rule without a colour leaves the colour box showing the last colour.
    if (const std::optional<int> colour = ruleColour(rule)) cbColor->setColour(*colour);
    cbShow->setChecked(ruleShows(rule));
}

void RulesPage::addOrUpdate() {
    // The Rules method decides between adding, replacing and refusing. It may put Yes/No questions
    // to the user through the callback, whose answer is true for Yes.
    const Rules::EditResult result = m_ctx.ws.rules.addOrUpdate(
        eValue->text().toStdString(), rgType->checkedId(), cbColor->colour(), cbShow->isChecked(),
        [this](const std::string& question) {
            return m_ctx.prompts.ask(this, QStringLiteral("Внимание!"), QString::fromStdString(question));
        });
    // Any other outcome leaves the list as it is and emits nothing.
    if (result.outcome != Rules::EditOutcome::Added && result.outcome != Rules::EditOutcome::Replaced) return;
    fillList();
    // result.index is the position of the added or replaced rule, which is selected after the
    // rebuild.
    clbColor->setCurrentRow(result.index);
    emit rulesChanged();
}

void RulesPage::remove() {
    const int index = clbColor->currentRow();
    // When remove reports that nothing was removed, the list is not rebuilt and no signal is sent.
    if (!m_ctx.ws.rules.remove(index)) return;
    fillList();
    // After a delete the first rule is loaded into the editor, if one is left.
    if (clbColor->count() > 0) select(0);
    emit rulesChanged();
}

void RulesPage::itemChanged(QListWidgetItem* item) {
    if (m_filling) return;
    const int index = clbColor->row(item);
    // The index is checked against the rule count before the mark is written.
    if (index < 0 || index >= m_ctx.ws.rules.size()) return;
    m_ctx.ws.rules.setTicked(index, item->checkState() == Qt::Checked);
    emit rulesChanged();
}

} // namespace vdx
