/*
 * Builds the "Опции" dialog. Three TableEditors over the workspace's filter, price and host tables
 * are put, together with the settings and the prompt relay, into one OptionsContext that every
 * page receives. Tabs are added in the order of the Page enum, so int(page) is a tab index.
 * showEvent copies the settings into the pages on each show. done stores pending table edits and
 * the rules, then writes the settings file, and only then closes; the destructor clears the
 * filter-set hooks that the constructor installs.
 */
#include "options_dialog.h"

#include "chart_page.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "ftp_page.h"
#include "general_page.h"
#include "hosts_page.h"
#include "options_context.h"
#include "prices_page.h"
#include "rules_page.h"
#include "session/workspace.h"
#include "table_editor.h"
#include "tables/schemas.h"
#include "widget_prompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vdx {

/// Passes every prompt to the prompts in use, which tests may replace.
class OptionsDialog::PromptRelay : public Prompts {
public:
    // Starts at the relay's own message boxes; setPrompts redirects it, and a null argument points
    // it back at own.
    Prompts* target = &own;
    WidgetPrompts own;

    bool ask(QWidget* parent, const QString& caption, const QString& text) override {
        return target->ask(parent, caption, text);
    }
    void tell(QWidget* parent, const QString& caption, const QString& text) override {
        target->tell(parent, caption, text);
    }
    QString chooseFolder(QWidget* parent, const QString& text, const QString& start) override {
        return target->chooseFolder(parent, text, start);
    }
    QString chooseFile(QWidget* parent, const QString& title, const QString& filters) override {
        return target->chooseFile(parent, title, filters);
    }
    std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) override {
        return target->chooseColour(parent, initial);
    }
};

OptionsDialog::OptionsDialog(Settings& settings, IniFile& ini, Workspace& ws, DisplayOptions& display,
                             StatusSink status, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_ini(ini), m_ws(ws),
      m_prompts(std::make_unique<PromptRelay>()) {
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowTitle(QStringLiteral("Опции"));
    m_filters = new TableEditor(ws.mFilter, this);
    m_prices = new TableEditor(ws.mPrice, this);
    m_hosts = new TableEditor(ws.mResolv, this);
    // The context is held on the heap and refers to *m_prompts and the three editors. It must
    // therefore be built after them and before the pages below, which take it by reference.
    m_ctx = std::make_unique<OptionsContext>(
        OptionsContext{settings, ws, display, *m_prompts, *m_filters, *m_prices, *m_hosts});

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_general = new GeneralPage(*m_ctx, m_pages);
    m_vardex = new VardexPage(*m_ctx, m_pages);
    m_rules = new RulesPage(*m_ctx, m_pages);
    m_ftp = new FtpPage(*m_ctx, m_pages);
    m_hostsPage = new HostsPage(*m_ctx, std::move(status), m_pages);
    m_chart = new ChartPage(*m_ctx, m_pages);
    m_pricesPage = new PricesPage(*m_ctx, m_pages);
    // The order of these tabs has to match Page, because setPage, page and storePendingEdits
    // convert between the two by index.
    m_pages->addTab(m_general, QStringLiteral("Общие"));
    m_pages->addTab(m_vardex, QStringLiteral("Vardex"));
    m_pages->addTab(m_rules, QStringLiteral("Правила"));
    m_pages->addTab(m_ftp, QStringLiteral("FTP соединение"));
    m_pages->addTab(m_hostsPage, QStringLiteral("Хосты"));
    m_pages->addTab(m_chart, QStringLiteral("График"));
    m_pages->addTab(m_pricesPage, QStringLiteral("Цены"));

    cbASave = new QCheckBox(QStringLiteral("Автосохранение"), this);
    cbASave->setObjectName(QStringLiteral("cbASave"));
    connect(cbASave, &QCheckBox::toggled, this, [this](bool on) { m_settings.AutoSave = on; });
    sbOk = new QPushButton(QStringLiteral("Закрыть"), this);
    sbOk->setObjectName(QStringLiteral("sbOk"));
    sbOk->setAutoDefault(false);
    connect(sbOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cbASave);
    bottom->addStretch(1);
    bottom->addWidget(sbOk);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_pages, 1);
    column->addLayout(bottom);
    setFixedSize(600, 440);

    connect(m_general, &GeneralPage::sizeUnitChanged, this, &OptionsDialog::sizeUnitChanged);
    connect(m_general, &GeneralPage::hintsChanged, this, &OptionsDialog::hintsChanged);
    connect(m_chart, &ChartPage::fontChanged, this, &OptionsDialog::chartFontChanged);
    connect(m_chart, &ChartPage::coloursChanged, this, &OptionsDialog::chartColoursChanged);
    connect(m_chart, &ChartPage::showValuesChanged, this, &OptionsDialog::chartShowValuesChanged);
    connect(m_hostsPage, &HostsPage::namesChanged, this, &OptionsDialog::namesChanged);
    connect(m_rules, &RulesPage::rulesChanged, this, &OptionsDialog::rulesChanged);
    // After the Vardex page reports an imported local range, the hosts page reloads its controls
    // from the settings.
    connect(m_vardex, &VardexPage::localRangeImported, m_hostsPage, &HostsPage::load);

    // The filter sets' hooks reach the pages while the dialog exists.
    ws.filterSets.setCurrencyStep(
        [this](RecordTable& filters) { m_pricesPage->beforeFilterStored(filters); });
    ws.filterSets.setCurrentStep([this](RecordTable& filters) {
        m_vardex->showExamples(filters);
        m_pricesPage->showFilterSet(filters);
    });
    ws.filterSets.setPriceCoverageCheck([this] { m_pricesPage->showCoverage(); });
}

