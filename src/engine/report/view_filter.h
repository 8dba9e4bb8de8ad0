#pragma once

#include "tables/address.h"
#include "tables/record_table.h"
#include "window_mode.h"

#include <cstdint>
#include <string>

namespace vdx {

class Rules;

/// The summary an address was chosen in.
enum class AddressSide : uint8_t { Destination, Source };

/// The text naming the criteria in force, and whether any is (the label then shows it in green).
struct ViewFilterText {
    std::string text;
    bool on = false;
    bool operator==(const ViewFilterText&) const = default;
};

/// What narrows the traffic table without reading the logs again: one selected address of one
/// side, a time-of-day window, one day, and the rules switch. The test of a record reads only
/// flags and numbers kept here, and the rules' compiled masks.
class ViewFilter {
public:
    /// The rules consulted while the rules switch is on; they must outlive this filter.
    explicit ViewFilter(const Rules* rules = nullptr) : m_rules(rules) {}

    void setRules(const Rules* rules) { m_rules = rules; }
    const Rules* rules() const { return m_rules; }

    // --- address --------------------------------------------------------------------------------
    /// Selects an address of one side; any selection of the other side is forgotten.
    void selectAddress(AddressSide side, Address address);
    void clearAddress() { m_addressOn = false; }
    bool addressOn() const { return m_addressOn; }
    AddressSide addressSide() const { return m_side; }
    Address address() const { return m_address; }

    // --- time-of-day window: fractions of a day, 0 <= begin < end <= 1 --------------------------
    void setWindowBegin(double begin);
    void setWindowEnd(double end);
    void setWindowMode(WindowMode mode) { m_mode = mode; }
    double windowBegin() const { return m_begin; }
    double windowEnd() const { return m_end; }
    WindowMode windowMode() const { return m_mode; }
    /// The window narrows anything: begin is not 0 or end is not 1.
    bool windowOn() const { return m_windowOn; }

    // --- day: a whole date, 0 when off ----------------------------------------------------------
    void setDay(int64_t day) { m_day = day; }
    int64_t day() const { return m_day; }

    // --- rules switch -------------------------------------------------------------------------------
    void setRulesOn(bool on) { m_rulesOn = on; }
    bool rulesOn() const { return m_rulesOn; }

    /// The test of one traffic record, in this order, the first failure ending it: the selected
    /// address on its side; the time of day strictly inside (or strictly outside) the window; the
    /// whole day; the rules verdict.
    bool accepts(const RecordTable& log, RowId row) const;
    /// Whether any criterion is on, that is whether the traffic table's row filter should be.
    bool isOn() const { return m_addressOn || m_day != 0 || m_windowOn || m_rulesOn; }
    /// "05.03.04 && [Время] && IP наз.=10.0.0.1 && [правила]" for the criteria in force, in that
    /// order; "нет" (not on) when none is.
    ViewFilterText describe() const;
    /// Every criterion off: no address, whole-day window, no day, rules switch off. The window
    /// mode stays as it is.
    void reset();

private:
    const Rules* m_rules = nullptr;
    bool m_addressOn = false;
    AddressSide m_side = AddressSide::Destination;
    Address m_address = 0;
    double m_begin = 0;
    static constexpr int64_t kMsPerDay = 86400000;
    int64_t m_beginMs = 0;
    int64_t m_endMs = kMsPerDay;
    double m_end = 1;
    bool m_windowOn = false;
    WindowMode m_mode = WindowMode::Inside;
    int64_t m_day = 0;
    bool m_rulesOn = false;
};

/// Makes the filter's test the row filter of the traffic table (the filter must outlive the
/// table's use of it) and applies it as applyViewFilter does.
ViewFilterText installViewFilter(RecordTable& log, const ViewFilter& filter);

/// What every change of a criterion ends with: the row filter switched to filter.isOn(), the
/// table's views refreshed when it is open; returns the new description for the label.
ViewFilterText applyViewFilter(RecordTable& log, const ViewFilter& filter);

} // namespace vdx
