/*
 * Turns preset menu items into periods of whole days, and drives the time-of-day window sliders. A
 * preset's rule selects one of the period helpers, and its tag is that helper's argument. Month
 * items also take their year from monthItemYear, and their captions from the table's month rows
 * with that year appended. TimeWindowSliders keeps its begin position below its end position. It
 * turns the positions into a TimeWindow, and captureWindowForReport pairs that window with the
 * words the report prints.
 */
#include "periods.h"

#include <algorithm>

namespace vdx {

namespace {

// Menu order. The twelve month rows must stay contiguous and in month order from index 12, because
// monthItemCaption finds a caption by its offset from kMonthItemsStart. "last-year" uses FromStart
// tag 4, which fromStartPeriod's default branch handles.
constexpr PeriodPreset kPresets[] = {
    {"today", "Сегодня", PresetRule::DaysAgo, 0, PresetMenu::Top},
    {"yesterday", "Вчера", PresetRule::DaysAgo, 1, PresetMenu::Top},
    {"day-before-yesterday", "Позавчера", PresetRule::DaysAgo, 2, PresetMenu::Top},
    {"last2", "Последние 2 дня", PresetRule::LastDays, 1, PresetMenu::Last},
    {"last3", "Последние 3 дня", PresetRule::LastDays, 2, PresetMenu::Last},
    {"last7", "Последние 7 дней", PresetRule::LastDays, 6, PresetMenu::Last},
    {"last14", "Последние 14 дней", PresetRule::LastDays, 13, PresetMenu::Last},
    {"last30", "Последние 30 дней", PresetRule::LastDays, 29, PresetMenu::Last},
    {"this-month", "месяца", PresetRule::FromStart, 0, PresetMenu::FromStart},
    {"this-quarter", "квартала", PresetRule::FromStart, 1, PresetMenu::FromStart},
    {"this-half-year", "полугодия", PresetRule::FromStart, 2, PresetMenu::FromStart},
    {"this-year", "года", PresetRule::FromStart, 3, PresetMenu::FromStart},
    {"month-01", "&Январь", PresetRule::Month, 1, PresetMenu::Month},
    {"month-02", "&Февраль", PresetRule::Month, 2, PresetMenu::Month},
    {"month-03", "&Март", PresetRule::Month, 3, PresetMenu::Month},
    {"month-04", "&Апрель", PresetRule::Month, 4, PresetMenu::Month},
    {"month-05", "Ма&й", PresetRule::Month, 5, PresetMenu::Month},
    {"month-06", "&Июнь", PresetRule::Month, 6, PresetMenu::Month},
    {"month-07", "Ию&ль", PresetRule::Month, 7, PresetMenu::Month},
    {"month-08", "А&вгуст", PresetRule::Month, 8, PresetMenu::Month},
    {"month-09", "&Сентябрь", PresetRule::Month, 9, PresetMenu::Month},
    {"month-10", "&Октябрь", PresetRule::Month, 10, PresetMenu::Month},
    {"month-11", "&Ноябрь", PresetRule::Month, 11, PresetMenu::Month},
    {"month-12", "&Декабрь", PresetRule::Month, 12, PresetMenu::Month},
    {"last-year", "За прошлый год", PresetRule::FromStart, 4, PresetMenu::Top},
};

// Must be changed by hand if any row is added or removed before "month-01".
constexpr int kMonthItemsStart = 12; // index of "month-01" in kPresets

// Reduces today to a whole day number, so every period below starts and ends on a midnight
// whatever the time part of today.
int64_t dayOf(DateTime today) {
    return wholeDays(today);
}

DateTime firstOfMonth(int year, int month) {
    return encodeDate(year, month, 1);
}

} // namespace

std::span<const PeriodPreset> periodPresets() {
    return kPresets;
}

// Linear scan with a byte-exact comparison, so case and spacing must match. The first row with the
// key wins.
const PeriodPreset* findPeriodPreset(std::string_view key) {
    for (const PeriodPreset& p : kPresets)
        if (p.key == key) return &p;
    return nullptr;
}

// Top items sit directly in the period menu, so they have no submenu caption.
std::string_view presetMenuCaption(PresetMenu menu) {
    switch (menu) {
    case PresetMenu::Top:
        return {};
    case PresetMenu::Last:
        return "Последние";
    case PresetMenu::FromStart:
        return "С начала";
    case PresetMenu::Month:
        return "За месяц...";
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

Period daysAgoPeriod(int tag, DateTime today) {
    // Both ends are the same day: with today as day N, tag 2 gives N−2 to N−2.
    const auto day = static_cast<DateTime>(dayOf(today) - tag);
    return {day, day};
}

Period lastDaysPeriod(int tag, DateTime today) {
    // Tag counts the days before today, so tag 29 gives 30 days ending today.
    const auto last = static_cast<DateTime>(dayOf(today));
    return {last - tag, last};
}

Period fromStartPeriod(int tag, DateTime today) {
    const CivilDate d = civilFromDays(dayOf(today));
    const auto last = static_cast<DateTime>(dayOf(today));
    switch (tag) {
    case 0:
        return {firstOfMonth(d.year, d.month), last};
    case 1:
        // Rounds the month down to the first month of its quarter: August (8) gives (7 / 3) * 3 +
        // 1 = 7, July.
        return {firstOfMonth(d.year, (d.month - 1) / 3 * 3 + 1), last};
    case 2:
        // Same rounding to half-years: May gives 1, August gives 7.
        return {firstOfMonth(d.year, (d.month - 1) / 6 * 6 + 1), last};
    case 3:
        return {firstOfMonth(d.year, 1), last};
    default:
        // Tag 4, and any other unlisted tag, gives the whole previous calendar year, which ends on
        // 31 December and not today.
        return {encodeDate(d.year - 1, 1, 1), encodeDate(d.year - 1, 12, 31)};
    }
}

int monthItemYear(int month, DateTime today) {
    const CivilDate d = civilFromDays(dayOf(today));
    // On 15 March 2004, February gives 2004, while March and December give 2003. The current month
    // always means the same month last year.
    return month < d.month ? d.year : d.year - 1;
}

Period monthPeriod(int month, DateTime today) {
    const int year = monthItemYear(month, today);
    // daysInMonth supplies the last day, so February of a leap year ends on the 29th.
    return {encodeDate(year, month, 1), encodeDate(year, month, daysInMonth(year, month))};
}

Period presetPeriod(const PeriodPreset& preset, DateTime today) {
    switch (preset.rule) {
    case PresetRule::DaysAgo:
        return daysAgoPeriod(preset.tag, today);
    case PresetRule::LastDays:
        return lastDaysPeriod(preset.tag, today);
    case PresetRule::FromStart:
        return fromStartPeriod(preset.tag, today);
    case PresetRule::Month:
        return monthPeriod(preset.tag, today);
    }
    // Fallback for an out-of-range rule, treated like "today".
    return daysAgoPeriod(0, today);
}

std::optional<Period> presetPeriod(std::string_view key, DateTime today) {
    const PeriodPreset* preset = findPeriodPreset(key);
    if (!preset) return std::nullopt;
    return presetPeriod(*preset, today);
}

std::string monthItemCaption(int month, DateTime today) {
    if (month < 1 || month > 12) return {};
    // The caption keeps its "&" accelerator mark. The month range check above keeps this index
    // within the twelve month rows.
    std::string caption(kPresets[kMonthItemsStart + month - 1].caption);
    caption += ' ';
    caption += std::to_string(monthItemYear(month, today));
    return caption;
}

std::array<std::string, 12> monthItemCaptions(DateTime today) {
    std::array<std::string, 12> captions;
    for (int m = 1; m <= 12; ++m)
        captions[size_t(m - 1)] = monthItemCaption(m, today);
    return captions;
}

std::string withoutAccelerator(std::string_view caption) {
    std::string out;
    out.reserve(caption.size());
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // "&&" yields one literal "&". A lone "&", including one at the very end, is dropped.
            if (i + 1 < caption.size() && caption[i + 1] == '&') out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

Period afterFirstDayPicked(Period period) {
    // Called after the first day is picked, so that day is kept and the last day is moved up to
    // it.
    if (period.last < period.first) period.last = period.first;
    return period;
}

Period afterLastDayPicked(Period period) {
    // The mirror case: the picked last day is kept, and the first day is moved down to it.
    if (period.last < period.first) period.first = period.last;
    return period;
}

// --- time-of-day window --------------------------------------------------------------------------

double sliderTime(int position) {
    // Position 72 gives 0.5, which is noon.
    return position / static_cast<double>(kSliderMax);
}

std::string sliderTimeText(int position) {
    // Six positions make an hour, and the remainder is tens of minutes. Position 75 gives hours 12
    // and digit 3, so the text is "12:30". Position 144 gives "24:00".
    const int hours = position / 6;
    std::string text;
    text += static_cast<char>('0' + hours / 10);
    text += static_cast<char>('0' + hours % 10);
    text += ':';
    text += static_cast<char>('0' + position % 6);
    text += '0';
    return text;
}

int TimeWindowSliders::moveBegin(int position) {
    // A slider cannot leave its range; a begin on or past the end slider stops one step below it.
    position = std::clamp(position, 0, kSliderMax);
    m_begin = std::min(position, m_end - 1);
    return m_begin;
}

int TimeWindowSliders::moveEnd(int position) {
    position = std::clamp(position, 0, kSliderMax);
    // The end slider is kept at least one step above begin. With begin 50, a move to 20 leaves the
    // end at 51.
    m_end = std::max(position, m_begin + 1);
    return m_end;
}

void TimeWindowSliders::toggleMode() {
    // Only the mode flips. The positions, and so the window's begin and end, are unchanged.
    m_mode = m_mode == WindowMode::Inside ? WindowMode::Outside : WindowMode::Inside;
}

void TimeWindowSliders::reset() {
    m_begin = 0;
    // The mode is not reset, so an outside window stays outside with the full range.
    m_end = kSliderMax;
}

std::string_view TimeWindowSliders::beginWord() const {
    return m_mode == WindowMode::Inside ? "с" : "до";
}

std::string_view TimeWindowSliders::endWord() const {
    return m_mode == WindowMode::Inside ? "до" : "после";
}

SliderRange TimeWindowSliders::beginHighlight() const {
    if (m_mode == WindowMode::Inside) return {m_begin, m_end};
    // In outside mode each slider highlights the part of the day it excludes: begin shows
    // everything before it, end shows everything after it.
    return {0, m_begin};
}

SliderRange TimeWindowSliders::endHighlight() const {
    if (m_mode == WindowMode::Inside) return {m_begin, m_end};
    return {m_end, kSliderMax};
}

ReportWindow captureWindowForReport(const TimeWindow& window) {
    // The report words are fixed English texts, separate from the Russian slider labels returned
    // by beginWord and endWord.
    if (window.mode == WindowMode::Inside) return {window.begin, window.end, "with", "before"};
    return {window.begin, window.end, "before", "after"};
}

} // namespace vdx
