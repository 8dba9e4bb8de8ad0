/*
 * Builds the prices page over two shared table editors: the grid of filter sets on top, and below
 * it the price periods of the current set next to the Traf, bytes-per-megabyte and currency
 * controls. The price model's text hooks read m_currency, so every currency change sets m_currency
 * first and then redraws the model. Any change of the price table recolours its grid through
 * showCoverage. showFilterSet has to run whenever a filter set becomes current: it resets
 * m_currencyTouched, the currency controls and the lock on the period navigator.
 * beforeFilterStored belongs just before a set is stored, since only then does the text typed as
 * the own currency reach the row and the settings.
 */
#include "prices_page.h"

#include "config/settings.h"
#include "models/editable_table_model.h"
#include "options_context.h"
#include "prompts.h"
#include "record_grid.h"
#include "report/cost.h"
#include "session/workspace.h"
#include "table_editor.h"
#include "table_navigator.h"
#include "tables/schemas.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace vdx {
namespace {

// Text colours of the price grid: the first while checkPriceCoverage accepts the price table, the
// second otherwise.
const QColor kCovered(Qt::darkGreen);
const QColor kNotCovered(Qt::red);

// The length is passed explicitly, so the view does not have to end in a null character.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A period's begin or end as typed: snapped down to ten minutes; an empty entry changes nothing.
TableEditor::Failure enterPeriodTime(TableEditor& editor, int field, const QString& text) {
    // Only the Accepted outcome reaches setField. An Unchanged entry reports no failure and leaves
    // the cell alone, and a Refused one returns its error text without touching the row.
    const TypedPeriodTime typed = readTypedPeriodTime(text.toStdString());
    switch (typed.outcome) {
    case TypedPeriodTime::Outcome::Unchanged:
        return std::nullopt;
    case TypedPeriodTime::Outcome::Refused:
        return typed.error;
    case TypedPeriodTime::Outcome::Accepted:
        break;
    }
    // The field can still refuse the accepted time, and setField returns that failure text.
    return editor.setField(field, Cell::real(typed.time));
}

// The entry rule of the price column: text that readTypedPrice reads as a number is stored as a
// real value.
TableEditor::Failure enterPrice(TableEditor& editor, int field, const QString& text) {
    const std::string entry = text.toStdString();
    if (const std::optional<double> price = readTypedPrice(entry))
        return editor.setField(field, Cell::real(*price));
    // Anything else is refused by the field with its own message.
    return editor.setField(field, Cell::text(entry));
}

} // namespace

