/*
 * Exercises the command-line report: option parsing, XML escaping, and the files a run produces.
 * ReportFiles writes a packet log and a host log into a temporary folder in SetUp, and run() adds
 * the log options to each test's arguments before calling runReport. readPage parses the HTML as
 * XML and collects the heading, totals, column titles, address cells and first svg size, so tests
 * compare what a reader sees. A parse error is reported rather than ignored.
 */
#include "../engine/log_fixture.h"
#include "../engine/test_present_fixture.h"
#include "html_report.h"
#include "report_cli.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace vdx::test {
namespace {

// --- options -------------------------------------------------------------------------------------

TEST(ReportFileOptions, ChartSizeAndOutput) {
    // error is a prefix that the parse message must start with, so short cases check only the
    // start of the message.
    struct Case {
        std::vector<std::string> args;
        const char* error; // nullptr: accepted
    };
    // Every case gets these log options first, so only the arguments under test can make parsing
    // fail.
    const std::vector<std::string> logs = {"--path", "/logs", "--mask", "pack%Y%m%d.txt"};
    // Refused cases: sizes outside 200x80 to 8000x4000, a size without "x" or with a negative
    // part, and --size with neither --chart nor --format html.
    const Case cases[] = {
        {{"--chart", "c.png"}, nullptr},
        {{"--chart", "C.SVG", "--size", "8000x4000"}, nullptr},
        {{"--format", "html", "--size", "200x80", "--output", "r.html"}, nullptr},
        {{"--chart", "c.gif"}, "--chart takes a file ending in .png or .svg"},
        {{"--chart", "png"}, "--chart takes a file ending in .png or .svg"},
        {{"--chart", "c.png", "--size", "199x80"},
         "--size takes WIDTHxHEIGHT in pixels, from 200x80 to 8000x4000"},
        {{"--chart", "c.png", "--size", "640x4001"}, "--size takes WIDTHxHEIGHT"},
        {{"--chart", "c.png", "--size", "640"}, "--size takes WIDTHxHEIGHT"},
        {{"--chart", "c.png", "--size", "640x-200"}, "--size takes WIDTHxHEIGHT"},
        {{"--size", "640x200"}, "--size goes with --chart or --format html"},
        {{"--format", "xml"}, "--format takes json, text, csv or html"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = logs;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto parsed = cli::parseOptions(args, encodeDate(2004, 1, 5));
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        if (!c.error) {
            EXPECT_TRUE(std::holds_alternative<cli::Options>(parsed))
                << joined << std::get<std::string>(parsed);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << joined;
        // rfind at position 0 returns 0 only when the message starts with the expected text.
        EXPECT_EQ(std::get<std::string>(parsed).rfind(c.error, 0), 0u)
            << joined << std::get<std::string>(parsed);
    }
    // A run from a single --file also accepts a size, and "640x200" must arrive as QSize(640,
    // 200).
    const auto sized =
        cli::parseOptions({"--file", "/logs/x.log", "--chart", "c.svg", "--size", "640x200"}, 0);
    ASSERT_TRUE(std::holds_alternative<cli::Options>(sized));
    EXPECT_EQ(std::get<cli::Options>(sized).chartSize, QSize(640, 200));

    // An import run refuses the output options with exactly this message.
    const auto import = cli::parseOptions({"--import", "x.vdf", "--output", "r.html"}, 0);
    ASSERT_TRUE(std::holds_alternative<std::string>(import));
    EXPECT_EQ(std::get<std::string>(import), "--output, --chart and --size go with an analysis");
}

TEST(ReportFileOptions, XmlTextCarriesAnyHostName) {
    // Markup characters become entities, and an entity already in the input is escaped again. NUL
    // and bell become U+FFFD (bytes EF BF BD), while tab and carriage return stay as they are.
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain.example", "plain.example"},
        {"a<b>&\"q'", "a&lt;b&gt;&amp;&quot;q&#39;"},
        {"&amp;", "&amp;amp;"},
        {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
        {"bell\x07tab\tcr\r", "bell\xEF\xBF\xBDtab\tcr\r"},
        {"\xD1\x81\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80",
         "\xD1\x81\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cli::xmlText(c.in), c.out) << c.in;
}

// --- the report of a run -------------------------------------------------------------------------

// Two sources and three destinations, named by the host log: one name full of markup, one in
// Cyrillic (Windows-1251 in the log) in angle brackets, one with a control character.
class ReportFiles : public RussianRegionalTest {
protected:
    void SetUp() override {
        RussianRegionalTest::SetUp();
        // The same three connections appear in both logs with matching addresses and ports, which
        // is what lets each destination show a host name.
        writeLogFile(m_logs.path() / "pack20040105.txt", {
                                                             "--- Time: 2004-01-05 09:00:00",
                                                             " TCP 192.168.0.2 1025 10.0.0.1 80 420 980",
                                                             " TCP 192.168.0.3 1030 10.0.0.2 80 10 20",
                                                             " TCP 192.168.0.2 1031 10.0.0.3 80 5000 70",
                                                         });
        writeLogFile(
            m_logs.path() / "http20040105.txt",
            {
                "2004-01-05 09:00:00 1 11 1 GET a<b>&\"q'.example 192.168.0.2:1025 10.0.0.1:80 420 980",
                "2004-01-05 09:00:01 2 11 1 GET <\xF1\xE5\xF0\xE2\xE5\xF0> 192.168.0.3:1030 10.0.0.2:80 10 "
                "20",
                "2004-01-05 09:00:02 3 11 1 GET ctl\x01name 192.168.0.2:1031 10.0.0.3:80 5000 70",
            });
    }

    // Each call parses and runs from scratch with fresh feedback, so one test may run several
    // reports with different outputs.
    cli::RunOutput run(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--path",      m_logs.str(), "--mask",      "pack%Y%m%d.txt",
                                         "--host-path", m_logs.str(), "--host-mask", "http%Y%m%d.txt",
                                         "--from",      "2004-01-05", "--resolv",    "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto parsed = cli::parseOptions(args, encodeDate(2004, 1, 5));
        EXPECT_TRUE(std::holds_alternative<cli::Options>(parsed));
        RecordingFeedback feedback;
        return cli::runReport(std::get<cli::Options>(parsed), feedback);
    }

    TempDir m_logs;
};

// What a reader of the page sees: the texts of the elements that matter.
struct Page {
    QString error;
    QStringList elementNames;
    QString heading;
    QMap<QString, QString> totals;          // title -> value
    QMap<QString, QStringList> addresses;   // table id -> address cell texts, top to bottom
    QMap<QString, QStringList> addressKeys; // table id -> sort keys of the address cells
    QMap<QString, QStringList> titles;      // table id -> column titles
    QString svgWidth, svgHeight;
};

Page readPage(const std::string& html) {
    Page page;
    QXmlStreamReader xml(QByteArray::fromStdString(html));
    QString table, lastTotalTitle;
    while (!xml.atEnd()) {
        // Only start elements are handled. readElementText moves past the element's end, so
        // elements inside a read cell are never seen as starts.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QString name = xml.name().toString();
        page.elementNames << name;
        const auto attribute = [&](const char* a) {
            return xml.attributes().value(QLatin1String(a)).toString();
        };
        // The branches depend on order. A th or td before any table belongs to the totals block,
        // and a th after one belongs to the current table's titles. table keeps the last id seen,
        // since no end tag clears it.
        if (name == "table") {
            table = attribute("id");
        } else if (name == "h1") {
            page.heading = xml.readElementText();
        } else if (name == "svg" && page.svgWidth.isEmpty()) {
            page.svgWidth = attribute("width");
            page.svgHeight = attribute("height");
        } else if (name == "th" && table.isEmpty()) {
            lastTotalTitle = xml.readElementText();
        } else if (name == "td" && table.isEmpty() && !lastTotalTitle.isEmpty()) {
            page.totals[lastTotalTitle] = xml.readElementText();
        } else if (name == "th") {
            page.titles[table] << xml.readElementText();
        } else if (name == "td" && attribute("class") == "a") {
            page.addressKeys[table] << attribute("data-v");
            page.addresses[table] << xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    // A malformed page reports the error and its line, which the tests check before trusting any
    // field.
    if (xml.hasError())
        page.error = QStringLiteral("%1 at line %2").arg(xml.errorString()).arg(xml.lineNumber());
    return page;
}

TEST_F(ReportFiles, HtmlPageIsWellFormedAndShowsHostNamesAsText) {
    const cli::RunOutput out = run({"--format", "html"});
    ASSERT_EQ(out.exitCode, 0) << out.errorText;
    EXPECT_EQ(out.errorText, "");
    const Page page = readPage(out.text);
    ASSERT_TRUE(page.error.isEmpty()) << page.error.toStdString();

    EXPECT_EQ(page.heading.toStdString(), "Итоговый отчет - [за 05 Jan 04]");
    EXPECT_FALSE(page.elementNames.contains("b")) << "a host name never becomes markup";
    // The log gives the sent bytes before the received ones.
    EXPECT_EQ(page.totals.value("Всего принято -").toStdString(), nbsp("1_070"));
    EXPECT_EQ(page.totals.value("Всего послано -").toStdString(), nbsp("5_430"));
    EXPECT_EQ(page.totals.value("IP ист.").toStdString(), "2");
    EXPECT_EQ(page.totals.value("IP наз.").toStdString(), "3");
    EXPECT_EQ(page.totals.value("Количество записей").toStdString(), "3");

    // The window's titles; a one-day run puts "Дн." just before the record count, as the window does.
    EXPECT_EQ(page.titles.value("mDst").join('|').toStdString(),
              "IP назначения|Принято|Послано|Сумма|Дн.|# зап.");
    EXPECT_EQ(page.titles.value("mSrc").join('|').toStdString(),
              "IP источника|Принято|Послано|Сумма|Дн.|# зап.");

    // Each name as the log has it, then the dotted address.
    const QStringList names = page.addresses.value("mDst");
    // The name comes back as text containing the same markup characters, with no b element in the
    // page.
    EXPECT_TRUE(names.contains(QString::fromUtf8("a<b>&\"q'.example10.0.0.1")))
        << names.join(" / ").toStdString();
    // The log's single-byte Cyrillic name is expected as Unicode text inside literal angle
    // brackets.
    EXPECT_TRUE(names.contains(QString::fromUtf8("<сервер>10.0.0.2"))) << names.join(" / ").toStdString();
    // The control byte is expected as U+FFFD, as xmlText turns it.
    EXPECT_TRUE(names.contains(QString::fromUtf8("ctl\xEF\xBF\xBDname10.0.0.3")))
        << names.join(" / ").toStdString();
    QStringList sources = page.addresses.value("mSrc");
    // Sorted because this test checks which addresses appear; their order is checked by the next
    // test.
    sources.sort();
    EXPECT_EQ(sources, QStringList({"192.168.0.2", "192.168.0.3"})) << "addresses without a name stay dotted";
    // With no --size, the chart keeps the default 1000×250 of kDefaultChartSize.
    EXPECT_EQ(page.svgWidth, "1000");
    EXPECT_EQ(page.svgHeight, "250");
}

TEST_F(ReportFiles, HtmlRowsComeInTheOrderOfTheRun) {
    // The CSV summaries list the rows in the order the run made them.
    const cli::RunOutput csv = run({"--format", "csv"});
    std::map<std::string, QStringList> csvOrder;
    std::istringstream lines(csv.text);
    std::string line;
    std::getline(lines, line); // titles
    while (std::getline(lines, line)) {
        const auto comma = line.find(',');
        const auto next = line.find(',', comma + 1);
        // The first field names the side and the second holds the dotted address. Each side's rows
        // keep the CSV's order.
        csvOrder[line.substr(0, comma)] << QString::fromStdString(line.substr(comma + 1, next - comma - 1));
    }
    ASSERT_EQ(csvOrder["dst"].size(), 3);

    const Page page = readPage(run({"--format", "html", "--unit", "kb"}).text);
    ASSERT_TRUE(page.error.isEmpty()) << page.error.toStdString();
    // data-v holds each address as a number. Formatting it back to dotted form lets the HTML order
    // be compared with the CSV order.
    for (auto [side, id] : {std::pair{"src", "mSrc"}, std::pair{"dst", "mDst"}}) {
        QStringList dotted;
        for (const QString& key : page.addressKeys.value(id))
            dotted << QString::fromStdString(formatAddress(key.toLongLong()));
        EXPECT_EQ(dotted, csvOrder[side]) << side;
    }
    // The 5430 sent bytes are expected as "5 kb" once the unit is asked for.
    EXPECT_EQ(page.totals.value("Всего послано -").toStdString(), "5 kb") << "sizes in the unit asked for";
}

TEST_F(ReportFiles, ChartPicturesHaveTheAskedSize) {
    const std::string png = m_logs.file("chart.png");
    // An upper-case extension must still select SVG.
    const std::string svg = m_logs.file("chart.SVG");
    ASSERT_EQ(run({"--chart", png, "--size", "640x200"}).exitCode, 0);
    // This run writes the SVG chart and the HTML page to files, so standard output stays empty.
    const cli::RunOutput out = run(
        {"--chart", svg, "--size", "640x200", "--format", "html", "--output", m_logs.file("report.html")});
    ASSERT_EQ(out.exitCode, 0) << out.errorText;
    EXPECT_EQ(out.text, "") << "the report went to its file";

    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(640, 200));

    QXmlStreamReader xml(QByteArray::fromStdString(readFileBytes(svg)));
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name().toString(), "svg");
    // Width, height and view box must all be in plain pixels, which only holds after the root tag
    // has been rewritten.
    EXPECT_EQ(xml.attributes().value("width").toString(), "640");
    EXPECT_EQ(xml.attributes().value("height").toString(), "200");
    EXPECT_EQ(xml.attributes().value("viewBox").toString(), "0 0 640 200");
    // Reading to the end checks that the whole document is well-formed, not just its root tag.
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    const Page page = readPage(readFileBytes(m_logs.file("report.html")));
    ASSERT_TRUE(page.error.isEmpty()) << page.error.toStdString();
    EXPECT_EQ(page.svgWidth, "640") << "the page's chart takes the size too";
}

TEST_F(ReportFiles, AnUnwritableFileFailsTheRun) {
    // Writing into a folder that does not exist must fail the run with exit code 1 and name the
    // path in the error text.
    const cli::RunOutput out = run({"--chart", m_logs.file("no/such/folder/chart.png")});
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_NE(out.errorText.find("no/such/folder/chart.png"), std::string::npos) << out.errorText;
}

} // namespace
} // namespace vdx::test
