/*
 * Reads the price table into price periods and builds from them a step function of price over the
 * time of day, with a ten-minute slot cache so that most priceAt calls avoid a search. It also
 * parses the byte-unit setting, typed period times and typed prices, formats total, bucket and
 * price texts, maps currency texts to dialog choices, checks that periods cover the day, and
 * installs the price grid's display hooks. The CostModel constructor relies on visiblePricePeriods
 * keeping table order among equal begins.
 */
#include "cost.h"

#include "present/datetime_format.h"
#include "present/number_format.h"
#include "present/regional.h"
#include "tables/record_table.h"
#include "tables/schemas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace vdx {

namespace {

// An empty field reads as 0, so a row with no begin counts as midnight and one with no price as
// free.
double realOrZero(const RecordTable& table, RowId row, int f) {
    return table.isNullAt(row, f) ? 0.0 : table.realAt(row, f);
}

// Seconds since midnight of a time as its "hh:nn:ss" text shows it.
int secondsOfDay(DateTime t) {
    // The fraction of the day is taken without sign; an infinite t gives inf − inf, a NaN, which
    // the next line turns into 0. Rounding is to the millisecond, then down to the second, and %
    // 86400 makes a time that rounds up to midnight 0; 0.5 gives 43200.
    const double f = std::fabs(t - std::trunc(t));
    if (!(f >= 0)) return 0;
    return static_cast<int>((std::llround(f * 86400000.0) / 1000) % 86400);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The position of "Другая" must equal kOwnCurrencyChoice; its empty text is never matched.
constexpr CurrencyChoice kCurrencies[] = {
    {"Рубли", "р."},
    {"Доллары", "$"},
    {"Евро", "€"},
    {"Другая", ""},
};

} // namespace

// Stable sorting keeps table order among equal begins, which decides which of them answers in
// CostModel.
std::vector<PricePeriod> visiblePricePeriods(const RecordTable& prices) {
    std::vector<PricePeriod> periods;
    if (!prices.isOpen()) return periods;
    for (const RowId row : prices.visibleRows()) {
        periods.push_back({realOrZero(prices, row, PriceField::BPer),
                           realOrZero(prices, row, PriceField::EPer),
                           realOrZero(prices, row, PriceField::Price)});
    }
    // The grid may be sorted by another column; the rules read the periods by their begin.
    std::stable_sort(periods.begin(), periods.end(),
                     [](const PricePeriod& a, const PricePeriod& b) { return a.begin < b.begin; });
    return periods;
}

// --- CostModel --------------------------------------------------------------------------------

int CostModel::timeOfDayMs(DateTime t) {
    // 0.75 gives 64800000 (18:00); a fraction a hair under 1 rounds to 86400000 and is held at
    // 86399999.
    const double f = std::fabs(t - std::trunc(t));
    if (!(f >= 0)) return 0; // NaN and the infinities
    const long long ms = std::llround(f * kDayMs);
    // A time that rounds up to midnight stays in its own day.
    return ms >= kDayMs ? kDayMs - 1 : static_cast<int>(ms);
}

// Example in table order: 08:00 at 2, 00:00 at 1, 08:00 at 3. Sorted: (0,#1), (08:00,#0),
// (08:00,#2). Step 0 takes price 1; at 08:00 the latest position is still #1, so price 1, then #2
// replaces it with 3. Steps: from 00:00 1, from 08:00 3.
CostModel::CostModel(std::span<const PricePeriod> periods, int traf) : m_traf(traf) {
    // Periods by begin; among equal begins the later one in table order answers, as does any
    // later period with an earlier begin, so keep the latest table position seen so far.
    std::vector<std::pair<int, size_t>> byBegin;
    byBegin.reserve(periods.size());
    for (size_t i = 0; i < periods.size(); ++i)
        byBegin.emplace_back(timeOfDayMs(periods[i].begin), i);
    std::stable_sort(byBegin.begin(), byBegin.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    size_t latest = 0;
    for (size_t k = 0; k < byBegin.size(); ++k) {
        const auto [begin, position] = byBegin[k];
        latest = k == 0 ? position : std::max(latest, position);
        const double price = periods[latest].price;
        if (!m_stepBegin.empty() && m_stepBegin.back() == begin) {
            m_stepPrice.back() = price;
        } else {
            m_stepBegin.push_back(begin);
            m_stepPrice.push_back(price);
        }
    }

    // A slot is mixed only when a step begins inside it; a step on a slot's start is already
    // included in the price read at that start.
    for (const int begin : m_stepBegin)
        if (begin % kSlotMs != 0) m_slotMixed[size_t(begin / kSlotMs)] = true;
    for (int s = 0; s < kSlots; ++s)
        m_slotPrice[size_t(s)] = stepPrice(s * kSlotMs);
}

CostModel CostModel::forCurrentFilterSet(const RecordTable& filters, const RecordTable& prices) {
    int traf = traf::kReceived;
    // Traf is read only from the current row; without one the received bytes are priced.
    if (filters.isOpen() && filters.hasCurrent() && !filters.isNull(FilterField::Traf))
        traf = static_cast<int>(filters.asInt(FilterField::Traf));
    const std::vector<PricePeriod> periods = visiblePricePeriods(prices);
    return CostModel(periods, traf);
}

double CostModel::stepPrice(int ms) const {
    // upper_bound finds the first begin after ms, so the step before it is the last one beginning
    // at or before ms; none means a time before every period.
    const auto next = std::upper_bound(m_stepBegin.begin(), m_stepBegin.end(), ms);
    if (next == m_stepBegin.begin()) return 0.0;
    return m_stepPrice[size_t(next - m_stepBegin.begin() - 1)];
}

// --- byte unit --------------------------------------------------------------------------------

int64_t byteUnitFromText(std::string_view text) {
    // "+1024000 " gives 1024000; "-5" fails at '-', and "0" at the final check.
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return kDefaultByteUnit;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return kDefaultByteUnit;
        // Checked before multiplying, so value × 10 + digit never exceeds INT64_MAX.
        if (value > (INT64_MAX - (c - '0')) / 10) return kDefaultByteUnit;
        value = value * 10 + (c - '0');
    }
    return value > 0 ? value : kDefaultByteUnit;
}

// --- texts ------------------------------------------------------------------------------------

std::string costText(double cost, int64_t byteUnit, std::string_view currency) {
    // Keeps the divisor positive whatever the setting held.
    if (byteUnit <= 0) byteUnit = kDefaultByteUnit;
    std::string text = formatValues("%12.2n", {cost / static_cast<double>(byteUnit)});
    text += currency;
    return text;
}

std::string bucketCostText(double bucketCost, int64_t byteUnit, std::string_view currency) {
    // Only an exact zero gives an empty cell; the no-price marker is not zero and is formatted.
    if (bucketCost == 0) return {};
    return costText(bucketCost, byteUnit, currency);
}

std::string priceText(double price, std::string_view currency) {
    // The format is "#0.00" followed by the currency: its point is the second one of the format
    // and is not printed, a comma asks for group separators, quotes enclose literal text.
    std::string suffix;
    bool grouped = false;
    char quote = 0;
    // Every point outside quotes is dropped and every comma only sets grouping; "р." gives the
    // suffix "р". An unclosed quote keeps the rest as literal text.
    for (const char c : currency) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                suffix += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ',') {
            grouped = true;
        } else if (c != '.') {
            suffix += c;
        }
    }
    std::string text;
    if (grouped)
        appendGrouped(text, price, 2);
    else
        appendFixed(text, price, 2);
    text += suffix;
    return text;
}