// m_currency is still empty when it is handed to the price table's display hooks here;
// showFilterSet at the end of the constructor gives it the current set's currency.
PricesPage::PricesPage(OptionsContext& context, QWidget* parent) : QWidget(parent), m_ctx(context) {
    setObjectName(QStringLiteral("pagePrices"));
    installPriceDisplayHooks(context.ws.mPrice, m_currency);

    // The set grid shows only the Name column and cannot be edited in place (its edit triggers are
    // switched off below). A set is changed through the controls beside it and stored or cancelled
    // with its own navigator.
    m_filterModel = new EditableTableModel(context.filters, {FilterField::Name}, this);
    m_filterGrid = new RecordGrid(*m_filterModel, context.prompts, this);
    m_filterGrid->setObjectName(QStringLiteral("pricesFilterGrid"));
    m_filterGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_filterGrid->setColumnWidth(0, 373);
    m_filterGrid->horizontalHeader()->setStretchLastSection(true);

    auto* period = new QGroupBox(QStringLiteral("Период"), this);
    // The column order BPer, EPer, Price makes grid columns 0 and 1 the period's begin and end.
    m_priceModel =
        new EditableTableModel(context.prices, {PriceField::BPer, PriceField::EPer, PriceField::Price}, this);
    m_priceModel->setEditable(PriceField::BPer, enterPeriodTime);
    m_priceModel->setEditable(PriceField::EPer, enterPeriodTime);
    m_priceModel->setEditable(PriceField::Price, enterPrice);
    // Display text of a price cell: null and non-real cells show blank. The price column is
    // formatted with m_currency, so any change of m_currency needs a redraw before the grid shows
    // it.
    const auto valueText = [this](int field, const Cell& value) -> std::string {
        if (value.isNull()) return {};
        if (value.kind() != Cell::Kind::Real) return {};
        if (field == PriceField::Price) return priceText(value.realValue(), m_currency);
        return periodTimeText(value.realValue());
    };
    m_priceModel->setValueText(valueText);
    // The text an opened cell editor starts with. Prices are given in their entry form, period
    // times as they are displayed, and any non-real cell opens empty.
    m_priceModel->setEditText([](int field, const Cell& value) -> std::string {
        if (value.kind() != Cell::Kind::Real) return {};
        return field == PriceField::Price ? priceEntryText(value.realValue())
                                          : periodTimeText(value.realValue());
    });
    m_priceGrid = new RecordGrid(*m_priceModel, context.prompts, period);
    m_priceGrid->setObjectName(QStringLiteral("dbgPrice"));
    m_priceGrid->horizontalHeader()->setStretchLastSection(true);
    m_priceGrid->setColumnWidth(0, 56);
    m_priceGrid->setColumnWidth(1, 56);
    period->setMinimumWidth(270);
    // This navigator has all four buttons. showFilterSet locks it while no filter set is current.
    m_priceNavigator = new TableNavigator(context.prices, context.prompts, TableNavigator::All,
                                          QStringLiteral("priceNavigator"), period);
    auto* periodColumn = new QVBoxLayout(period);
    periodColumn->addWidget(m_priceGrid, 1);
    periodColumn->addWidget(m_priceNavigator);
    // Every edit, store, move or reset of the price table recolours the grid.
    connect(&context.prices, &TableEditor::changed, this, &PricesPage::showCoverage);

    // Index i of this box is the Traf value i written to the filter row, so the order of the three
    // captions is the stored encoding; showTraf maps the value back the same way.
    dbcTraf = new QComboBox(this);
    dbcTraf->setObjectName(QStringLiteral("dbcTraf"));
    for (const char* caption : {"входящий", "исходящий", "сумму"})
        dbcTraf->addItem(QString::fromUtf8(caption));
    // activated is emitted only for the user's own picks, not for setCurrentIndex, so showTraf
    // never writes back to the row.
    connect(dbcTraf, &QComboBox::activated, this, [this](int traf) {
        if (auto failure = m_ctx.filters.setField(FilterField::Traf, Cell::integer(traf)))
            m_ctx.prompts.tell(this, QStringLiteral("Ошибка!"), qt(*failure));
    });

    cbBperMb = new QComboBox(this);
    cbBperMb->setObjectName(QStringLiteral("cbBperMb"));
    // Typed text is held to one to eighteen digits. The items from kByteUnitChoices are added
    // without passing that check.
    cbBperMb->setEditable(true);
    for (std::string_view unit : kByteUnitChoices)
        cbBperMb->addItem(qt(unit));
    cbBperMb->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,18}")), this));
    // setEditText in load also emits editTextChanged; m_loading keeps that load from writing the
    // same text back into the settings. The text is stored as typed, without being parsed.
    connect(cbBperMb, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_loading) m_ctx.settings.OneMb = text.toStdString();
    });

    dbcbCurr = new QComboBox(this);
    dbcbCurr->setObjectName(QStringLiteral("dbcbCurr"));
    // The box index is a currency choice; currencyText and currencyChoiceOf convert between the
    // index and the currency text.
    for (const CurrencyChoice& c : currencyChoices())
        dbcbCurr->addItem(qt(c.caption));
    connect(dbcbCurr, &QComboBox::activated, this, &PricesPage::currencyPicked);
    eCurr = new QLineEdit(this);
    eCurr->setObjectName(QStringLiteral("eCurr"));
    // The maximum length matches the size of the Curr field, so typed text fits the field.
    eCurr->setMaxLength(context.ws.mFilter.field(FilterField::Curr).size);
    eCurr->setFixedWidth(52);
    // showCurrencyBox enables it only for kOwnCurrencyChoice.
    eCurr->setEnabled(false);
    // textEdited comes only from typing, not from setText in showCurrencyBox.
    connect(eCurr, &QLineEdit::textEdited, this, &PricesPage::currencyTyped);

    auto* currencyRow = new QHBoxLayout;
    currencyRow->addWidget(dbcbCurr, 1);
    currencyRow->addWidget(eCurr);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Считать трафик"), dbcTraf);
    form->addRow(QStringLiteral("Количество байт в 1 Мб"), cbBperMb);
    form->addRow(QStringLiteral("Валюта"), currencyRow);
    // With only Store and Cancel, filter sets cannot be added or deleted from this page.
    auto* navigator =
        new TableNavigator(context.filters, context.prompts, TableNavigator::Store | TableNavigator::Cancel,
                           QStringLiteral("pricesFilterNavigator"), this);

    auto* lower = new QHBoxLayout;
    lower->addWidget(period, 1);
    auto* settingsColumn = new QVBoxLayout;
    settingsColumn->addLayout(form);
    settingsColumn->addStretch(1);
    settingsColumn->addWidget(navigator, 0, Qt::AlignRight);
    lower->addLayout(settingsColumn);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Набор протоколируемых фильтров Vardex"), this));
    column->addWidget(m_filterGrid, 2);
    column->addLayout(lower, 5);

    // The row being edited shows its Traf and currency as they are typed.
    connect(&context.filters, &TableEditor::changed, this, [this] {
        // Only Traf is refreshed here. Outside an edit, a change of the filter table updates
        // nothing on this page.
        if (m_ctx.filters.editing()) showTraf(m_ctx.ws.mFilter);
    });
    // The page starts out showing the set that is current when it is built.
    showFilterSet(context.ws.mFilter);
}

