#include "present/regional.h"
#include "report_cli.h"

#include <QGuiApplication>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

vdx::Feedback* g_feedback = nullptr;

void onInterrupt(int) {
    if (g_feedback) g_feedback->requestStop();
}

// Draws a progress line on standard error when it is a terminal.
class TerminalFeedback : public vdx::Feedback {
public:
    explicit TerminalFeedback(bool draw) : m_draw(draw) {}
    ~TerminalFeedback() override { finish(); }

    /// Removes the progress line before the report is printed.
    void finish() {
        clear();
        m_draw = false;
        m_drawn = false;
    }

    /// Writes every status text as a line on standard output, as the download's account of what
    /// it did.
    void setStatusLines(bool on) { m_statusLines = on; }

    void showStatus(std::string_view text) override {
        m_status.assign(text);
        if (m_statusLines) {
            clear();
            m_drawn = false;
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
        draw();
    }
    void setProgressRange(Bar bar, int maximum) override { m_max[int(bar)] = maximum; }
    void setProgress(Bar bar, int position) override { m_pos[int(bar)] = position; }

protected:
    void handlePendingEvents() override { draw(); }

private:
    void draw() {
        if (!m_draw) return;
        const int max = m_max[1] > 0 ? m_max[1] : 1;
        const int filled = std::min(30, m_pos[1] * 30 / max);
        // The step bar (a file being read or fetched) as a percentage after the day count.
        char step[8] = "";
        if (m_max[0] > 0 && m_pos[0] > 0)
            std::snprintf(step, sizeof step, " %3d%%",
                          int(std::min<int64_t>(100, int64_t(m_pos[0]) * 100 / m_max[0])));
        std::fprintf(stderr, "\r\033[K[%.*s%*s] %d/%d%s %s", filled, "##############################",
                     30 - filled, "", m_pos[1], m_max[1], step, m_status.c_str());
        std::fflush(stderr);
        m_drawn = true;
    }
    void clear() {
        if (m_drawn) std::fprintf(stderr, "\r\033[K");
    }

    bool m_draw;
    bool m_drawn = false;
    bool m_statusLines = false;
    std::string m_status;
    int m_max[2] = {0, 0};
    int m_pos[2] = {0, 0};
};

// Qt's own notices (a missing runtime folder and the like) are no concern of a report's reader,
// and standard error is the program's own; only Qt's failures pass.
void qtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "vdxreport: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv) {
    // Numbers as the window shows them: the user's locale, Russian under the plain C one.
    vdx::useDisplayLocale();
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = vdx::cli::parseOptions(args, vdx::localToday());
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "vdxreport: %s\n%s", error->c_str(), vdx::cli::kUsage);
        return 2;
    }
    const auto& options = std::get<vdx::cli::Options>(parsed);
    if (options.help) {
        std::fputs(vdx::cli::kUsage, stdout);
        return 0;
    }

    // Drawing the chart needs a graphics application for its fonts; a report never needs a
    // display, so it draws off screen whatever the environment says.
    std::optional<QGuiApplication> graphics;
    int graphicsArgc = 3;
    char program[] = "vdxreport", platformOption[] = "-platform", offscreen[] = "offscreen";
    char* graphicsArgv[] = {program, platformOption, offscreen, nullptr};
    if (options.drawsChart()) {
        qInstallMessageHandler(qtMessages);
        graphics.emplace(graphicsArgc, graphicsArgv);
    }
    // The download waits on its sockets in Qt's event loop.
    std::optional<QCoreApplication> events;
    int eventsArgc = 1;
    char* eventsArgv[] = {program, nullptr};
    if (options.command == vdx::cli::Command::Fetch && !graphics) events.emplace(eventsArgc, eventsArgv);

    TerminalFeedback feedback(::isatty(STDERR_FILENO) != 0);
    feedback.setStatusLines(options.command == vdx::cli::Command::Fetch);
    g_feedback = &feedback;
    std::signal(SIGINT, onInterrupt);
    const vdx::cli::RunOutput out = vdx::cli::runReport(options, feedback);
    g_feedback = nullptr;
    feedback.finish();

    std::fwrite(out.text.data(), 1, out.text.size(), stdout);
    // Failure texts may hold any byte a file held, a NUL included.
    if (!out.errorText.empty()) {
        std::fputs("vdxreport: ", stderr);
        std::fwrite(out.errorText.data(), 1, out.errorText.size(), stderr);
        std::fputc('\n', stderr);
    }
    return out.exitCode;
}
