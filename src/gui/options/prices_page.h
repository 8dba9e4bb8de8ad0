#pragma once

#include <QWidget>

#include <string>

class QComboBox;
class QLineEdit;

namespace vdx {

class EditableTableModel;
class RecordGrid;
class RecordTable;
class TableNavigator;
struct OptionsContext;

/// The page "Цены": the filter sets, the price periods of the current one (green while they
/// cover the whole day, red otherwise), which traffic is priced, the bytes of a megabyte and the
/// currency. Times typed into a period snap down to ten minutes.
class PricesPage : public QWidget {
    Q_OBJECT
public:
    PricesPage(OptionsContext& context, QWidget* parent = nullptr);

    /// The controls from the settings and the current filter set.
    void load();
    /// A filter set became current: its Traf and currency, the price grid's colour.
    void showFilterSet(const RecordTable& filters);
    /// Before a filter set is stored: the text typed for "Другая" becomes its currency and the
    /// user's own currency.
    void beforeFilterStored(RecordTable& filters);
    /// Colours the price grid by the coverage of the day.
    void showCoverage();

private:
    void currencyPicked(int choice);
    void currencyTyped(const QString& text);
    void showCurrencyBox(int choice, const std::string& currency);
    void showTraf(const RecordTable& filters);

    OptionsContext& m_ctx;
    bool m_loading = false;
    /// The currency of the price cells: the current set's, or the one just picked.
    std::string m_currency;
    /// The currency list or its edit was used since the set became current or was stored.
    bool m_currencyTouched = false;

    EditableTableModel* m_filterModel;
    RecordGrid* m_filterGrid;
    EditableTableModel* m_priceModel;
    RecordGrid* m_priceGrid;
    TableNavigator* m_priceNavigator;
    QComboBox* dbcTraf;
    QComboBox* cbBperMb;
    QComboBox* dbcbCurr;
    QLineEdit* eCurr;
};

} // namespace vdx
