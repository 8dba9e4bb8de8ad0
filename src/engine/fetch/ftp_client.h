#pragma once

#include "ftp_listing.h"
#include "ftp_reply.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class QEventLoop;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace vdx {

class Feedback;

namespace ftp {

/// A failure of the FTP exchange that ends the download; what() is the text shown to the user
/// (the server's reply text or the client's own).
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The stop flag ended a wait; the connection is of no further use.
class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "stopped"; }
};

/// How long the client waits. No wait is endless, and every wait but the last ends at once when
/// the stop flag is raised.
struct Limits {
    /// Any one wait on the server: the connection, a reply, the next bytes of a transfer.
    std::chrono::milliseconds answer = std::chrono::seconds(60);
    /// The server's data connection in active mode; without it the client turns passive.
    std::chrono::milliseconds activeConnect = std::chrono::seconds(10);
    /// The replies to "ABOR" after a stop.
    std::chrono::milliseconds afterStop = std::chrono::seconds(5);
};

enum class TransferType : uint8_t { Ascii, Binary };

/// Why the client gave up active mode for the rest of the connection.
enum class PassiveReason : uint8_t { PortRefused, NoDataConnection };

/// What the client reports while it works.
class Events {
public:
    virtual ~Events() = default;
    /// The control connection is established.
    virtual void connected() {}
    /// The server answered a transfer with 426 or 450.
    virtual void transferAborted() {}
    /// A retrieval starts; the size its preliminary reply announces, if any.
    virtual void workBegin(std::optional<int64_t> announced) { (void)announced; }
    /// Bytes of the current retrieval so far.
    virtual void work(int64_t bytes) { (void)bytes; }
    virtual void workEnd() {}
    virtual void passiveMode(PassiveReason why) { (void)why; }
};

/// The entry count of a "LIST" and its first entry.
struct ListingSummary {
    int entries = 0;
    std::optional<ListingEntry> first;
};

enum class Retrieval : uint8_t {
    Complete, ///< the server confirmed the whole transfer
    Aborted,  ///< the server answered 426 or 450, or a stop aborted the transfer
};

/// An FTP client on Qt Network for the download of log files: one control connection, data
/// connections in active mode ("PORT") first and in passive mode ("EPSV", then "PASV") once active
/// mode failed. Every call blocks until its exchange is over; meanwhile pending events are handled
/// through the feedback, whose stop flag ends the wait. Needs a QCoreApplication.
class Client {
public:
    Client(Feedback& feedback, Events& events, Limits limits = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    /// Connects, reads the greeting (220), logs in ("USER", "PASS" when asked for), sets the ASCII
    /// type and asks "SYST". Throws Failure or Stopped.
    void connectAndLogin(const std::string& host, uint16_t port, const std::string& user,
                         const std::string& password);
    bool isConnected() const;
    /// Sends "TYPE A" or "TYPE I" when the type differs from the one in force.
    void setType(TransferType type);
    /// The size a 213 reply to "SIZE" gives; nothing for any other reply.
    std::optional<int64_t> size(std::string_view path);
    /// "LIST" of one name. A refusal throws Failure with the reply's text.
    ListingSummary list(std::string_view path, CivilDate today);
    /// "RETR" of one file; each block received goes to write, which may throw Failure.
    Retrieval retrieve(std::string_view path, const std::function<void(std::string_view)>& write);
    void changeDirectory(std::string_view path);
    /// Closes the connection without a quit command.
    void disconnect();
    /// True once active mode was given up on this connection.
    bool passive() const { return m_passive; }

private:
    enum class WaitEnd : uint8_t { Ready, Stopped, TimedOut };

    WaitEnd waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit, bool stoppable);
    void wake();
    void watch(QTcpSocket& socket);
    void send(const std::string& command);
    Reply readReply(std::chrono::milliseconds limit, bool stoppable = true);
    Reply readReply();
    Reply exchange(const std::string& command);
    [[noreturn]] void fail(const Reply& reply) const;
    [[noreturn]] void failTimedOut() const;

    /// Opens the data connection for a transfer command and sends it; the preliminary reply goes
    /// to preliminary.
    std::unique_ptr<QTcpSocket> openTransfer(const std::string& command, Reply& preliminary);
    std::unique_ptr<QTcpSocket> activeTransfer(const std::string& command, Reply& preliminary);
    std::unique_ptr<QTcpSocket> passiveTransfer(const std::string& command, Reply& preliminary);
    void turnPassive(PassiveReason why);
    /// Reads a transfer to its end; false when a stop aborted it ("ABOR" sent, data closed).
    bool receive(QTcpSocket& data, const std::function<void(std::string_view)>& write, bool progress);
    /// After a stop: "ABOR", the data connection closed, the two replies read briefly (426 or 450
    /// is reported as an aborted transfer).
    void abortAfterStop(QTcpSocket& data);
    /// Withdraws a transfer command whose data connection never came: "ABOR", then the replies up
    /// to the one that ends it.
    void abandonTransfer();
    /// The closing reply of a transfer: true for 225, 226 and 250, false for 426 and 450.
    bool transferEnd();

    Feedback& m_feedback;
    Events& m_events;
    Limits m_limits;
    std::unique_ptr<QTcpSocket> m_control;
    ReplyParser m_parser;
    std::string m_pending;
    /// The loop a wait runs in, and the timer that ends each of its slices; made once, as a
    /// transfer waits once for each block.
    std::unique_ptr<QEventLoop> m_loop;
    std::unique_ptr<QTimer> m_slice;
    bool m_waiting = false;
    std::optional<TransferType> m_type;
    bool m_passive = false;
    bool m_epsvRefused = false;
    std::string m_host;
    uint16_t m_port = 0;
};

/// A text from the server in UTF-8: kept when it is valid UTF-8, otherwise read as Windows-1251.
std::string serverText(std::string_view bytes);

} // namespace ftp
} // namespace vdx
