#pragma once

#include "chart_look.h"
#include "report/chart_series.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace vdx {

enum class ChartFileKind { Png, Svg };

/// The picture a file name asks for by its extension, ".png" or ".svg" in any letter case.
std::optional<ChartFileKind> chartFileKind(std::string_view path);

/// Sizes a chart picture may have: wide enough for its labels, small enough to stay a picture.
inline constexpr QSize kMinChartSize{200, 80};
inline constexpr QSize kMaxChartSize{8000, 4000};
inline constexpr QSize kDefaultChartSize{1000, 250};

/// The chart drawn into an image of the given size, pixel for pixel as the window draws it.
QImage renderChartImage(const ChartSeries& series, const ChartLook& look, QSize size);

/// The chart as an SVG document whose width and height are the given size in pixels (and its
/// view box the same), drawn through the same painter as the window. The title is plain text.
QByteArray renderChartSvg(const ChartSeries& series, const ChartLook& look, QSize size, const QString& title);

/// Writes the chart to path as PNG or SVG by its extension. The file is replaced only once the
/// whole picture has been written. Returns the failure text, if any.
std::optional<std::string> writeChartFile(const std::string& path, const ChartSeries& series,
                                          const ChartLook& look, QSize size, const QString& title);

} // namespace vdx
