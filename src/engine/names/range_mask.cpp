/*
 * Parses a range mask into literal text pieces interleaved with numeric ranges and expands it like
 * an odometer. parse cuts the text at each "-", appending the text before a range's start to the
 * current piece and the bounds to m_ranges, so m_texts always holds one more entry than m_ranges.
 * count and forEach rely on that shape: piece 0, then each range value followed by the next piece.
 */
#include "range_mask.h"

#include <limits>

namespace vdx {
namespace {

std::optional<int64_t> readBound(std::string_view text) {
    // More than ten digits cannot fit in int32; ten digits can still reach 9999999999, which the
    // int64 holds and the check below rejects.
    if (text.empty() || text.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return value;
}

} // namespace

std::optional<RangeMask> RangeMask::parse(std::string_view mask) {
    RangeMask out;
    out.m_texts.emplace_back();
    std::string_view rest = mask;
    // Example "10.1.0-5.1-255": the first dash gives start "0", end "5" and piece "10.1."; rest
    // becomes ".1-255", whose range 1..255 gets piece "." and leaves rest empty, so m_texts ends
    // as "10.1.", ".", "".
    for (size_t dash = rest.find('-'); dash != std::string_view::npos; dash = rest.find('-')) {
        const std::string_view before = rest.substr(0, dash);
        const size_t lastDot = before.rfind('.');
        const size_t startAt = lastDot == std::string_view::npos ? 0 : lastDot + 1;
        const std::string_view after = rest.substr(dash + 1);
        const size_t endDot = after.find('.');
        const std::string_view endText = after.substr(0, endDot);
        const auto first = readBound(before.substr(startAt));
        const auto last = readBound(endText);
        if (!first || !last) return std::nullopt;
        out.m_texts.back() += before.substr(0, startAt);
        out.m_ranges.push_back({*first, *last});
        out.m_texts.emplace_back();
        rest = endDot == std::string_view::npos ? std::string_view() : after.substr(endDot);
    }
    out.m_texts.back() += rest;
    return out;
}

int64_t RangeMask::count() const {
    int64_t total = 1;
    for (const Range& r : m_ranges) {
        if (r.last < r.first) return 0;
        const int64_t n = r.last - r.first + 1;
        // The check comes before the multiply so the product never overflows; the saturated value
        // is nonzero, so forEach still runs.
        if (total > std::numeric_limits<int64_t>::max() / n) return std::numeric_limits<int64_t>::max();
        total *= n;
    }
    return total;
}

bool RangeMask::forEach(const std::function<bool(const std::string& address)>& visit) const {
    // A range that ends below its start yields no addresses, so visit is never called and the walk
    // counts as finished.
    if (count() == 0) return true;
    std::vector<int64_t> at;
    at.reserve(m_ranges.size());
    for (const Range& r : m_ranges)
        at.push_back(r.first);
    std::string text;
    for (;;) {
        text = m_texts[0];
        for (size_t i = 0; i < m_ranges.size(); ++i) {
            text += std::to_string(at[i]);
            text += m_texts[i + 1];
        }
        if (!visit(text)) return false;
        // The last range steps first; a range that passes its end starts again and carries.
        size_t i = m_ranges.size();
        while (i > 0) {
            --i;
            if (at[i] < m_ranges[i].last) {
                ++at[i];
                break;
            }
            at[i] = m_ranges[i].first;
            // The first range wrapped as well: every combination has been visited.
            if (i == 0) return true;
        }
        // With no range the mask is one literal address, visited exactly once.
        if (m_ranges.empty()) return true;
    }
}

std::string badRangeMaskText(std::string_view mask) {
    return "Неверный IP адрес " + std::string(mask);
}

} // namespace vdx
