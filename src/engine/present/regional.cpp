#include "regional.h"

#include <utility>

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

RegionalFormat programRegional(std::string groupSeparator, std::string decimalSeparator) {
    RegionalFormat format = russianRegional();
    format.groupSeparator = std::move(groupSeparator);
    format.decimalSeparator = std::move(decimalSeparator);
    format.dateSeparator = "-";
    format.timeSeparator = ":";
    return format;
}

namespace {

RegionalFormat& inForce() {
    static RegionalFormat format = russianRegional();
    return format;
}

} // namespace

const RegionalFormat& regional() {
    return inForce();
}

void setRegional(RegionalFormat format) {
    inForce() = std::move(format);
}

} // namespace vdx
