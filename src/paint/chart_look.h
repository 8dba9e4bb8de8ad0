#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

namespace vdx {

struct Settings;

/// How a chart is drawn besides its data: the colours of the two series, of the background and
/// of the texts, the font of every text, and the two drawing options.
struct ChartLook {
    /// The first (received) series, its value labels and its bars.
    QColor received{0x80, 0x00, 0x80};
    /// The second (sent) series and its value labels.
    QColor sent{0x00, 0x00, 0x80};
    /// The plot and the background of every text.
    QColor background{0xef, 0xef, 0xef};
    /// The time axis and the scale read-out.
    QColor ink{Qt::black};
    QFont font;
    /// Value labels above the bars.
    bool values = false;
    /// The second series is drawn too.
    bool twin = true;
};

/// A colour as the settings hold it: red in the lowest byte, green in the next, blue in the third.
inline QColor colourFromSetting(int value) {
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

/// The chart font: a family at a height in pixels (at least 1). Quotes, angle brackets,
/// ampersands and control characters are dropped from the family: no font is named so, and a
/// vector picture writes the name into its markup as it stands.
QFont chartFont(const QString& family, int pixelHeight);

/// The chart as the settings describe it: colours GrafColorRecv and GrafColorSend, the font
/// GrafFontName at GrafFontSize + 3 pixels, value labels by GrafShowValue, both series; the
/// background and the texts in the palette's window colours.
ChartLook chartLookFromSettings(const Settings& settings, const QPalette& palette);

} // namespace vdx
