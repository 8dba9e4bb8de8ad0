#pragma once

#include "tables/datetime.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <string>
#include <string_view>

namespace vdx {

/// Engine texts are UTF-8.
inline QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

/// Whole dates of the engine (days since 30 December 1899) and the pickers' dates.
inline QDate toQDate(DateTime t) {
    return QDate(1899, 12, 30).addDays(qint64(wholeDays(t)));
}
inline DateTime fromQDate(const QDate& d) {
    return DateTime(QDate(1899, 12, 30).daysTo(d));
}

/// A colour as the settings hold it: red in the lowest byte, green in the next, blue in the third.
inline QColor colourFromSetting(int value) {
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

} // namespace vdx
