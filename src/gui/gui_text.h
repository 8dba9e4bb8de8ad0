#pragma once

#include "chart_look.h"
#include "qt_text.h"
#include "tables/datetime.h"

#include <QDate>
#include <QString>

#include <string>
#include <string_view>

namespace vdx {

/// Whole dates of the engine (days since 30 December 1899) and the pickers' dates.
inline QDate toQDate(DateTime t) {
    return QDate(1899, 12, 30).addDays(qint64(wholeDays(t)));
}
inline DateTime fromQDate(const QDate& d) {
    return DateTime(QDate(1899, 12, 30).daysTo(d));
}

} // namespace vdx
