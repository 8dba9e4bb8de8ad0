#pragma once

#include "options/vardex_page.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string_view>

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace vdx {

class ChartPage;
class FtpPage;
class GeneralPage;
class HostsPage;
class IniFile;
class NameService;
class PricesPage;
class Prompts;
class RulesPage;
class TableEditor;
class Workspace;
struct DisplayOptions;
struct OptionsContext;
struct Settings;

/// The options dialog "Опции": seven pages over the one settings object, the filter sets, price
/// periods, host names and rules of the workspace, with "Автосохранение" and "Закрыть" below
/// them. It is created once and shown as often as the user asks: the first time on "Цены",
/// afterwards on the page last shown.
///
/// Its controls edit the settings as they change, so the values are in effect at once for the
/// rest of the run; closing it (by "Закрыть", the close box or Escape) stores pending table edits
/// and writes the settings file, asking first unless "Автосохранение" is on. A settings file that
/// cannot be written, or an edit a table refuses, keeps the dialog open.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    enum class Page { General, Vardex, Rules, Ftp, Hosts, Chart, Prices };
    /// Where the scanner shows the address it looks up (the main window's status panel).
    using StatusSink = std::function<void(std::string_view)>;

    OptionsDialog(Settings& settings, IniFile& ini, Workspace& ws, DisplayOptions& display, StatusSink status,
                  QWidget* parent = nullptr);
    ~OptionsDialog() override;

    /// exec() shows the dialog modally on the page last shown ("Цены" the first time); this shows
    /// it modally on the given page.
    int showPage(Page page);
    /// Opens the given page (without showing the dialog).
    void setPage(Page page);
    Page page() const;

    /// The prompts the dialog asks through; nullptr for the window system's message boxes.
    void setPrompts(Prompts* prompts);
    /// The name service of the scanner; nullptr for the system's resolver.
    void setNameService(NameService* service);
    /// Where the import looks for the metering service's configuration before it asks.
    void setConfigurationLookup(VardexPage::ConfigurationLookup lookup);
    /// The rule check marks changed in the rules window.
    void showRuleTicks();

public slots:
    void done(int result) override;

signals:
    /// "Суммы в" changed: the sizes on screen are to be drawn again at once.
    void sizeUnitChanged();
    /// "Показывать Hints" changed.
    void hintsChanged(bool on);
    /// The chart's font changed: family and character height in pixels.
    void chartFontChanged(const QString& family, int pixelHeight);
    void chartColoursChanged();
    void chartShowValuesChanged(bool on);
    /// Address cells show other texts: names switched on or off, learned names used or hidden.
    void namesChanged();
    /// The rule list or a rule's check mark changed.
    void rulesChanged();
    /// The dialog was closed; written tells whether the settings file was written.
    void closed(bool written);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class PromptRelay;

    bool storePendingEdits();

    Settings& m_settings;
    IniFile& m_ini;
    Workspace& m_ws;
    std::unique_ptr<PromptRelay> m_prompts;
    TableEditor* m_filters;
    TableEditor* m_prices;
    TableEditor* m_hosts;
    std::unique_ptr<OptionsContext> m_ctx;
    bool m_shownBefore = false;
    bool m_pageChosen = false;
    bool m_closing = false;

    QTabWidget* m_pages;
    GeneralPage* m_general;
    VardexPage* m_vardex;
    RulesPage* m_rules;
    FtpPage* m_ftp;
    HostsPage* m_hostsPage;
    ChartPage* m_chart;
    PricesPage* m_pricesPage;
    QCheckBox* cbASave;
    QPushButton* sbOk;
};

} // namespace vdx
