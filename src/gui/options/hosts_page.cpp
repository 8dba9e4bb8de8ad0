/*
 * Builds the "Хосты" page: an editable grid over the shared hosts table editor with its navigator,
 * the name-resolution radio group, the HTTP-log switch, the scanner with its progress bar, and the
 * local-range edit. The scanner runs synchronously inside sbNetScanClick and reports through a
 * ScanFeedback that drives the bar and the status sink. m_scanning is true only while scan() is
 * running; during that time a second click, or stopScan, just asks the scan to stop. Lookups go
 * through m_service, which points to the page's own system service unless setNameService supplies
 * another.
 */
#include "hosts_page.h"

#include "config/settings.h"
#include "gui_text.h"
#include "hints.h"
#include "models/editable_table_model.h"
#include "names/host_name_cache.h"
#include "names/network_scanner.h"
#include "names/system_name_service.h"
#include "options_context.h"
#include "prompts.h"
#include "record_grid.h"
#include "scan_feedback.h"
#include "session/workspace.h"
#include "table_editor.h"
#include "table_navigator.h"
#include "tables/schemas.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vdx {
namespace {

/// The address column is typed through the mask of four groups of up to three digits.
class AddressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the default editor and adds the mask only when that editor is a line edit. In the mask
    // each 0 accepts an optional digit, so each group takes one to three digits, and _ marks
    // places not yet filled.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setInputMask(QStringLiteral("000.000.000.000;_"));
        return editor;
    }
};

} // namespace

HostsPage::HostsPage(OptionsContext& context, StatusSink status, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_systemService(std::make_unique<SystemNameService>()),
      m_service(m_systemService.get()), m_status(std::move(status)) {
    setObjectName(QStringLiteral("pageHosts"));

    m_model = new EditableTableModel(context.hosts, {ResolvField::HostName, ResolvField::IP_}, this);
    m_model->setEditable(ResolvField::HostName);
    // The typed address is not stored as plain text. It is handed to
    // HostNameCache::enterAddressText inside editor.enter, which supplies the editor's record
    // table.
    m_model->setEditable(ResolvField::IP_, [](TableEditor& editor, int, const QString& text) {
        return editor.enter([&](RecordTable& t) { HostNameCache::enterAddressText(t, text.toStdString()); });
    });
    // Names learned from the HTTP log are drawn in the colour of sent traffic.
    m_model->setCellColour([this](RowId row, int) -> std::optional<QColor> {
        // Returning nullopt leaves the cell in the grid's usual colour. The colour is read from
        // the settings on each call, so a changed GrafColorSend shows on the next paint.
        if (!m_ctx.ws.mResolv.boolAt(row, ResolvField::fromHttp)) return std::nullopt;
        return colourFromSetting(m_ctx.settings.GrafColorSend);
    });
    dbgHosts = new RecordGrid(*m_model, context.prompts, this);
    dbgHosts->setObjectName(QStringLiteral("dbgHosts"));
    dbgHosts->setItemDelegateForColumn(1, new AddressDelegate(dbgHosts));
    dbgHosts->setColumnWidth(0, 118);
    dbgHosts->setColumnWidth(1, 89);
    dbgHosts->horizontalHeader()->setStretchLastSection(true);
    m_navigator = new TableNavigator(context.hosts, context.prompts, TableNavigator::All,
                                     QStringLiteral("hostsNavigator"), this);

    auto* names = new QGroupBox(QStringLiteral("Имена хостов"), this);
    names->setObjectName(QStringLiteral("rgResolv"));
    rgResolv = new QButtonGroup(names);
    auto* namesColumn = new QVBoxLayout(names);
    namesColumn->setSpacing(2);
    int id = 0;
    for (const char* caption : {"Не определять", "Определять на лету"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(caption), names);
        radio->setObjectName(QStringLiteral("rgResolv%1").arg(id));
        rgResolv->addButton(radio, id++);
        namesColumn->addWidget(radio);
    }
    // The choice id is stored as Resolv, and only id 1 ("Определять на лету") switches name
    // resolution on. setChecked in load emits no idClicked, so this handler needs no m_loading
    // guard.
    connect(rgResolv, &QButtonGroup::idClicked, this, [this](int choice) {
        m_ctx.settings.Resolv = choice;
        m_ctx.ws.hostNames.setResolv(choice == 1);
        emit namesChanged();
    });
    cbHttp = new QCheckBox(QStringLiteral("Брать из http-log'a"), this);
    cbHttp->setObjectName(QStringLiteral("cbHttp"));
    connect(cbHttp, &QCheckBox::toggled, this, [this](bool on) {
        // Unlike the radio group, this handler needs the guard, because setChecked in load emits
        // toggled.
        if (m_loading) return;
        // Learned names disappear from the grid and from display at once, or come back.
        if (auto failure = m_ctx.hosts.store())
            m_ctx.prompts.tell(this, QStringLiteral("Ошибка!"), QString::fromStdString(*failure));
        // A refused pending edit is reported, but the switch still takes effect.
        m_ctx.settings.AddrFromHTTP = on;
        m_ctx.ws.hostNames.setAddrFromHttp(on);
        emit namesChanged();
    });

    auto* range = new QGroupBox(QStringLiteral("IP диапазон"), this);
    range->setObjectName(QStringLiteral("gbScan"));
    eScanIP = new QLineEdit(range);
    eScanIP->setObjectName(QStringLiteral("eScanIP"));
    setHint(eScanIP, QStringLiteral("Маска IP адресов (10.1.0-5.1-255)"));
    auto* example = new QLabel(QStringLiteral("ex: 192.168.1-5.1-225"), range);
    setHint(example, QStringLiteral("Для задания маски используй *"));
    sbNetScan = new QPushButton(QStringLiteral("Сканер"), range);
    sbNetScan->setObjectName(QStringLiteral("sbNetScan"));
    sbNetScan->setAutoDefault(false);
    setHint(sbNetScan, QStringLiteral("Определение по IP адресам имен машин"));
    connect(sbNetScan, &QPushButton::clicked, this, &HostsPage::sbNetScanClick);
    m_scanBar = new QProgressBar(range);
    m_scanBar->setObjectName(QStringLiteral("scanProgress"));
    m_scanBar->setTextVisible(false);
    m_scanBar->setFixedHeight(6);
    // A range of 0..1 at value 0 shows an empty bar; endScanLook restores this idle state after
    // each scan.
    m_scanBar->setRange(0, 1);
    m_scanBar->setValue(0);
    auto* rangeGrid = new QGridLayout(range);
    rangeGrid->setVerticalSpacing(2);
    rangeGrid->addWidget(eScanIP, 0, 0);
    rangeGrid->addWidget(sbNetScan, 0, 1, 2, 1);
    rangeGrid->addWidget(example, 1, 0);
    rangeGrid->addWidget(m_scanBar, 2, 0, 1, 2);
    // ScanFeedback gets the bar to drive and a callback for status text. The callback checks
    // m_status because the sink passed in may be empty.
    m_scanFeedback = std::make_unique<ScanFeedback>(m_scanBar, [this](std::string_view text) {
        if (m_status) m_status(text);
    });

    eLocal = new QLineEdit(this);
    eLocal->setObjectName(QStringLiteral("eLocal"));
    setHint(eLocal, QStringLiteral("IP диапазон локальных адресов 10.1.*.*"));
    // textEdited, unlike textChanged, is not emitted by setText, so load can fill this edit
    // without an m_loading guard.
    connect(eLocal, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_ctx.settings.LAT = text.toStdString(); });

    auto* right = new QVBoxLayout;
    right->addWidget(names);
    right->addWidget(cbHttp);
    right->addWidget(range);
    right->addWidget(new QLabel(QStringLiteral("Локальная сеть"), this));
    right->addWidget(eLocal);
    right->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(dbgHosts, 1);
    left->addWidget(m_navigator);
    auto* columns = new QHBoxLayout(this);
    columns->addLayout(left, 1);
    columns->addLayout(right);
}

