/*
 * Holds the process-wide regional format and builds the candidates for it: a Russian default, and
 * the programs' format, which takes a locale's number separators from Qt while fixing the date and
 * time separators. The locale name comes from the environment, with the plain C or POSIX locale
 * read as Russian. useDisplayLocale applies one name both to Qt's default locale and to the format
 * in force.
 */
#include "regional.h"

#include <QLocale>
#include <QString>

#include <cstdlib>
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

bool isPlainLocale(std::string_view name) {
    return name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("C@");
}

} // namespace

std::string displayLocaleName(const char* lcAll, const char* lcNumeric, const char* lang) {
    for (const char* value : {lcAll, lcNumeric, lang})
        if (value && *value) return isPlainLocale(value) ? "ru_RU" : std::string(value);
    return "ru_RU";
}

std::string displayLocaleName() {
    return displayLocaleName(std::getenv("LC_ALL"), std::getenv("LC_NUMERIC"), std::getenv("LANG"));
}

RegionalFormat regionalFor(std::string_view localeName) {
    const QLocale locale(QString::fromUtf8(localeName.data(), qsizetype(localeName.size())));
    // Qt returns the separators as strings, converted here to UTF-8, so a two-byte no-break space
    // is kept whole.
    return programRegional(locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString());
}

void useDisplayLocale() {
    const std::string name = displayLocaleName();
    // Qt's default locale follows the same name, so the date pickers agree with the formatted
    // texts.
    QLocale::setDefault(QLocale(QString::fromStdString(name)));
    setRegional(regionalFor(name));
}

namespace {

RegionalFormat& inForce() {
    // A function-local static is built on first use, so regional() gives the Russian default even
    // before setRegional is called.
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