void PricesPage::load() {
    // The flag stays set while setEditText runs, so the settings are not written back to
    // themselves.
    m_loading = true;
    cbBperMb->setEditText(qt(m_ctx.settings.OneMb));
    m_loading = false;
    showFilterSet(m_ctx.ws.mFilter);
}

void PricesPage::showTraf(const RecordTable& filters) {
    // Traf can be shown when the table is open and either has a current row or is not browsing, so
    // a row being added, which has no current row yet, still shows its Traf.
    const bool has =
        filters.isOpen() && (filters.hasCurrent() || filters.state() != RecordTable::EditState::Browse);
    // -1 stands for no value: a closed table, a null Traf, or no row.
    const int traf = has && !filters.isNull(FilterField::Traf) ? int(filters.asInt(FilterField::Traf)) : -1;
    // An index outside the box, for example a Traf of 3 with three items, clears the box like -1
    // does.
    dbcTraf->setCurrentIndex(traf >= 0 && traf < dbcTraf->count() ? traf : -1);
}

void PricesPage::showFilterSet(const RecordTable& filters) {
    showTraf(filters);
    // Unlike Traf, the currency is read only from a current row.
    const bool has = filters.isOpen() && filters.hasCurrent();
    const std::string currency = has ? filters.asText(FilterField::Curr) : std::string();
    // A set that becomes current drops any pending own currency typed for the previous one.
    m_currencyTouched = false;
    m_currency = currency;
    showCurrencyBox(currencyChoiceOf(currency, m_ctx.settings.UserCurrency), currency);
    // Periods belong to a filter set: none can be added without one.
    m_priceNavigator->setLocked(!has);
    // Price cells carry m_currency, so they are drawn again with the new value.
    m_priceModel->redraw();
    showCoverage();
}

// setCurrentIndex does not emit activated, so showing a choice does not call currencyPicked again.
void PricesPage::showCurrencyBox(int choice, const std::string& currency) {
    dbcbCurr->setCurrentIndex(choice);
    eCurr->setText(qt(currency));
    eCurr->setEnabled(choice == kOwnCurrencyChoice);
}

// A negative choice means nothing is picked, and it is ignored.
void PricesPage::currencyPicked(int choice) {
    if (choice < 0) return;
    const std::string currency(currencyText(choice, m_ctx.settings.UserCurrency));
    // showCurrencyBox puts the chosen text in eCurr and enables it only for the own choice;
    // m_currency is set and the grid redrawn before the row is written.
    m_currencyTouched = true;
    showCurrencyBox(choice, currency);
    m_currency = currency;
    m_priceModel->redraw();
    // An empty currency is stored as a null cell rather than as empty text. A refusal is shown as
    // a message.
    if (auto failure =
            m_ctx.filters.setField(FilterField::Curr, currency.empty() ? Cell() : Cell::text(currency)))
        m_ctx.prompts.tell(this, QStringLiteral("Ошибка!"), qt(*failure));
}

void PricesPage::currencyTyped(const QString& text) {
    // Typing counts only while the own-currency choice is selected.
    if (dbcbCurr->currentIndex() != kOwnCurrencyChoice) return;
    m_currencyTouched = true;
    m_currency = text.toStdString();
    m_priceModel->redraw();
    // As in currencyPicked, empty text becomes a null cell.
    if (auto failure =
            m_ctx.filters.setField(FilterField::Curr, text.isEmpty() ? Cell() : Cell::text(m_currency)))
        m_ctx.prompts.tell(this, QStringLiteral("Ошибка!"), qt(*failure));
}

void PricesPage::beforeFilterStored(RecordTable& filters) {
    // eCurr is enabled or disabled again to match the selected choice.
    const bool own = dbcbCurr->currentIndex() == kOwnCurrencyChoice;
    eCurr->setEnabled(own);
    // Nothing is written unless the own choice is selected and the list or the edit was used since
    // the set became current or was last stored.
    if (!own || !m_currencyTouched) return;
    const std::string typed = eCurr->text().toStdString();
    // This writes straight to the table passed in, not through the table editor, so this call
    // sends no changed signal. The same text then becomes the user's own currency in the settings.
    filters.setField(FilterField::Curr, typed.empty() ? Cell() : Cell::text(typed));
    m_ctx.settings.UserCurrency = typed;
    // The flag is cleared so that the next store writes only after fresh use.
    m_currencyTouched = false;
}

void PricesPage::showCoverage() {
    // The coverage is judged on the workspace's price table, mPrice, as it is now.
    m_priceModel->setTextColour(checkPriceCoverage(m_ctx.ws.mPrice) ? kCovered : kNotCovered);
}

} // namespace vdx
