#pragma once

#include "tables/datetime.h"
#include "window_mode.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vdx {

// --- period of days ------------------------------------------------------------------------------

/// The days to analyse: the first and the last day, whole dates, both included.
struct Period {
    DateTime first = 0;
    DateTime last = 0;
    bool operator==(const Period&) const = default;
};

/// How a preset turns today's date into a period.
enum class PresetRule : uint8_t {
    DaysAgo,   ///< one day: today − tag
    LastDays,  ///< today − tag to today
    FromStart, ///< tag 0 month, 1 quarter, 2 half-year, 3 year to today; 4 the whole of last year
    Month,     ///< the whole month numbered by tag (1 January .. 12 December), year by monthItemYear
};

/// The menu level a preset sits on; each level is one group of radio items.
enum class PresetMenu : uint8_t {
    Top,       ///< the period menu itself
    Last,      ///< submenu "Последние"
    FromStart, ///< submenu "С начала"
    Month,     ///< submenu "За месяц..."
};

/// One item of the period menu.
struct PeriodPreset {
    /// Stable English name for the command line: "today", "last7", "this-quarter", "month-03" ...
    std::string_view key;
    /// Menu caption, with "&" before the accelerator letter where the menu has one.
    std::string_view caption;
    PresetRule rule;
    int tag;
    PresetMenu menu;
};

/// Every item of the period menu in menu order: "today", "yesterday", "day-before-yesterday";
/// "last2", "last3", "last7", "last14", "last30"; "this-month", "this-quarter", "this-half-year",
/// "this-year" (each from its first day to today); "month-01" .. "month-12"; "last-year".
std::span<const PeriodPreset> periodPresets();

/// The preset with this key (exact, lower case), or nullptr.
const PeriodPreset* findPeriodPreset(std::string_view key);

/// The item marked when the application starts ("today").
inline constexpr std::string_view kInitialPresetKey = "today";

/// Caption of a submenu; empty for the top level.
std::string_view presetMenuCaption(PresetMenu menu);

/// The period a preset sets for today's date (any time part of today is ignored).
Period presetPeriod(const PeriodPreset& preset, DateTime today);
/// The same by key; nothing for an unknown key.
std::optional<Period> presetPeriod(std::string_view key, DateTime today);

/// "Сегодня", "Вчера", "Позавчера": today − tag to today − tag.
Period daysAgoPeriod(int tag, DateTime today);
/// The items under "Последние": today − tag to today, so tag 6 gives the last 7 days.
Period lastDaysPeriod(int tag, DateTime today);
/// The items under "С начала" (tags 0 to 3) and "За прошлый год" (tag 4).
Period fromStartPeriod(int tag, DateTime today);
/// A month item: the whole month (1 .. 12, as every month argument here) of the year monthItemYear gives.
Period monthPeriod(int month, DateTime today);

/// The year a month item refers to: this year for a month before the current one, otherwise last
/// year (so the current month and the months after it mean last year's).
int monthItemYear(int month, DateTime today);
/// A month item's caption with a blank and its year appended: "&Март 2003" on 15 March 2004;
/// empty for a month outside 1 .. 12.
std::string monthItemCaption(int month, DateTime today);
/// The twelve month captions, prepared once when the main window is created.
std::array<std::string, 12> monthItemCaptions(DateTime today);

/// A caption without its accelerator marks ("&Март 2003" gives "Март 2003"); "&&" stays one "&".
std::string withoutAccelerator(std::string_view caption);

/// The first-day picker's calendar closed: a last day before the first day becomes the first day.
Period afterFirstDayPicked(Period period);
/// The last-day picker's calendar closed: a first day after the last day becomes the last day.
Period afterLastDayPicked(Period period);

// --- time-of-day window --------------------------------------------------------------------------

/// Slider positions run 0 .. 144 in steps of 10 minutes; a page is one hour.
inline constexpr int kSliderMax = 144;
inline constexpr int kSliderPage = 6;

/// The time of day of a slider position as a fraction of a day: position / 144 (144 gives 1).
double sliderTime(int position);
/// The label text of a position: "00:00" .. "23:50", and "24:00" for 144.
std::string sliderTimeText(int position);

/// The time-of-day window as the view filter reads it: 0 <= begin < end <= 1.
struct TimeWindow {
    double begin = 0;
    double end = 1;
    WindowMode mode = WindowMode::Inside;
    bool operator==(const TimeWindow&) const = default;
};

/// A highlighted range of slider positions, both ends included.
struct SliderRange {
    int from = 0;
    int to = 0;
    bool operator==(const SliderRange&) const = default;
};

/// The two sliders, their labels and the mode. The begin slider always stays below the end
/// slider: a move onto or past the other slider stops one step short of it.
class TimeWindowSliders {
public:
    int beginPosition() const { return m_begin; }
    int endPosition() const { return m_end; }
    WindowMode mode() const { return m_mode; }

    /// Moves the begin slider; returns the position it is left at (below the end slider).
    int moveBegin(int position);
    /// Moves the end slider; returns the position it is left at (above the begin slider).
    int moveEnd(int position);
    /// Switches between inside and outside mode; the positions stay.
    void toggleMode();
    /// Both sliders back to 0 and 144; the mode stays.
    void reset();

    TimeWindow window() const { return {sliderTime(m_begin), sliderTime(m_end), m_mode}; }
    /// Labels lS and lE.
    std::string beginText() const { return sliderTimeText(m_begin); }
    std::string endText() const { return sliderTimeText(m_end); }
    /// Word labels lS1 and lE1: "с" and "до" inside, "до" and "после" outside.
    std::string_view beginWord() const;
    std::string_view endWord() const;
    /// Highlighted ranges: inside mode both sliders show begin .. end; outside mode the begin
    /// slider shows 0 .. begin and the end slider end .. 144.
    SliderRange beginHighlight() const;
    SliderRange endHighlight() const;

private:
    int m_begin = 0;
    int m_end = kSliderMax;
    WindowMode m_mode = WindowMode::Inside;
};

/// The window and its two words as the clipboard report prints them, taken after every analysis
/// and recalculation. Before the first one: begin 0, end 1 and no words.
struct ReportWindow {
    double begin = 0;
    double end = 1;
    std::string_view firstWord;
    std::string_view secondWord;
    bool operator==(const ReportWindow&) const = default;
};

/// Snapshot of the current window: "with" and "before" in inside mode, "before" and "after" in
/// outside mode.
ReportWindow captureWindowForReport(const TimeWindow& window);

} // namespace vdx
