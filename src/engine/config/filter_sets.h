#pragma once

#include "log_source.h"
#include "tables/record_table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vdx {

/// The rules of the filter-set table mFilter and of its price periods in mPrice: the ID counter,
/// the store and current-row hooks of both tables, and the narrowing of the price table to the
/// current filter set. Both tables must outlive this object once its hooks are installed.
class FilterSets {
public:
    /// Runs inside a hook with the filter-set table (the row being stored, or the new current row).
    using FilterStep = std::function<void(RecordTable& filters)>;

    FilterSets(RecordTable& filters, RecordTable& prices);
    FilterSets(const FilterSets&) = delete;
    FilterSets& operator=(const FilterSets&) = delete;

    /// Installs the before-store, after-store, current-row and settle hooks and the save test of
    /// mFilter and the before-store hook of mPrice. Replaces whatever hooks those slots held.
    ///
    /// Rows posted one by one get the next ID of the counter when their ID is empty or 0. Rows
    /// loaded in bulk (a table file, the old settings section, an import) keep the IDs they bring;
    /// when the load ends, a row whose ID is empty, 0 or already used by a row stored before it
    /// gets the next ID above the highest one, so that no row is refused for its ID.
    void installHooks();

    /// The last ID handed out; 0 until initIdCounter() runs, so rows stored earlier get 1, 2, ...
    int64_t idCounter() const { return m_idCounter; }
    /// Sets the counter to the highest ID of the stored filter sets, 0 when there is none. Run once,
    /// when the main window is first shown.
    void initIdCounter();

    /// Before a filter set is stored, after its ID: the options dialog's user-currency step.
    void setCurrencyStep(FilterStep step) { m_currencyStep = std::move(step); }
    /// When another filter set becomes current, before the price table is narrowed: the options
    /// dialog's examples and currency box.
    void setCurrentStep(FilterStep step) { m_currentStep = std::move(step); }
    /// The price-coverage check: run after a filter set is stored and after the price table was
    /// narrowed to a new current filter set, both only while the price table is open.
    void setPriceCoverageCheck(std::function<void()> check) { m_coverageCheck = std::move(check); }

    /// The ID of the current filter set; 0 when there is none or it has no ID yet.
    int currentId() const;
    /// Restricts the open price table to the periods of the current filter set. Does nothing while
    /// the price table is closed.
    void narrowPrices();
    /// Folders and templates of the current filter set.
    LogSource currentLogSource() const;

private:
    void beforeFilterStored(RecordTable& filters);
    void settleLoadedIds(RecordTable& filters);
    void afterFilterStored();
    void filterBecameCurrent(RecordTable& filters);
    void beforePriceStored(RecordTable& prices);

    RecordTable& m_filters;
    RecordTable& m_prices;
    int64_t m_idCounter = 0;
    FilterStep m_currencyStep;
    FilterStep m_currentStep;
    std::function<void()> m_coverageCheck;
};

/// True when name is path + "\" + mask, "\" and "/" counting as the same character: the filter set
/// the main window makes for one log file opened by hand.
bool isSingleFileSet(std::string_view name, std::string_view path, std::string_view mask);
/// The save test of mFilter: every filter set is written to the table file except single-file sets.
bool filterSaveRecord(const RecordTable& filters, RowId row);

struct TemplatePath {
    std::string folder;
    std::string fileTemplate;
};

/// Splits a full template path into the folder and the template: the trailing components that
/// hold "%" placeholders go to the template, joined as they were written. "\" and "/" both
/// separate components, ":" only after a drive letter; a root ("C:\", "/") keeps its separator.
/// D:\Logs\%Y\%m\pack%d.log gives D:\Logs and %Y\%m\pack%d.log; a path without "%" stays whole.
TemplatePath splitTemplatePath(std::string_view path);

/// Turns "first,last" of an address range into a mask with "*" for every octet that differs:
/// 10.1.0.0,10.1.255.255 gives 10.1.*.*; two equal addresses give the address.
std::string rangeToMask(std::string_view range);

struct ImportResult {
    /// Names of the filter sets added, in the order they were stored.
    std::vector<std::string> added;
    /// The failure text; empty after a successful import.
    std::string error;
    /// True when the file held a local-address range and lat was set from it.
    bool latSet = false;

    bool ok() const { return error.empty(); }
};

/// Configuration files larger than this are refused.
inline constexpr uint64_t kMaxImportBytes = uint64_t(1) << 30;

/// Adds a filter set for every Filter element of the metering service's configuration file whose
/// packet logging is on, storing each through the table's hooks in one bulk load (the new sets get
/// IDs above the highest when it ends), and turns a LAT element into the local-range mask in lat.
/// Nothing is added when the file cannot be read, is no regular file, is larger than
/// kMaxImportBytes, is not well-formed, or has an element with more attributes than a
/// configuration has; a failure found later keeps the filter sets stored before it. A pending
/// edit of the table is stored first. The file is read as a stream, and only the elements the
/// import reads are kept.
ImportResult importServiceConfiguration(const std::string& file, RecordTable& filters, std::string& lat);

/// Failure texts of the import.
namespace import_text {
/// Followed by the system's error code and ")".
inline constexpr const char* kCannotOpen = "Немогу открыть файл конфигурации Vardex. (";
inline constexpr const char* kNotSingleTextNode = "Элемент не содержит единственный текстовый узел";
inline std::string tooManyAttributes(int limit) {
    return "У элемента больше " + std::to_string(limit) + " атрибутов";
}
} // namespace import_text

} // namespace vdx
