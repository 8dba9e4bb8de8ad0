#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QGroupBox;
class QPushButton;
class QToolButton;

namespace vdx {

class EditableTableModel;
class FieldEdit;
class RecordGrid;
class RecordTable;
class TableNavigator;
struct OptionsContext;

/// The page "Vardex": the filter sets with their navigator and the import of the metering
/// service's configuration, and the fields of the current set: its name, and the folder and
/// template of its packet logs and of its HTTP host logs. Each group's hint shows the file its
/// folder and template name now.
class VardexPage : public QWidget {
    Q_OBJECT
public:
    VardexPage(OptionsContext& context, QWidget* parent = nullptr);

    /// Where the import looks for the configuration file before it asks for one.
    using ConfigurationLookup = std::function<std::optional<std::string>()>;
    void setConfigurationLookup(ConfigurationLookup lookup) { m_lookup = std::move(lookup); }

    /// The examples of a filter set that became current, led by "Пример: ".
    void showExamples(const RecordTable& filters);
    /// The import command ("Импорт").
    void importConfiguration();

signals:
    /// The import set the local address range.
    void localRangeImported();

private:
    void chooseFolder(int field);
    void maskTyped(QGroupBox* group, FieldEdit* path, FieldEdit* mask);

    OptionsContext& m_ctx;
    ConfigurationLookup m_lookup;
    EditableTableModel* m_model;
    RecordGrid* m_grid;
    TableNavigator* m_navigator;
    QPushButton* sbFImp;
    FieldEdit* dbeName;
    QGroupBox* gbPP;
    FieldEdit* dbePath;
    QToolButton* deLocPath;
    FieldEdit* dbeMask;
    QGroupBox* gbPH;
    FieldEdit* dbeHostPath;
    QToolButton* deHostPath;
    FieldEdit* dbeHostMask;
};

} // namespace vdx
