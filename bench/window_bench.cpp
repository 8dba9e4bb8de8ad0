// Times the main window over real packet logs, driven as a user drives it: the analysis press,
// title clicks on the traffic grid, the address filter and its removal, the time-of-day slider
// and a recalculation. Runs with the offscreen platform unless another one is asked for.
//
//   vdxbench_window --path DIR --mask MASK --from YYYY-MM-DD --to YYYY-MM-DD [--analysis-only]
//                   [--marks]
//
// Prints one line per measurement, "name_s=<seconds from the gesture until the call returned>"
// followed by "paint_s=<seconds for the window to handle what the gesture left pending>" and the
// figures that tell the result is the expected one (rows shown, filter text). The analysis line
// also gives the record count and the peak resident memory (VmHWM) of the process.

#include "main_window.h"
#include "models/record_table_model.h"

#include "config/app_paths.h"
#include "config/table_file.h"
#include "session/workspace.h"
#include "tables/datetime.h"
#include "tables/schemas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace vdx;

/// Set by --marks: each timed gesture also goes to stderr as "mark NAME START END" in
/// CLOCK_MONOTONIC seconds, for cutting a profile recorded with `perf record -k CLOCK_MONOTONIC`
/// into its gestures (`perf report --time START,END`).
bool g_marks = false;

struct Options {
    std::string path;
    std::string mask;
    std::string from;
    std::string to;
    bool analysisOnly = false;
};

[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "vdxbench_window: %s\n", text.c_str());
    std::exit(2);
}

std::optional<DateTime> parseDay(const std::string& text) {
    int y = 0, m = 0, d = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) return std::nullopt;
    return encodeDate(y, m, d);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--path")
            o.path = value();
        else if (a == "--mask")
            o.mask = value();
        else if (a == "--from")
            o.from = value();
        else if (a == "--to")
            o.to = value();
        else if (a == "--analysis-only")
            o.analysisOnly = true;
        else if (a == "--marks")
            g_marks = true;
        else
            fail("unknown option " + a +
                 "\nusage: vdxbench_window --path DIR --mask MASK --from YYYY-MM-DD --to YYYY-MM-DD "
                 "[--analysis-only] [--marks]");
    }
    if (o.path.empty() || o.mask.empty() || o.from.empty() || o.to.empty())
        fail("--path, --mask, --from and --to are all needed");
    return o;
}

/// The process's resident memory peak and current size, in KiB, from /proc/self/status.
long statusKib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

double mib(long kib) {
    return double(kib) / 1024.0;
}

/// The one filter set the window opens with: the log folder and file mask under test.
void writeFilterSet(const std::string& dataDir, const Options& o) {
    TableFileStore store(dataDir);
    Workspace ws;
    if (auto message = store.openTable(ws.mFilter)) fail(*message);
    RecordTable& f = ws.mFilter;
    f.insertRow();
    f.setField(FilterField::Name, Cell::text("bench"));
    f.setField(FilterField::Mask, Cell::text(o.mask));
    f.setField(FilterField::Path, Cell::text(o.path));
    f.postRow();
    if (auto failure = store.saveTable(f)) fail(*failure);
}

/// Runs what a gesture left pending (repaints, posted events) and returns the seconds it took.
double settle() {
    QElapsedTimer t;
    t.start();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return double(t.nsecsElapsed()) / 1e9;
}

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

template <typename F> double timed(const char* name, F&& gesture) {
    const double start = monotonicSeconds();
    QElapsedTimer t;
    t.start();
    gesture();
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (g_marks) std::fprintf(stderr, "mark %s %.6f %.6f\n", name, start, monotonicSeconds());
    return s;
}

/// "1 234 567" or "1,234,567" → 1234567; -1 when the text holds no digit.
long long digitsOf(const QString& text) {
    long long n = -1;
    for (QChar c : text)
        if (c.isDigit()) n = (n < 0 ? 0 : n * 10) + c.digitValue();
    return n;
}

/// "mm:ss,zzz" as the window's elapsed-time panel shows it, in seconds.
double elapsedPanelSeconds(const QString& text) {
    const QStringList parts =
        QString(text).replace(QLatin1Char(','), QLatin1Char('.')).split(QLatin1Char(':'));
    if (parts.size() != 2) return -1;
    return parts[0].toDouble() * 60.0 + parts[1].toDouble();
}

