/*
 * Builds one self-contained XHTML page from a workspace: a facts list, a totals table, the chart's
 * SVG inline, the source and destination summaries as two sortable tables, the log error report
 * when there is one, and a sort script. htmlReport is the entry point and appends everything to a
 * single string; element, fact and summaryTable append their parts to it, with all caller text
 * passed through xmlText. Each summary cell carries its raw integer in data-v, and each sum or
 * count title carries data-first, and the embedded script sorts on these rather than on the shown
 * text. The style and script constants go in verbatim, so neither may hold unescaped markup.
 */
#include "html_report.h"

#include "present/field_text.h"
#include "present/number_format.h"
#include "session/workspace.h"
#include "tables/address.h"
#include "tables/schemas.h"
#include "tables/utf8.h"

#include <algorithm>
#include <array>

namespace vdx::cli {

namespace {

// Short enough to read whole, and no "<" or "&" in it, so that it is plain XML text as well.
constexpr std::string_view kSortScript = R"(
(function () {
  document.documentElement.className = 'js';
  var tables = document.querySelectorAll('table.sortable');
  Array.prototype.forEach.call(tables, function (table) {
    var heads = table.tHead.rows[0].cells;
    Array.prototype.forEach.call(heads, function (th, column) {
      th.addEventListener('click', function () {
        var was = th.getAttribute('aria-sort');
        var up = was ? was === 'descending' : th.getAttribute('data-first') !== 'descending';
        Array.prototype.forEach.call(heads, function (h) { h.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', up ? 'ascending' : 'descending');
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows);
        var key = function (row) { return Number(row.cells[column].getAttribute('data-v')); };
        rows.sort(function (a, b) { return up ? key(a) - key(b) : key(b) - key(a); });
        rows.forEach(function (row) { body.appendChild(row); });
      });
    });
  });
})();
)";

// The received and sent colours are not here: htmlReport appends .recv and .sent rules from the
// caller's colours right after this text, inside the same style element.
constexpr std::string_view kStyle = R"(
body { font: 14px/1.4 "DejaVu Sans", Tahoma, Verdana, sans-serif; color: #000; background: #fff;
       margin: 16px auto; max-width: 1240px; padding: 0 12px; }
h1 { font-size: 20px; margin: 0 0 8px; }
h2 { font-size: 16px; margin: 18px 0 6px; }
dl.facts { display: grid; grid-template-columns: max-content auto; gap: 2px 12px; margin: 0 0 12px; }
dl.facts dt { color: #666; }
dl.facts dd { margin: 0; overflow-wrap: anywhere; }
dl.facts dd.filter { font-weight: bold; }
dl.facts dd.filter.on { color: #008000; }
.failure { color: #b00000; font-weight: bold; }
table { border-collapse: collapse; }
th, td { border: 1px solid #bbb; padding: 2px 6px; }
th { background: #eee; font-weight: normal; text-align: left; }
td.n { text-align: right; white-space: nowrap; }
table.totals th { background: none; color: #666; border: none; padding-left: 0; }
table.totals td { border: none; font-weight: bold; }
figure.chart { margin: 12px 0; }
figure.chart svg { display: block; width: 100%; height: auto; border: 1px solid #888; }
figure.chart figcaption { font-size: 12px; color: #444; margin-top: 4px; }
.swatch { display: inline-block; width: 10px; height: 10px; margin: 0 4px 0 12px; }
.summaries { display: flex; flex-wrap: wrap; gap: 0 24px; align-items: flex-start; }
.summaries section { flex: 1 1 520px; min-width: 0; }
table.sortable { width: 100%; }
td.a { overflow-wrap: anywhere; }
td.a small { color: #666; }
.js table.sortable th { cursor: pointer; }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
pre { white-space: pre-wrap; overflow-wrap: anywhere; font-size: 12px; }
@page { size: A4; margin: 12mm; }
@media print {
  body { font-size: 9pt; margin: 0; max-width: none; padding: 0; }
  h1 { font-size: 14pt; }
  h2 { font-size: 11pt; }
  .summaries { display: block; }
  figure.chart { break-inside: avoid; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; }
  th, td { padding: 1px 4px; }
}
)";

void appendEscaped(std::string& out, std::string_view text) {
    out += xmlText(text);
}

// An element with escaped text: <tag attributes>text</tag>.
void element(std::string& out, std::string_view tag, std::string_view attributes, std::string_view text) {
    out += '<';
    out += tag;
    if (!attributes.empty()) {
        out += ' ';
        out += attributes;
    }
    out += '>';
    appendEscaped(out, text);
    out += "</";
    out += tag;
    out += '>';
}

// Strips only spaces from both ends, so "  12 Kb " gives "12 Kb". Empty or all-space text gives an
// empty string; in that case find_last_not_of is never reached with npos.
std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The generator's document without its XML declaration, to stand inside the page.
std::string_view inlineSvg(std::string_view svg) {
    // Anything before the root element, such as the declaration, is dropped. Text without "<svg"
    // gives an empty view, and htmlReport then leaves out the whole figure.
    const size_t root = svg.find("<svg");
    return root == std::string_view::npos ? std::string_view{} : svg.substr(root);
}

// Count is a real column, the record count, and not a size marker for the enum.
enum class Column { Address, Received, Sent, Sum, Days, Count };

struct ColumnDef {
    Column column;
    const char* title;
    int field;
};

// The summary grid's columns in the window's order, "Дн." moved to its place.
std::vector<ColumnDef> summaryColumns(const RecordTable& table, int dayColumnPosition) {
    // Titles come from the table's own schema labels, so they match the grid. The pointers point
    // into that schema and live only as long as the table.
    const auto title = [&](int field) { return table.schema().fields[size_t(field)].label.c_str(); };
    std::vector<ColumnDef> columns = {
        {Column::Address, title(SumField::IP), SumField::IP},
        {Column::Received, title(SumField::SRecv), SumField::SRecv},
        {Column::Sent, title(SumField::SSent), SumField::SSent},
        {Column::Sum, title(SumField::Summ), SumField::Summ},
        {Column::Days, title(SumField::CountDay), SumField::CountDay},
        {Column::Count, title(SumField::Count), SumField::Count},
    };
    // Index 4 is Days in the list just built. It is taken out and put back at the clamped
    // position. Position 1 gives Address, Days, Received, Sent, Sum, Count; -3 puts it first; 9
    // clamps to 5 and puts it last.
    const ColumnDef days = columns[4];
    columns.erase(columns.begin() + 4);
    const int place = std::clamp(dayColumnPosition, 0, int(columns.size()));
    columns.insert(columns.begin() + place, days);
    return columns;
}

void summaryTable(std::string& out, const Workspace& ws, const RecordTable& table,
                  const HtmlReportInput& in) {
    const std::vector<ColumnDef> columns = summaryColumns(table, in.dayColumnPosition);
    out += "<table class=\"sortable\" id=\"";
    out += table.schema().name;
    out += "\">\n<thead><tr>";
    for (const ColumnDef& c : columns) {
        std::string attributes;
        // Each attribute ends in a space and the result is trimmed, so the Address title gets no
        // attributes at all and element writes no stray space. Received gets "class=\"recv\"
        // data-first=\"descending\"".
        if (c.column == Column::Received) attributes = "class=\"recv\" ";
        if (c.column == Column::Sent) attributes = "class=\"sent\" ";
        // Sums and counts sort largest first, as a first click on the window's titles does.
        if (c.column != Column::Address) attributes += "data-first=\"descending\"";
        element(out, "th", trimmed(attributes), c.title);
    }
    out += "</tr></thead>\n<tbody>\n";
    // Rows come out in the order visibleRows returns them, which is the page's initial order until
    // a title is clicked.
    const std::vector<RowId> rows = table.visibleRows();
    for (const RowId row : rows) {
        out += "<tr>";
        for (const ColumnDef& c : columns) {
            // Every column, the address included, is read as an integer. data-v therefore holds
            // the numeric address, so the script sorts addresses by number and not by host name.
            const int64_t value = table.intAt(row, c.field);
            std::string attributes = "data-v=\"" + std::to_string(value) + "\"";
            std::string text;
            switch (c.column) {
            case Column::Address: {
                const std::string dotted = formatAddress(value);
                // The host name or other shown text comes first. The dotted form is added under it
                // only when the two differ, so an unresolved address is not printed twice.
                const std::string shown = ws.hostNames.addressText(value);
                out += "<td class=\"a\" " + attributes + ">";
                appendEscaped(out, shown);
                if (shown != dotted) {
                    out += "<br/><small>";
                    appendEscaped(out, dotted);
                    out += "</small>";
                }
                out += "</td>";
                // The cell is already complete, so continue skips the shared element call below.
                continue;
            }
            case Column::Received:
            case Column::Sent:
            case Column::Sum:
                // The caller's unit picks the scale for all three byte columns, and surrounding
                // spaces are trimmed off.
                text = trimmed(sizeCellText(value, in.unit));
                break;
            case Column::Days:
                text = integerCellText(value);
                break;
            case Column::Count:
                text = countCellText(value);
                break;
            }
            element(out, "td", "class=\"n\" " + attributes, text);
        }
        out += "</tr>\n";
    }
    // The colspan of 6 spans the six summary columns, so an empty summary still shows one
    // full-width row.
    if (rows.empty()) out += "<tr><td colspan=\"6\">нет</td></tr>\n";
    out += "</tbody>\n</table>\n";
}

void fact(std::string& out, std::string_view term, std::string_view text, std::string_view attributes = {}) {
    element(out, "dt", {}, term);
    element(out, "dd", attributes, text);
    out += '\n';
}

} // namespace

// Decodes UTF-8 one code point at a time and escapes the five markup characters, so "a<b" becomes
// "a&lt;b". Control characters other than tab, newline and carriage return, as well as DEL and
// code points above 0xFFFF, become U+FFFD. The reserve assumes most text passes through unchanged;
// the string still grows when escapes lengthen it.
std::string xmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t c = utf8::next(text, i);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f || c > 0xffff)
                utf8::append(out, 0xfffd);
            else
                utf8::append(out, c);
        }
    }
    return out;
}

std::string htmlReport(const Workspace& ws, const HtmlReportInput& in) {
    const std::string& heading = in.heading;
    std::string out;
    // A size hint only: 4096 bytes of fixed text, plus the chart, plus about 300 bytes per summary
    // row.
    out.reserve(4096 + in.chartSvg.size() + 300 * (ws.mSrc.storedRows() + ws.mDst.storedRows()));
    out +=
        "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"ru\" xml:lang=\"ru\">\n<head>\n"
        "<meta charset=\"utf-8\"/>\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
        "<meta name=\"generator\" content=\"vdxreport\"/>\n";
    // The set name is joined with a dash only when it is non-empty; otherwise the title is the
    // bare heading.
    element(out, "title", {}, in.filterSetName.empty() ? heading : heading + " — " + in.filterSetName);
    out += "\n<style>";
    out += kStyle;
    // The colours are caller text placed inside CSS, so they are escaped like any other text.
    out += ".recv { color: " + xmlText(in.receivedColour) + "; }\n.sent { color: " + xmlText(in.sentColour) +
           "; }\n</style>\n</head>\n<body>\n";

    element(out, "h1", {}, heading);
    out += "\n<dl class=\"facts\">\n";
    fact(out, "Набор протоколируемых фильтров Vardex", in.filterSetName);
    const ViewFilterText filter = ws.viewFilter.describe();
    // The extra "on" class is what turns an active filter green in the style.
    fact(out, "Фильтр:", filter.text, filter.on ? "class=\"filter on\"" : "class=\"filter\"");
    const TimeWindowSliders& w = in.window;
    fact(out, "Период",
         std::string(w.beginWord()) + " " + w.beginText() + " " + std::string(w.endWord()) + " " +
             w.endText());
    fact(out, "Результат", in.statusText);
    if (!in.failure.empty()) fact(out, "Ошибка!", in.failure, "class=\"failure\"");
    out += "</dl>\n";

    const SummaryTotals& t = ws.totals;
    // Until the totals are built, the byte totals show "0 b" and the address counts show "нет"
    // instead of the stored numbers.
    const auto total = [&](double bytes) {
        return t.built ? trimmed(formatByteCount(bytes, in.unit)) : "0 b";
    };
    const auto count = [&](int n) { return t.built ? std::to_string(n) : std::string("нет"); };
    struct Total {
        const char* title;
        const char* classes;
        std::string text;
    };
    // Laid out as in the window's bottom panel, with the record count and the cost beside them.
    const Total rows[2][3] = {
        {{"Всего принято -", "n recv", total(t.received)},
         {"IP ист.", "n", count(t.sourceCount)},
         {"Количество записей", "n", in.recordCountText}},
        {{"Всего послано -", "n sent", total(t.sent)},
         {"IP наз.", "n", count(t.destinationCount)},
         {"Всего по отчету:", "n", trimmed(in.costText)}},
    };
    out += "<table class=\"totals\">\n";
    for (const auto& row : rows) {
        out += "<tr>";
        for (const Total& cell : row) {
            element(out, "th", {}, cell.title);
            element(out, "td", std::string("class=\"") + cell.classes + "\"", cell.text);
        }
        out += "</tr>\n";
    }
    out += "</table>\n";

    if (const std::string_view svg = inlineSvg(in.chartSvg); !svg.empty()) {
        out += "<figure class=\"chart\">\n";
        out += svg;
        // The swatches reuse the table colours and are labelled with the destination schema's
        // received and sent titles, so the legend matches the column headers.
        out += "<figcaption><span class=\"swatch\" style=\"background: " + xmlText(in.receivedColour) +
               "\"></span>";
        appendEscaped(out, ws.mDst.schema().fields[SumField::SRecv].label);
        out += "<span class=\"swatch\" style=\"background: " + xmlText(in.sentColour) + "\"></span>";
        appendEscaped(out, ws.mDst.schema().fields[SumField::SSent].label);
        out += "</figcaption>\n</figure>\n";
    }

    out += "<div class=\"summaries\">\n<section>\n";
    summaryTable(out, ws, ws.mSrc, in);
    out += "</section>\n<section>\n";
    summaryTable(out, ws, ws.mDst, in);
    out += "</section>\n</div>\n";

    if (!in.errorReport.empty()) {
        element(out, "h2", {}, "Обнаруженные ошибки в Log-файлах!");
        out += '\n';
        element(out, "pre", {}, in.errorReport);
        out += '\n';
    }

    // The CDATA markers sit behind line comments, so an HTML parser sees only comments while an
    // XML parser takes the script as raw text. kSortScript contains no "<" or "&" in either case.
    out += "<script>//<![CDATA[";
    out += kSortScript;
    out += "//]]></script>\n</body>\n</html>\n";
    return out;
}

} // namespace vdx::cli
