#pragma once

// A real FTP server for the download tests: tests/support/ftp_server.py on Debian's pyftpdlib,
// started on 127.0.0.1 on a free port over a temporary root and stopped by its process id.

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vdx::test {

/// The application object the FTP client's event loop needs; made once per test process.
inline void ensureQtApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "vdx_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

class FtpTestServer {
public:
    static constexpr const char* kUser = "vdx";
    static constexpr const char* kPassword = "secret";

    /// Serves root to kUser; switches are those of ftp_server.py ("--refuse-port", ...).
    explicit FtpTestServer(const std::string& root, const std::vector<std::string>& switches = {}) {
        std::vector<std::string> args = {
            "/usr/bin/python3", VDX_FTP_SERVER_SCRIPT, "--root", root, "--user", kUser, "--password",
            kPassword};
        args.insert(args.end(), switches.begin(), switches.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            throw std::runtime_error("cannot start /usr/bin/python3: " + std::string(std::strerror(spawned)));
        }

        // The first line names the port. A server that cannot start (pyftpdlib missing: ./test.sh
        // installs python3-pyftpdlib) closes the pipe instead.
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0) break;
            const ssize_t n = ::read(out[0], &c, 1);
            if (n <= 0) break;
            line += c;
        }
        ::close(out[0]);
        if (std::sscanf(line.c_str(), "PORT %hu", &m_port) != 1) {
            stop();
            throw std::runtime_error("the test FTP server did not start (is python3-pyftpdlib installed?)");
        }
    }
    ~FtpTestServer() { stop(); }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    uint16_t port() const { return m_port; }

private:
    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

    pid_t m_pid = -1;
    uint16_t m_port = 0;
};

} // namespace vdx::test
