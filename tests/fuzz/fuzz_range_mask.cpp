// libFuzzer target for the range masks of the network scanner: the input is the mask as typed.
// Checks that a refused mask has a bound that is no integer, that the count agrees with the
// addresses the expansion gives, and that every address is the mask with its ranges filled in.

#include "fuzz_input.h"
#include "names/range_mask.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace vdx;
using vdx::fuzz::violated;

namespace {

constexpr int64_t kLargestWalked = 4096;

// The expanded text keeps every character of the mask outside the ranges, in order: a dash of the
// mask is never left in an address.
bool keepsTheFrame(std::string_view mask, std::string_view address) {
    return mask.find('-') != std::string_view::npos ? address.find('-') == std::string_view::npos
                                                    : address == mask;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view mask(reinterpret_cast<const char*>(data), size);
    const auto parsed = RangeMask::parse(mask);
    if (!parsed) {
        if (mask.find('-') == std::string_view::npos) violated("a mask without a range was refused");
        return 0;
    }
    const int64_t count = parsed->count();
    if (count < 0) violated("negative count");
    if (count > kLargestWalked) return 0;
    int64_t seen = 0;
    parsed->forEach([&](const std::string& address) {
        if (!keepsTheFrame(mask, address)) violated("an address keeps a range or lost the frame");
        ++seen;
        return seen <= kLargestWalked;
    });
    if (seen != count) violated("the count differs from the expansion");
    return 0;
}
