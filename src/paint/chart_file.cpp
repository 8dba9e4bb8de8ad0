/*
 * Turns a chart series and its look into PNG or SVG bytes and writes them to a file chosen by its
 * extension. Both formats draw through paintChart. PNG goes into a QImage encoded by QImageWriter.
 * SVG goes through QSvgGenerator, and its root tag is then rewritten to pixel width and height.
 * writeChartFile picks the kind and renders into memory, then hands the bytes to writeWholeFile,
 * so nothing reaches the disk before the whole picture exists.
 */
#include "chart_file.h"

#include "chart_painter.h"

#include "tables/text_fold.h"
#include "whole_file.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

namespace vdx {

namespace {

// Compares only the tail, case-folded. A text shorter than the suffix never matches, so "png" is
// refused while "C.SVG" matches ".svg".
bool endsWithFolded(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           compareFolded(text.substr(text.size() - suffix.size()), suffix) == 0;
}

// The generator gives the size in millimetres; a picture for screens and pages keeps its
// pixels, and its edges crisp as on screen.
QByteArray withPixelSize(QByteArray svg, QSize size) {
    // Only the first "<svg" start tag is edited. With no such tag, or no '>' after it, the markup
    // comes back unchanged.
    const qsizetype start = svg.indexOf("<svg");
    const qsizetype end = start < 0 ? -1 : svg.indexOf('>', start);
    if (end < 0) return svg;
    QString root = QString::fromUtf8(svg.mid(start, end - start));
    root.replace(QRegularExpression(QStringLiteral("\\swidth=\"[^\"]*\"")),
                 QStringLiteral(" width=\"%1\"").arg(size.width()));
    root.replace(QRegularExpression(QStringLiteral("\\sheight=\"[^\"]*\"")),
                 QStringLiteral(" height=\"%1\"").arg(size.height()));
    root += QStringLiteral(" shape-rendering=\"crispEdges\"");
    return svg.left(start) + root.toUtf8() + svg.mid(end);
}

} // namespace

std::optional<ChartFileKind> chartFileKind(std::string_view path) {
    if (endsWithFolded(path, ".png")) return ChartFileKind::Png;
    if (endsWithFolded(path, ".svg")) return ChartFileKind::Svg;
    return std::nullopt;
}

QImage renderChartImage(const ChartSeries& series, const ChartLook& look, QSize size) {
    // A zero or negative size still gives a 1×1 image to paint on, while the chart itself is
    // painted at the size as asked.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&image);
    paintChart(painter, series, look, size);
    return image;
}

QByteArray renderChartSvg(const ChartSeries& series, const ChartLook& look, QSize size,
                          const QString& title) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // The generator writes both texts into the markup as they stand.
    generator.setTitle(title.toHtmlEscaped());
    generator.setDescription(QString());
    {
        QPainter painter(&generator);
        paintChart(painter, series, look, size);
    }
    return withPixelSize(buffer.data(), size);
}

std::optional<std::string> writeChartFile(const std::string& path, const ChartSeries& series,
                                          const ChartLook& look, QSize size, const QString& title) {
    const auto kind = chartFileKind(path);
    // An unknown extension fails here, before anything is drawn or written.
    if (!kind) return "the chart file must end in .png or .svg: " + path;
    QByteArray bytes;
    if (*kind == ChartFileKind::Png) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, "png").write(renderChartImage(series, look, size)))
            return "cannot draw the chart into " + path;
    } else {
        bytes = renderChartSvg(series, look, size, title);
    }
    return writeWholeFile(path, std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace vdx