HostsPage::~HostsPage() = default;

void HostsPage::load() {
    m_loading = true;
    if (QAbstractButton* choice = rgResolv->button(m_ctx.settings.Resolv)) choice->setChecked(true);
    cbHttp->setChecked(m_ctx.settings.AddrFromHTTP);
    eLocal->setText(QString::fromStdString(m_ctx.settings.LAT));
    m_loading = false;
}

void HostsPage::setNameService(NameService* service) {
    // A null service falls back to the page's own system service. A service passed in is not
    // owned, so it has to stay alive for as long as a scan may use it.
    m_service = service ? service : m_systemService.get();
}

void HostsPage::stopScan() {
    // The dialog's done calls this on every close; when no scan runs, it does nothing.
    if (!m_scanning) return;
    m_scanFeedback->requestStop();
    endScanLook();
    // The lookup in progress still finishes; the button waits for it.
    sbNetScan->setEnabled(false);
}

void HostsPage::endScanLook() {
    m_scanBar->setRange(0, 1);
    m_scanBar->setValue(0);
    sbNetScan->setText(QStringLiteral("Сканер!"));
    if (m_status) m_status("");
}

void HostsPage::sbNetScanClick() {
    const QString mask = eScanIP->text();
    if (mask.isEmpty() || mask == QLatin1String(" ")) return;
    // m_scanning is set only below, around scan(). This branch is therefore reached only by a
    // click handled while that call is still running, and it turns the click into a stop request.
    if (m_scanning) {
        stopScan();
        return;
    }
    // A row being typed is stored first: a scanned row must not cut it short.
    if (auto failure = m_ctx.hosts.store()) {
        m_ctx.prompts.tell(this, QStringLiteral("Ошибка!"), QString::fromStdString(*failure));
        return;
    }
    m_scanning = true;
    sbNetScan->setText(QStringLiteral("Стоп!"));
    // During the scan, editing in the grid is turned off and the navigator is locked, so the table
    // cannot be changed by hand. Both are restored after scan returns, however it ended.
    dbgHosts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_navigator->setLocked(true);
    NetworkScanner scanner(*m_service, m_ctx.ws.hostNames);
    const ScanResult result = scanner.scan(mask.toStdString(), *m_scanFeedback);
    // Cleared before the button comes back, so the next click starts a new scan instead of
    // stopping one. stopScan disabled the button; it is re-enabled here once the lookup in
    // progress has finished.
    m_scanning = false;
    endScanLook();
    sbNetScan->setEnabled(true);
    m_navigator->setLocked(false);
    dbgHosts->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    // Only a bad mask is reported; any other end, a stop included, finishes without a message.
    if (result.end == ScanResult::End::BadMask)
        m_ctx.prompts.tell(this, QStringLiteral("Ошибка!"), QString::fromStdString(result.error));
}

} // namespace vdx
