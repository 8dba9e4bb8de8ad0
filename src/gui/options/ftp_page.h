#pragma once

#include <QWidget>

class QLineEdit;

namespace vdx {

class EditableTableModel;
class FieldEdit;
class RecordGrid;
struct OptionsContext;

/// The page "FTP соединение": the server, port, login and password of the FTP access, and the
/// remote folder of each filter set.
class FtpPage : public QWidget {
    Q_OBJECT
public:
    FtpPage(OptionsContext& context, QWidget* parent = nullptr);

    /// The edits from the settings.
    void load();

private:
    OptionsContext& m_ctx;
    bool m_loading = false;

    QLineEdit* eHost;
    QLineEdit* ePort;
    QLineEdit* eUser;
    QLineEdit* ePass;
    EditableTableModel* m_model;
    RecordGrid* m_grid;
    FieldEdit* dberPath;
};

} // namespace vdx
