#include "regional.h"

namespace vdx {

std::array<std::string, 12> englishShortMonthNames() {
    return {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}

RegionalFormat russianRegional() {
    RegionalFormat format;
    format.groupSeparator = "\xC2\xA0";
    format.decimalSeparator = ",";
    format.dateSeparator = ".";
    format.timeSeparator = ":";
    format.shortMonthNames = englishShortMonthNames();
    return format;
}

RegionalFormat& regional() {
    static RegionalFormat format = russianRegional();
    return format;
}

} // namespace vdx
