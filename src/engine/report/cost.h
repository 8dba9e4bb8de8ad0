#pragma once

#include "tables/datetime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vdx {

class RecordTable;

/// One row of the price table: from begin the traffic costs price per megabyte. Begin and end
/// are times of day in whole 10-minute steps; an end of 00:00 means midnight at the end of the day.
struct PricePeriod {
    DateTime begin = 0;
    DateTime end = 0;
    double price = 0;
};

/// The periods of the rows the price table shows (the current filter set's), in begin order.
/// Reads stored values only and leaves the current row alone; a closed table gives none.
std::vector<PricePeriod> visiblePricePeriods(const RecordTable& prices);

/// Which bytes of a record are priced (field Traf of a filter set).
namespace traf {
inline constexpr int kReceived = 0;
inline constexpr int kSent = 1;
inline constexpr int kBoth = 2;
} // namespace traf

/// Prices of one filter set, built once before a pass and asked once per record.
///
/// Times are compared in whole milliseconds of the day, so that a record logged at exactly
/// 08:00:00 falls into a period beginning at 08:00 however its date-time was rounded. A period
/// lasts until the next one begins; its end is not consulted. A time before the first period's
/// begin has no price and costs nothing (only price lists that fail the coverage check have one).
class CostModel {
public:
    /// No price periods: a pass over this model carries the no-price marker.
    CostModel() = default;
    /// Periods in the price table's order (begin order); traf as the filter set's Traf.
    CostModel(std::span<const PricePeriod> periods, int traf);
    /// The model of the current filter set: Traf of the current row of the filter-set table (an
    /// empty field or no current row counts as received) and the periods the price table shows.
    static CostModel forCurrentFilterSet(const RecordTable& filters, const RecordTable& prices);

    bool hasPrices() const { return !m_stepBegin.empty(); }
    int traf() const { return m_traf; }

    /// The price of one megabyte at the time of day of t (any date part is ignored): the price of
    /// the last period, in table order, whose begin is not later than that time; 0 before all.
    double priceAt(DateTime t) const {
        const int ms = timeOfDayMs(t);
        const int slot = ms / kSlotMs;
        if (!m_slotMixed[size_t(slot)]) return m_slotPrice[size_t(slot)];
        return stepPrice(ms);
    }
    /// The bytes a record is priced by: received, sent or both; none for another Traf.
    int64_t pricedBytes(int64_t received, int64_t sent) const {
        switch (m_traf) {
        case traf::kReceived:
            return received;
        case traf::kSent:
            return sent;
        case traf::kBoth:
            return received + sent;
        default:
            return 0;
        }
    }
    /// A record's share of a bucket cost: priced bytes times priceAt(time). Divide sums by the
    /// byte unit to get money.
    double recordCost(DateTime time, int64_t received, int64_t sent) const {
        const int64_t bytes = pricedBytes(received, sent);
        return bytes == 0 ? 0.0 : static_cast<double>(bytes) * priceAt(time);
    }

    /// Milliseconds since midnight of a date-time's time of day, 0 .. 86399999.
    static int timeOfDayMs(DateTime t);

private:
    static constexpr int kDayMs = 86400000;
    static constexpr int kSlotMs = 600000; // ten minutes
    static constexpr int kSlots = kDayMs / kSlotMs;

    double stepPrice(int ms) const;

    // The price as a step function of the time of day: from m_stepBegin[i] on, m_stepPrice[i].
    std::vector<int> m_stepBegin;
    std::vector<double> m_stepPrice;
    // Ten-minute slots in which no step begins answer from here; the others search the steps.
    std::array<double, kSlots> m_slotPrice{};
    std::array<bool, kSlots> m_slotMixed{};
    int m_traf = traf::kReceived;
};

/// The bucket cost of a pass whose filter set has no price periods.
inline constexpr double kNoPriceMarker = -1.0;

/// The cost side of one chart-series pass: the running cost of the current time bucket and the
/// total. The model must outlive the pass.
class CostPass {
public:
    explicit CostPass(const CostModel& model)
        : m_model(model), m_bucket(model.hasPrices() ? 0.0 : kNoPriceMarker) {}

    /// Adds an accepted record to the current bucket (nothing under the no-price marker).
    void addRecord(DateTime time, int64_t received, int64_t sent) {
        if (m_noPrice) return;
        m_bucket += m_model.recordCost(time, received, sent);
    }
    /// The same for a record whose price (priceAt of its time) the caller looked up already.
    void addPriced(double price, int64_t received, int64_t sent) {
        if (m_noPrice) return;
        const int64_t bytes = m_model.pricedBytes(received, sent);
        m_bucket += bytes == 0 ? 0.0 : static_cast<double>(bytes) * price;
    }
    /// addPriced for n records of one price, in their order.
    void addPriced(double price, const int64_t* received, const int64_t* sent, size_t n) {
        if (m_noPrice) return;
        double bucket = m_bucket;
        for (size_t i = 0; i < n; ++i) {
            const int64_t bytes = m_model.pricedBytes(received[i], sent[i]);
            bucket += bytes == 0 ? 0.0 : static_cast<double>(bytes) * price;
        }
        m_bucket = bucket;
    }
    /// Closes the current bucket and returns the cost to store with it: its byte-price sum, or
    /// the marker. The sum goes into the total and the next bucket starts from 0.
    double closeBucket() {
        const double cost = m_bucket;
        if (!m_noPrice) {
            m_total += cost;
            m_bucket = 0;
        }
        return cost;
    }