OptionsDialog::~OptionsDialog() {
    // These hooks capture this. Clearing them keeps the workspace, which is only referenced by the
    // dialog, from calling into destroyed pages.
    m_ws.filterSets.setCurrencyStep({});
    m_ws.filterSets.setCurrentStep({});
    m_ws.filterSets.setPriceCoverageCheck({});
    // The display hooks of the price table's period and price fields are cleared too, so none
    // stays installed after the dialog.
    for (int f : {int(PriceField::BPer), int(PriceField::EPer), int(PriceField::Price)})
        m_ws.mPrice.setDisplayHook(f, {});
}

int OptionsDialog::showPage(Page page) {
    setPage(page);
    return exec();
}

void OptionsDialog::setPage(Page page) {
    // Marks the page as chosen so that the next showEvent does not replace it with "Цены".
    m_pageChosen = true;
    m_pages->setCurrentIndex(int(page));
}

OptionsDialog::Page OptionsDialog::page() const {
    return Page(m_pages->currentIndex());
}

void OptionsDialog::setPrompts(Prompts* prompts) {
    m_prompts->target = prompts ? prompts : &m_prompts->own;
}

void OptionsDialog::setNameService(NameService* service) {
    m_hostsPage->setNameService(service);
}

void OptionsDialog::setConfigurationLookup(VardexPage::ConfigurationLookup lookup) {
    m_vardex->setConfigurationLookup(std::move(lookup));
}

void OptionsDialog::showRuleTicks() {
    m_rules->showTicks();
}

void OptionsDialog::showEvent(QShowEvent* event) {
    // For example, the first exec() without setPage opens "Цены", while a first
    // showPage(Page::Hosts) opens "Хосты". Later shows keep the last page, because m_shownBefore
    // stays true and m_pageChosen is cleared here. m_closing is reset so done works again on this
    // show.
    if (!m_shownBefore && !m_pageChosen) m_pages->setCurrentIndex(int(Page::Prices));
    m_shownBefore = true;
    m_pageChosen = false;
    m_closing = false;
    cbASave->setChecked(m_settings.AutoSave);
    m_general->load();
    m_rules->load();
    m_ftp->load();
    m_hostsPage->load();
    m_chart->load();
    m_pricesPage->load();
    QDialog::showEvent(event);
}

// Tries the editors in the order filters, prices, hosts. The first refusal switches to its page,
// shows the message and stops, so the later editors are left unstored.
bool OptionsDialog::storePendingEdits() {
    const std::pair<TableEditor*, Page> editors[] = {
        {m_filters, Page::Vardex}, {m_prices, Page::Prices}, {m_hosts, Page::Hosts}};
    for (const auto& [editor, page] : editors) {
        if (auto failure = editor->store()) {
            m_pages->setCurrentIndex(int(page));
            m_prompts->tell(this, QStringLiteral("Ошибка!"), QString::fromStdString(*failure));
            return false;
        }
    }
    return true;
}

void OptionsDialog::done(int result) {
    // m_closing blocks a second close after a successful one until the next show, and a hidden
    // dialog has nothing to close.
    if (m_closing || !isVisible()) return;
    // A running scan ends with the lookup in progress; nothing is added after it.
    m_hostsPage->stopScan();
    if (!storePendingEdits()) return;
    // The rules go into the settings before the write, so the file gets them as they stand now.
    m_ws.rules.store(m_settings);
    bool written = false;
    // With AutoSave on, no question is asked. If the user answers no, the dialog still closes and
    // closed reports false.
    if (m_settings.AutoSave ||
        m_prompts->ask(this, QStringLiteral("Внимание!"), QStringLiteral("Сохранить изменения?"))) {
        try {
            writeIniFile(m_ini, m_settings);
            written = true;
        } catch (const IniWriteError& e) {
            m_prompts->tell(this, QStringLiteral("Ошибка!"), QString::fromStdString(e.text()));
            return;
        }
    }
    m_closing = true;
    QDialog::done(result);
    emit closed(written);
}

} // namespace vdx
