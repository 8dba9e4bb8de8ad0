/*
 * Builds the chart's drawing options: a font whose family name is stripped of characters unsafe in
 * markup, and a ChartLook filled from the settings' colours, font and value-label switch plus the
 * palette's window colours.
 */
#include "chart_look.h"

#include "config/settings.h"
#include "qt_text.h"

#include <algorithm>

namespace vdx {

QFont chartFont(const QString& family, int pixelHeight) {
    QString clean;
    clean.reserve(family.size());
    for (const QChar c : family)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && !QStringLiteral("\"'<>&").contains(c)) clean += c;
    QFont font(clean);
    font.setPixelSize(std::max(pixelHeight, 1));
    return font;
}

ChartLook chartLookFromSettings(const Settings& settings, const QPalette& palette) {
    ChartLook look;
    look.received = colourFromSetting(settings.GrafColorRecv);
    look.sent = colourFromSetting(settings.GrafColorSend);
    look.background = palette.color(QPalette::Window);
    look.ink = palette.color(QPalette::WindowText);
    look.font = chartFont(fromUtf8(settings.GrafFontName), settings.GrafFontSize + 3);
    look.values = settings.GrafShowValue;
    look.twin = true;
    return look;
}

} // namespace vdx