/// How often, and for how long, the grids read their table again: the time from a model's
/// "about to reset" to its "reset" is the copy of the visible rows (and, for a sorted table, the
/// sort that the copy waits for).
class ReloadMeter {
public:
    void watch(QAbstractItemModel* model, int slot) {
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset,
                         [this, slot] { m_started[slot] = monotonicSeconds(); });
        QObject::connect(model, &QAbstractItemModel::modelReset, [this, slot] {
            ++m_count[slot];
            m_seconds[slot] += monotonicSeconds() - m_started[slot];
        });
    }
    void clear() {
        for (int i = 0; i < 2; ++i) {
            m_count[i] = 0;
            m_seconds[i] = 0;
        }
    }
    /// "log_reloads=N log_reload_s=S sum_reloads=N sum_reload_s=S" (sum: both summary grids).
    std::string text() const {
        char buf[160];
        std::snprintf(buf, sizeof buf, "log_reloads=%d log_reload_s=%.3f sum_reloads=%d sum_reload_s=%.3f",
                      m_count[0], m_seconds[0], m_count[1], m_seconds[1]);
        return buf;
    }

private:
    int m_count[2] = {};
    double m_seconds[2] = {};
    double m_started[2] = {};
};

class Bench {
public:
    explicit Bench(MainWindow& window) : m_w(window) {
        m_reloads.watch(child<QTableView>("dbgLog")->model(), 0);
        m_reloads.watch(child<QTableView>("dbgSRC")->model(), 1);
        m_reloads.watch(child<QTableView>("dbgDST")->model(), 1);
    }

    template <typename T> T* child(const char* name) {
        T* c = m_w.findChild<T*>(QString::fromLatin1(name));
        if (!c) fail(std::string("no control named ") + name);
        return c;
    }
    QString text(const char* label) { return child<QLabel>(label)->text(); }
    int rows(const char* grid) { return child<QTableView>(grid)->model()->rowCount(); }
    ReloadMeter& reloads() { return m_reloads; }

    int columnTitled(const char* grid, const QString& title) {
        QAbstractItemModel* model = child<QTableView>(grid)->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == title) return c;
        fail(std::string("no column titled ") + title.toStdString() + " in " + grid);
    }

    /// Where a user clicks a title: in its section, scrolled into sight first.
    QPoint titlePoint(const char* grid, int column) {
        QTableView* view = child<QTableView>(grid);
        QHeaderView* header = view->horizontalHeader();
        if (header->sectionViewportPosition(column) < 0 ||
            header->sectionViewportPosition(column) + header->sectionSize(column) >
                header->viewport()->width())
            view->scrollTo(view->model()->index(std::max(view->rowAt(0), 0), column));
        settle();
        const int x = header->sectionViewportPosition(column) + std::min(header->sectionSize(column) / 2, 20);
        if (x < 0 || x >= header->viewport()->width())
            fail("the title of column " + std::to_string(column) + " is out of sight in " + grid);
        return QPoint(x, header->height() / 2);
    }

    /// The first click of a double-click arrives as a press and release of its own.
    void doubleClickRow(const char* grid, int row) {
        QTableView* view = child<QTableView>(grid);
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    /// Stored values of a grid column at the top and the bottom row.
    std::pair<double, double> ends(const char* grid, int column) {
        QAbstractItemModel* model = child<QTableView>(grid)->model();
        const int n = model->rowCount();
        if (n == 0) return {0, 0};
        const int raw = RecordTableModel::RawValueRole;
        return {model->index(0, column).data(raw).toDouble(),
                model->index(n - 1, column).data(raw).toDouble()};
    }

    /// A press and release on the title, timed until the call returns (the sort done and the
    /// grid's model reset).
    void titleClick(const char* name, const char* grid, int column) {
        QHeaderView* header = child<QTableView>(grid)->horizontalHeader();
        const QPoint at = titlePoint(grid, column);
        m_reloads.clear();
        const double s = timed(name, [&] { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at); });
        const std::string reloads = m_reloads.text();
        const double paint = settle();
        const auto [top, bottom] = ends(grid, column);
        const bool marked = header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
        // The order is read off the rows: the marker's arrow is a drawing matter.
        std::printf("%s_s=%.3f paint_s=%.3f rows=%d %s order=%s marker=%s top=%.10g bottom=%.10g\n", name, s,
                    paint, rows(grid), reloads.c_str(),
                    top > bottom   ? "desc"
                    : top < bottom ? "asc"
                                   : "flat",
                    marked ? "yes" : "no", top, bottom);
        std::fflush(stdout);
    }

    /// A view gesture, timed until the call returns, then the grids' row counts and the filter.
    template <typename F> void filterStep(const char* name, F&& gesture) {
        m_reloads.clear();
        const double s = timed(name, gesture);
        const std::string reloads = m_reloads.text();
        const double paint = settle();
        std::printf("%s_s=%.3f paint_s=%.3f log_rows=%d dst_rows=%d src_rows=%d %s filter=\"%s\"\n", name, s,
                    paint, rows("dbgLog"), rows("dbgDST"), rows("dbgSRC"), reloads.c_str(),
                    text("lFilter").toStdString().c_str());
        std::fflush(stdout);
    }

