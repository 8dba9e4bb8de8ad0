#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vdx {

class ColourBox;
struct OptionsContext;

/// The page "Правила": the rule list with a check mark per rule, and the editor of one rule (its
/// mask, its kind, its colour and whether matching records belong in the report) with the
/// commands "Доб./Обн." and "Удалить". The list is the workspace's rule list itself.
class RulesPage : public QWidget {
    Q_OBJECT
public:
    RulesPage(OptionsContext& context, QWidget* parent = nullptr);

    /// What showing the dialog does: the selected rule (the first when none is) is selected again
    /// and loaded into the editor, and every check mark follows its rule. With no rules the editor
    /// is left as it is.
    void load();
    /// The check marks from the rules, when they were changed in the rules window.
    void showTicks();

signals:
    /// A rule was added, replaced, deleted, ticked or unticked.
    void rulesChanged();

private:
    void fillList();
    void select(int index);
    void addOrUpdate();
    void remove();
    void itemChanged(QListWidgetItem* item);

    OptionsContext& m_ctx;
    bool m_filling = false;

    QListWidget* clbColor;
    QLineEdit* eValue;
    QButtonGroup* rgType;
    ColourBox* cbColor;
    QCheckBox* cbShow;
    QPushButton* sbAdd;
    QPushButton* sbDel;
};

} // namespace vdx