    double bucketCost() const { return m_bucket; }
    /// The byte-price sum of the closed buckets; 0 without price periods.
    double total() const { return m_total; }
    bool noPrice() const { return m_noPrice; }

private:
    const CostModel& m_model;
    double m_bucket;
    double m_total = 0;
    bool m_noPrice = !m_model.hasPrices();
};

// --- byte unit --------------------------------------------------------------------------------

/// Bytes in one megabyte of the price list, when the setting holds no usable number.
inline constexpr int64_t kDefaultByteUnit = 1048576;
/// The values the options dialog offers; any other integer may be typed.
inline constexpr std::array<std::string_view, 3> kByteUnitChoices = {"1000000", "1024000", "1048576"};

/// The setting OneMb as a number: a decimal integer, optionally signed "+" and surrounded by
/// blanks. Anything else, 0, a negative number or one too large gives kDefaultByteUnit.
int64_t byteUnitFromText(std::string_view text);

// --- texts ------------------------------------------------------------------------------------

/// The total cost line: byte-price sum / byte unit by "%12.2n", then the currency text.
std::string costText(double cost, int64_t byteUnit, std::string_view currency);
/// A bucket's cost cell: as costText, but empty when the bucket cost is 0. The no-price marker
/// shows as 0,00 and the currency.
std::string bucketCostText(double bucketCost, int64_t byteUnit, std::string_view currency);
/// What the total shows before the first pass.
inline constexpr std::string_view kInitialCostText = "   0,00р.";

/// A price cell: display format "#0.00" followed by the currency text. Points and commas of the
/// currency are format characters: a second point is not printed, a comma only turns on grouping
/// ("р." gives 1,50р); text in quotes is printed as it stands.
std::string priceText(double price, std::string_view currency);

/// The currency list of the options dialog.
struct CurrencyChoice {
    std::string_view caption;
    std::string_view text; ///< empty for "Другая": the user's own text is used
};
std::span<const CurrencyChoice> currencyChoices();
/// Index of "Другая", the only choice whose text is typed by the user.
inline constexpr int kOwnCurrencyChoice = 3;
/// The currency text of a choice; the user's own text for "Другая"; empty for no choice (-1).
std::string_view currencyText(int choice, std::string_view userCurrency);
/// The choice that shows a filter set's currency text: the first whose text it is, "Другая" for
/// the user's own text, -1 for an empty text or one no choice gives.
int currencyChoiceOf(std::string_view currency, std::string_view userCurrency);

// --- price list editing and coverage ----------------------------------------------------------

/// True when the periods, in begin order, cover the whole day: the first begins at 00:00, each
/// begins where the one before ended and the last ends at 00:00 (midnight). A single first period
/// 00:00 to 00:00 covers the day whatever follows it; no periods count as covered. Times are
/// compared to the second.
bool pricePeriodsCoverDay(std::span<const PricePeriod> periods);
/// The coverage check of the periods the price table shows (the current filter set's); the
/// price grid shows them green when covered, red otherwise. Leaves the current row alone.
bool checkPriceCoverage(const RecordTable& prices);

/// The time of day with its minutes cut down to a multiple of ten and its seconds dropped:
/// 08:37:45 gives 08:30.
DateTime snapToTenMinutes(DateTime t);

/// What a text typed into a period's begin or end does to the field.
struct TypedPeriodTime {
    enum class Outcome : uint8_t {
        Unchanged, ///< empty entry: the field keeps its value
        Accepted,  ///< the field takes time
        Refused,   ///< not a time; error holds the message to show
    };
    Outcome outcome = Outcome::Unchanged;
    DateTime time = 0;
    std::string error;
};

/// Reads "hh:nn" or "hh:nn:ss" (blanks around allowed) and snaps it to ten minutes.
TypedPeriodTime readTypedPeriodTime(std::string_view text);

/// A period's begin or end as the price grid shows it: "hh:nn".
std::string periodTimeText(DateTime t);
/// A price as it is typed: two decimals with the regional decimal separator, no grouping.
std::string priceEntryText(double price);
/// Reads a typed price: a decimal number with "," or "." before its decimals, blanks around
/// allowed. Nothing for any other text.
std::optional<double> readTypedPrice(std::string_view text);

/// The cell texts of the price table: begin and end by periodTimeText, the price by priceText
/// with the currency text that currency holds when the cell is drawn. currency must outlive the
/// table's hooks.
void installPriceDisplayHooks(RecordTable& prices, const std::string& currency);

} // namespace vdx