private:
    MainWindow& m_w;
    ReloadMeter m_reloads;
};

/// A message box would wait for a press that never comes: note its text and close it.
void closeMessageBoxes() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
            std::fprintf(stderr, "vdxbench_window: closed a message box: %s\n",
                         box->text().toStdString().c_str());
            box->done(QMessageBox::Ok);
        }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options o = parseOptions(argc, argv);
    const auto first = parseDay(o.from);
    const auto last = parseDay(o.to);
    if (!first || !last) fail("--from and --to take YYYY-MM-DD");

    QTemporaryDir dir;
    if (!dir.isValid()) fail("cannot make a temporary folder");
    const std::string dataDir = dir.filePath(QStringLiteral("data")).toStdString();
    const AppPaths paths{dataDir, dir.filePath(QStringLiteral("vdxAnalyzer.ini")).toStdString()};
    if (auto failure = ensureDataFolder(paths)) fail(*failure);
    writeFilterSet(dataDir, o);

    QTimer boxCloser;
    QObject::connect(&boxCloser, &QTimer::timeout, &closeMessageBoxes);
    boxCloser.start(100);

    const long startKib = statusKib("VmRSS");
    MainWindow window(paths);
    window.setPeriod(*first, *last);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "vdxbench_window: window not exposed\n");
    settle();
    Bench b(window);

    // (a) the analysis, from the press until the call returns: the run, then the grids, totals and
    // chart filled. The window's own elapsed panel tells the run's share.
    const long beforeKib = statusKib("VmRSS");
    b.reloads().clear();
    const double analysis =
        timed("analysis", [&] { QTest::mouseClick(b.child<QPushButton>("sbAnaliz"), Qt::LeftButton); });
    const std::string reloads = b.reloads().text();
    const double paint = settle();
    if (window.busy()) fail("the window is still busy after the analysis call returned");
    std::printf("analysis_s=%.3f paint_s=%.3f run_s=%.3f records=%lld log_rows=%d src_rows=%d dst_rows=%d %s "
                "peak_mib=%.1f rss_mib=%.1f before_mib=%.1f start_mib=%.1f status=\"%s\"\n",
                analysis, paint, elapsedPanelSeconds(b.text("elapsed")), digitsOf(b.text("recordCount")),
                b.rows("dbgLog"), b.rows("dbgSRC"), b.rows("dbgDST"), reloads.c_str(),
                mib(statusKib("VmHWM")), mib(statusKib("VmRSS")), mib(beforeKib), mib(startKib),
                b.text("statusText").toStdString().c_str());
    std::fflush(stdout);
    if (o.analysisOnly || b.rows("dbgLog") == 0) return 0;

    // (b) title clicks on the traffic grid: "Принято" (largest first, then reversed) and "Время".
    const int recv = b.columnTitled("dbgLog", QStringLiteral("Принято"));
    const int time = b.columnTitled("dbgLog", QStringLiteral("Время"));
    b.titleClick("title_recv", "dbgLog", recv);
    b.titleClick("title_recv_again", "dbgLog", recv);
    b.titleClick("title_time", "dbgLog", time);
    b.titleClick("title_time_again", "dbgLog", time);

    // (c, d) the address filter from the first destination row, the recalculation under it, the
    // double-click on the traffic grid that drops it, and the time-of-day window from 08:00.
    b.filterStep("filter_dst", [&] { b.doubleClickRow("dbgDST", 0); });
    b.filterStep("recalc_filtered",
                 [&] { QTest::mouseClick(b.child<QToolButton>("sbReCalc"), Qt::LeftButton); });
    b.filterStep("filter_drop", [&] { b.doubleClickRow("dbgLog", 0); });
    b.filterStep("slider_begin_48", [&] { b.child<QSlider>("tbPerS")->setValue(48); });
    std::printf("end peak_mib=%.1f rss_mib=%.1f\n", mib(statusKib("VmHWM")), mib(statusKib("VmRSS")));
    return 0;
}