std::span<const CurrencyChoice> currencyChoices() {
    return kCurrencies;
}

std::string_view currencyText(int choice, std::string_view userCurrency) {
    // Out-of-range choices, -1 among them, give an empty text.
    if (choice < 0 || choice >= static_cast<int>(std::size(kCurrencies))) return {};
    if (choice == kOwnCurrencyChoice) return userCurrency;
    return kCurrencies[choice].text;
}

int currencyChoiceOf(std::string_view currency, std::string_view userCurrency) {
    // An empty text gives -1 before the own-currency comparison, so an empty user text never
    // selects "Другая".
    if (currency.empty()) return -1;
    for (int i = 0; i < static_cast<int>(std::size(kCurrencies)); ++i)
        if (i != kOwnCurrencyChoice && kCurrencies[i].text == currency) return i;
    return currency == userCurrency ? kOwnCurrencyChoice : -1;
}

// --- coverage and editing ---------------------------------------------------------------------

bool pricePeriodsCoverDay(std::span<const PricePeriod> periods) {
    if (periods.empty()) return true;
    bool covered = secondsOfDay(periods.front().begin) == 0;
    // A first period of 00:00 to 00:00 covers the day alone, whatever rows follow.
    if (covered && secondsOfDay(periods.front().end) == 0) return true; // one period for the whole day
    int expected = secondsOfDay(periods.front().begin);
    // Example 00:00–08:00, 08:00–00:00: expected 0, then 28800, then 0, and the last end is 0, so
    // covered. A gap leaves expected unchanged and marks the list uncovered; the walk goes on.
    for (const PricePeriod& p : periods) {
        if (secondsOfDay(p.begin) != expected)
            covered = false;
        else
            expected = secondsOfDay(p.end);
    }
    if (secondsOfDay(periods.back().end) != 0) covered = false;
    return covered;
}

