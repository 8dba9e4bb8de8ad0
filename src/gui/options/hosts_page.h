#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vdx {

class EditableTableModel;
class NameService;
class RecordGrid;
class ScanFeedback;
class TableNavigator;
struct OptionsContext;

/// The page "Хосты": the host names typed by hand, found by the scanner or learned from the HTTP
/// log (those in the sent-traffic colour), whether address cells show names, whether learned
/// names are used, the network scanner, and the local address range.
class HostsPage : public QWidget {
    Q_OBJECT
public:
    using StatusSink = std::function<void(std::string_view)>;
    HostsPage(OptionsContext& context, StatusSink status, QWidget* parent = nullptr);
    ~HostsPage() override;

    /// The controls from the settings.
    void load();
    /// The name service the scanner asks; the system's resolver unless set.
    void setNameService(NameService* service);
    bool scanning() const { return m_scanning; }
    /// Asks a running scan to stop, as "Стоп!" does.
    void stopScan();

    /// The scanner's command ("Сканер", "Стоп!" while it runs).
    void sbNetScanClick();

signals:
    /// What address cells show changed: names on or off, learned names used or not.
    void namesChanged();

private:
    void endScanLook();

    OptionsContext& m_ctx;
    bool m_loading = false;
    bool m_scanning = false;
    std::unique_ptr<NameService> m_systemService;
    NameService* m_service;
    std::unique_ptr<ScanFeedback> m_scanFeedback;
    StatusSink m_status;

    EditableTableModel* m_model;
    RecordGrid* dbgHosts;
    TableNavigator* m_navigator;
    QButtonGroup* rgResolv;
    QCheckBox* cbHttp;
    QLineEdit* eScanIP;
    QPushButton* sbNetScan;
    QProgressBar* m_scanBar;
    QLineEdit* eLocal;
};

} // namespace vdx
