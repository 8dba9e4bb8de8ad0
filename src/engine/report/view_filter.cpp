/*
 * Holds the criteria that narrow the traffic table and decides for each row whether a record
 * passes them. The window setters keep whole-millisecond copies of the bounds and the window-on
 * flag in step, so accepts compares integers only. describe builds the label text.
 * installViewFilter hooks accepts into the table as its row filter. applyViewFilter ends every
 * criterion change, so that the table's filter state follows isOn.
 */
#include "view_filter.h"

#include <algorithm>
#include <cmath>

#include "present/datetime_format.h"
#include "report/rules.h"
#include "tables/schemas.h"

namespace vdx {

void ViewFilter::selectAddress(AddressSide side, Address address) {
    m_side = side;
    m_address = address;
    m_addressOn = true;
}

void ViewFilter::setWindowBegin(double begin) {
    m_begin = begin;
    // Rounds the fraction to whole milliseconds: a third of a day gives 28800000, the 08:00 that
    // accepts compares against.
    m_beginMs = std::llround(begin * kMsPerDay);
    m_windowOn = m_begin != 0 || m_end != 1;
}

void ViewFilter::setWindowEnd(double end) {
    m_end = end;
    m_endMs = std::llround(end * kMsPerDay);
    m_windowOn = m_begin != 0 || m_end != 1;
}

bool ViewFilter::accepts(const RecordTable& log, RowId row) const {
    if (m_addressOn) {
        const int field = m_side == AddressSide::Destination ? LogField::Dst_IP : LogField::Src_IP;
        if (log.intAt(row, field) != m_address) return false;
    }
    if (m_windowOn || m_day != 0) {
        const DateTime time = log.realAt(row, LogField::Time);
        const int64_t day = wholeDays(time);
        if (m_windowOn) {
            // Whole milliseconds: a date added to a time of day leaves it a little above or below
            // the exact fraction, which would put a record at exactly 08:00:00 on either side of an
            // 08:00 boundary depending on its date.
            const int64_t t =
                std::min<int64_t>(std::llround((time - static_cast<double>(day)) * kMsPerDay), kMsPerDay - 1);
            // Both tests are strict. With Inside, a record exactly at begin or end is dropped;
            // with Outside, it is kept.
            const bool in = m_mode == WindowMode::Inside ? (m_beginMs < t && t < m_endMs)
                                                         : (t < m_beginMs || t > m_endMs);
            if (!in) return false;
        }
        if (m_day != 0 && day != m_day) return false;
    }
    if (m_rulesOn && m_rules && !m_rules->accepts(log, row)) return false;
    return true;
}

ViewFilterText ViewFilter::describe() const {
    std::string text;
    if (m_day != 0) {
        appendDateTimeText(text, "dd.mm.yy", static_cast<DateTime>(m_day));
        text += " && ";
    }
    if (m_windowOn) text += "[Время] && ";
    if (m_addressOn) {
        text += m_side == AddressSide::Source ? "IP ист.=" : "IP наз.=";
        appendAddress(text, m_address);
        text += " && ";
    }
    if (m_rulesOn) text += "[правила] && ";
    if (text.empty()) return {"нет", false};
    // Drops the four characters of the trailing " && " left by the last criterion.
    text.resize(text.size() - 4);
    return {std::move(text), true};
}

void ViewFilter::reset() {
    m_addressOn = false;
    m_begin = 0;
    m_end = 1;
    m_beginMs = 0;
    m_endMs = kMsPerDay;
    m_windowOn = false;
    m_day = 0;
    m_rulesOn = false;
}

ViewFilterText installViewFilter(RecordTable& log, const ViewFilter& filter) {
    log.setFilterCallback(
        [&filter](const RecordTable& table, RowId row) { return filter.accepts(table, row); });
    return applyViewFilter(log, filter);
}

ViewFilterText applyViewFilter(RecordTable& log, const ViewFilter& filter) {
    const bool on = filter.isOn();
    // The filter is switched only when its state differs; otherwise an open table is just
    // refreshed, so a changed criterion still takes effect.
    if (log.rowFilterOn() != on)
        log.setRowFilter(on); // moves to the first accepted row and refreshes the views itself
    else if (log.isOpen())
        log.refreshView();
    return filter.describe();
}

} // namespace vdx