bool checkPriceCoverage(const RecordTable& prices) {
    return pricePeriodsCoverDay(visiblePricePeriods(prices));
}

DateTime snapToTenMinutes(DateTime t) {
    // Only the time of day is kept; any date part of t is dropped.
    const int minutes = CostModel::timeOfDayMs(t) / 60000;
    const int snapped = minutes / 10 * 10;
    return encodeTime(snapped / 60, snapped % 60, 0);
}

TypedPeriodTime readTypedPeriodTime(std::string_view text) {
    TypedPeriodTime result;
    const std::string_view entry = trimBlanks(text);
    if (entry.empty()) return result;
    // The message quotes the text with the surrounding blanks removed.
    const std::optional<DateTime> time = parseLogTime(entry);
    if (!time) {
        result.outcome = TypedPeriodTime::Outcome::Refused;
        result.error = "'" + std::string(entry) + "' - неверное значение времени";
        return result;
    }
    result.outcome = TypedPeriodTime::Outcome::Accepted;
    result.time = snapToTenMinutes(*time);
    return result;
}

std::string periodTimeText(DateTime t) {
    return formatDateTimeText("hh:nn", t);
}

std::string priceEntryText(double price) {
    std::string text;
    appendFixed(text, price, 2);
    return text;
}

std::optional<double> readTypedPrice(std::string_view text) {
    std::string entry(trimBlanks(text));
    const std::string& comma = regional().decimalSeparator;
    // A regional separator of several characters is replaced whole, then any comma too, so "1,5"
    // and "1.5" both read as 1.5.
    if (!comma.empty() && comma != ".")
        for (size_t at = entry.find(comma); at != std::string::npos; at = entry.find(comma, at + 1))
            entry.replace(at, comma.size(), ".");
    for (char& c : entry)
        if (c == ',') c = '.';
    // Blanks inside the number and exponent letters are refused here; a leading '+' passes but
    // std::from_chars does not accept it.
    if (entry.empty() || entry.find_first_not_of("0123456789.+-") != std::string::npos) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), value);
    // The whole text must be consumed, so "1.2.3" is refused.
    if (ec != std::errc() || end != entry.data() + entry.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

void installPriceDisplayHooks(RecordTable& prices, const std::string& currency) {
    for (int f : {int(PriceField::BPer), int(PriceField::EPer)})
        prices.setDisplayHook(f, [](const RecordTable& t, RowId r, int field) {
            return t.isNullAt(r, field) ? std::string() : periodTimeText(t.realAt(r, field));
        });
    // The hook keeps a pointer, not a copy, so a change of the currency string shows at the next
    // draw.
    const std::string* shown = &currency;
    prices.setDisplayHook(PriceField::Price, [shown](const RecordTable& t, RowId r, int field) {
        return t.isNullAt(r, field) ? std::string() : priceText(t.realAt(r, field), *shown);
    });
}

} // namespace vdx
