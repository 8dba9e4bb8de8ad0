#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vdx {

/// A range of addresses written as a dotted address whose components may be ranges "a-b":
/// 10.1.0-5.1-255 stands for 10.1.0.1 .. 10.1.0.255, then 10.1.1.1 .. 10.1.1.255, and so on up
/// to 10.1.5.255. Only "-" ranges are expanded; any other text ("*" included) stays as written.
///
/// Each range is found at the first "-" of the text that is left: its start is the text after
/// the last "." before the "-", its end the text after the "-" up to the next ".".
class RangeMask {
public:
    /// Reads a mask; nothing when a range bound is not a decimal integer (digits only, at most
    /// 2147483647).
    static std::optional<RangeMask> parse(std::string_view mask);

    /// The number of addresses: the product of (end - start + 1) over the ranges, 1 without a
    /// range, 0 when a range ends below its start. Saturates at INT64_MAX.
    int64_t count() const;

    /// Calls visit with every address text, the leftmost range varying slowest and the last one
    /// fastest; stops early when visit returns false. Returns false when it was stopped.
    bool forEach(const std::function<bool(const std::string& address)>& visit) const;

private:
    struct Range {
        int64_t first = 0;
        int64_t last = 0;
    };
    std::vector<std::string> m_texts; ///< the text before each range, and after the last one
    std::vector<Range> m_ranges;
};

/// The message for a mask with a bound that is not an integer.
std::string badRangeMaskText(std::string_view mask);

} // namespace vdx
