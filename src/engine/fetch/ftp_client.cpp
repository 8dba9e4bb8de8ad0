/*
 * Downloads listings and files over FTP with Qt sockets while blocking the caller, whose feedback
 * object is still pumped so that a stop request is seen. waitUntil is the one way to wait: it runs
 * a local event loop in short slices, each ended by a timer or cut short by signals from watched
 * sockets. connectAndLogin must come first; it resets all per-connection state, then greets, logs
 * in, sets ASCII and sends SYST. list and retrieve get a data connection from openTransfer, which
 * tries active mode (PORT, with a listener that accepts only the control server) until one refusal
 * switches the connection to passive, then read through receive and finish with transferEnd. Reply
 * bytes gather in m_pending for m_parser; faults throw Failure, a user's stop throws Stopped.
 */
#include "ftp_client.h"

#include "platform/feedback.h"
#include "tables/codepage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace vdx::ftp {
namespace {

using std::chrono::milliseconds;

// Waits are cut into slices so that the stop flag and the user's events are looked at often.
constexpr milliseconds kSlice{50};
// Qt stops reading a socket whose buffer is full, so a server that floods costs no memory.
constexpr qint64 kControlBuffer = 64 * 1024;
// Read-buffer limit of every data socket, so an unread download holds at most this much in memory.
constexpr qint64 kDataBuffer = 1024 * 1024;
// Upper bound of one read, so that progress, the stop flag and the user's events are handled
// between blocks.
constexpr qint64 kReadBlock = 256 * 1024;

// Rounds up to whole seconds: 1500 ms gives "2 с", 1 ms gives "1 с", 0 gives "0 с".
std::string secondsText(milliseconds limit) {
    return std::to_string((limit.count() + 999) / 1000) + " с";
}

std::string endpoint(const std::string& host, uint16_t port) {
    return host + ":" + std::to_string(port);
}

// Used after a connect attempt ended unconnected; the texts name host and port, except for an
// unknown host, where a port says nothing.
std::string socketFailure(const QTcpSocket& socket, const std::string& host, uint16_t port) {
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return "Сервер " + endpoint(host, port) + " отказал в соединении";
    case QAbstractSocket::HostNotFoundError:
        return "Сервер " + host + " не найден";
    case QAbstractSocket::RemoteHostClosedError:
        return "Сервер " + endpoint(host, port) + " закрыл соединение";
    default:
        return "Ошибка соединения с " + endpoint(host, port) + ": " + socket.errorString().toStdString();
    }
}

bool sameHost(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// The listening side of an active data connection. Only the server of the control connection may
// connect; its address is checked on the raw socket, because a connection that the server has
// already closed again (a short listing) no longer tells its peer once it is a QTcpSocket.
class DataListener : public QTcpServer {
public:
    explicit DataListener(QHostAddress server) : m_server(std::move(server)) {}

protected:
    // A peer that cannot be read or is another host is closed at the descriptor and never becomes
    // a socket.
    void incomingConnection(qintptr handle) override {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (::getpeername(int(handle), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            !sameHost(QHostAddress(reinterpret_cast<const sockaddr*>(&address)), m_server)) {
            ::close(int(handle));
            return;
        }
        auto* socket = new QTcpSocket(this);
        // If the socket cannot take the descriptor, the object is deleted and the descriptor
        // closed directly, so nothing is left open.
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            ::close(int(handle));
            return;
        }
        socket->setReadBufferSize(kDataBuffer);
        // The socket stays a child of the listener until a caller takes it and clears its parent.
        addPendingConnection(socket);
    }

private:
    QHostAddress m_server;
};

} // namespace

// A stateless decoder checks the whole block at once; valid UTF-8 (ASCII included) comes back
// unchanged, and anything else is taken as Windows-1251 and converted.
std::string serverText(std::string_view bytes) {
    // Only decoding tells whether the bytes are UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError()) return std::string(bytes);
    return cp1251ToUtf8(bytes);
}

Client::Client(Feedback& feedback, Events& events, Limits limits)
    : m_feedback(feedback), m_events(events), m_limits(limits) {
    // The waits run a QEventLoop, which needs the application object; without it the client cannot
    // be built.
    if (!QCoreApplication::instance()) throw Failure("FTP: нет объекта приложения Qt");
    m_loop = std::make_unique<QEventLoop>();
    m_slice = std::make_unique<QTimer>();
    m_slice->setSingleShot(true);
    // Each slice ends when this single-shot timer quits the loop.
    QObject::connect(m_slice.get(), &QTimer::timeout, m_loop.get(), &QEventLoop::quit);
}

Client::~Client() {
    disconnect();
}

// --- waiting ---------------------------------------------------------------------------------------

Client::WaitEnd Client::waitUntil(const std::function<bool()>& ready, milliseconds limit, bool stoppable) {
    using Clock = std::chrono::steady_clock;
    // ready is tested before the stop flag and the deadline, so a condition met just at the limit
    // still counts as Ready.
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (ready()) return WaitEnd::Ready;
        if (stoppable && m_feedback.stopRequested()) return WaitEnd::Stopped;
        const auto now = Clock::now();
        if (now >= deadline) return WaitEnd::TimedOut;
        // With 120 ms left the slices are 50, 50 and 20 ms; ceil keeps a fraction from rounding to
        // zero, and the floor of 1 ms keeps the timer from firing at once.
        const auto slice = std::min(kSlice, std::chrono::ceil<milliseconds>(deadline - now));
        m_slice->start(std::max(milliseconds(1), slice));
        // Socket signals end the slice early (wake); the user's input waits for the pump below.
        m_waiting = true;
        m_loop->exec(QEventLoop::ExcludeUserInputEvents);
        m_waiting = false;
        m_slice->stop();
        // Input events left out of exec are handled here, between slices; they may set the stop
        // flag tested next.
        m_feedback.pumpNow();
    }
}

void Client::wake() {
    if (m_waiting) m_loop->quit();
}

// The socket is the context of each connection, so the handlers go away with the socket.
void Client::watch(QTcpSocket& socket) {
    QObject::connect(&socket, &QIODevice::readyRead, &socket, [this] { wake(); });
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &socket, [this] { wake(); });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket, [this] { wake(); });
}

// --- control connection ----------------------------------------------------------------------------

void Client::connectAndLogin(const std::string& host, uint16_t port, const std::string& user,
                             const std::string& password) {
    // A new session starts clean: no leftover reply bytes, transfer type unknown (so TYPE is sent
    // again), active mode and EPSV both tried afresh.
    disconnect();
    m_host = host;
    m_port = port;
    m_parser.reset();
    m_pending.clear();
    m_type.reset();
    m_passive = false;
    m_epsvRefused = false;

    m_control = std::make_unique<QTcpSocket>();
    m_control->setProxy(QNetworkProxy::NoProxy);
    m_control->setReadBufferSize(kControlBuffer);
    watch(*m_control);
    m_control->connectToHost(QString::fromStdString(host), port);
    // Unconnected also ends the wait, as a failed attempt falls back to it; the state is told
    // apart below.
    const WaitEnd end = waitUntil(
        [this] {
            const auto state = m_control->state();
            return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
        },
        m_limits.answer, true);
    if (end == WaitEnd::Stopped) {
        disconnect();
        throw Stopped();
    }
    if (end == WaitEnd::TimedOut) {
        disconnect();
        throw Failure("Нет соединения с сервером " + endpoint(host, port) + " за " +
                      secondsText(m_limits.answer));
    }
    if (m_control->state() != QAbstractSocket::ConnectedState) {
        // The failure text is taken before disconnect() destroys the socket it comes from.
        const std::string text = socketFailure(*m_control, host, port);
        disconnect();
        throw Failure(text);
    }
    m_events.connected();

    Reply greeting = readReply();
    // Preliminary 1xx greetings are passed over until a final reply; anything but 220 fails.
    while (greeting.kind() == 1)
        greeting = readReply();
    if (greeting.code != 220) fail(greeting);

    const Reply userReply = exchange("USER " + user);
    // 331 asks for the password; 230 at USER means logged in without one; after PASS both 230 and
    // 202 count as logged in.
    if (userReply.code == 331) {
        const Reply passReply = exchange("PASS " + password);
        if (passReply.code != 230 && passReply.code != 202) fail(passReply);
    } else if (userReply.code != 230) {
        fail(userReply);
    }
    setType(TransferType::Ascii);
    // The system type is only asked for; a server that does not know the command may say so.
    const Reply syst = exchange("SYST");
    // Any 2xx or 5xx answer is accepted; only other codes fail the login.
    if (syst.kind() != 2 && syst.kind() != 5) fail(syst);
}

bool Client::isConnected() const {
    return m_control && m_control->state() == QAbstractSocket::ConnectedState;
}

void Client::disconnect() {
    if (!m_control) return;
    // abort drops the connection at once, unsent data included, before the socket is deleted.
    m_control->abort();
    m_control.reset();
}

void Client::send(const std::string& command) {
    // A line end inside a name would smuggle a second command to the server.
    if (command.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        throw Failure("Недопустимый символ (перевод строки) в команде FTP");
    if (!isConnected()) throw Failure("Нет соединения с сервером " + endpoint(m_host, m_port));
    m_control->write(command.data(), qint64(command.size()));
    m_control->write("\r\n", 2);
    m_control->flush();
}

Reply Client::readReply() {
    return readReply(m_limits.answer);
}

Reply Client::readReply(milliseconds limit, bool stoppable) {
    for (;;) {
        // Only the bytes the parser used are erased, so a second reply already received stays for
        // the next call.
        if (!m_pending.empty()) m_pending.erase(0, m_parser.feed(m_pending));
        switch (m_parser.state()) {
        case ReplyParser::State::Complete: {
            Reply reply = m_parser.take();
            reply.text = serverText(reply.text);
            return reply;
        }
        case ReplyParser::State::Malformed:
            throw Failure("Неверный ответ сервера: " + serverText(m_parser.badLine()));
        case ReplyParser::State::TooLong:
            throw Failure("Слишком длинный ответ сервера");
        case ReplyParser::State::Incomplete:
            break;
        }
        if (!m_control) throw Failure("Нет соединения с сервером " + endpoint(m_host, m_port));
        if (m_control->bytesAvailable() > 0) {
            const QByteArray block = m_control->read(kReadBlock);
            m_pending.assign(block.constData(), size_t(block.size()));
            continue;
        }
        // Checked only with nothing left to read, so a reply the server sent just before closing
        // is still parsed.
        if (m_control->state() != QAbstractSocket::ConnectedState)
            throw Failure("Сервер " + endpoint(m_host, m_port) + " закрыл соединение");
        const WaitEnd end = waitUntil(
            [this] {
                return m_control->bytesAvailable() > 0 ||
                       m_control->state() != QAbstractSocket::ConnectedState;
            },
            limit, stoppable);
        if (end == WaitEnd::Stopped) throw Stopped();
        if (end == WaitEnd::TimedOut) failTimedOut();
    }
}

Reply Client::exchange(const std::string& command) {
    send(command);
    return readReply();
}

// Trailing spaces and line ends are dropped; a reply with no text gives its code alone, as "Ответ
// сервера: 530".
void Client::fail(const Reply& reply) const {
    std::string text = reply.text;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    throw Failure(text.empty() ? "Ответ сервера: " + std::to_string(reply.code) : text);
}

void Client::failTimedOut() const {
    throw Failure("Сервер " + endpoint(m_host, m_port) + " не отвечает " + secondsText(m_limits.answer) +
                  ": соединение прервано");
}

void Client::setType(TransferType type) {
    // m_type remembers the last accepted type; asking for it again sends nothing.
    if (m_type == type) return;
    const Reply reply = exchange(type == TransferType::Ascii ? "TYPE A" : "TYPE I");
    if (reply.kind() != 2) fail(reply);
    m_type = type;
}

std::optional<int64_t> Client::size(std::string_view path) {
    return sizeFromReply(exchange("SIZE " + std::string(path)));
}

void Client::changeDirectory(std::string_view path) {
    const Reply reply = exchange("CWD " + std::string(path));
    if (reply.kind() != 2) fail(reply);
}

// --- data connections ------------------------------------------------------------------------------

std::unique_ptr<QTcpSocket> Client::openTransfer(const std::string& command, Reply& preliminary) {
    // Once m_passive is set, active mode is not tried again until the next connectAndLogin.
    if (!m_passive)
        if (auto data = activeTransfer(command, preliminary)) return data;
    return passiveTransfer(command, preliminary);
}

void Client::turnPassive(PassiveReason why) {
    m_passive = true;
    m_events.passiveMode(why);
}

std::unique_ptr<QTcpSocket> Client::activeTransfer(const std::string& command, Reply& preliminary) {
    bool v4 = false;
    // The PORT address is the local end of the control connection, the one address the server is
    // known to reach.
    const quint32 local = m_control->localAddress().toIPv4Address(&v4);
    // "PORT" names IPv4 addresses only.
    if (!v4) {
        turnPassive(PassiveReason::PortRefused);
        return nullptr;
    }
    // The listener lives only in this call; the socket it accepts loses its parent below so that
    // it outlives it.
    DataListener server(m_control->peerAddress());
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] { wake(); });
    // Port 0 lets the system pick a free port, which PORT then names.
    if (!server.listen(QHostAddress(local), 0)) {
        turnPassive(PassiveReason::PortRefused);
        return nullptr;
    }
    const Reply port = exchange("PORT " + portArgument(local, server.serverPort()));
    if (port.kind() != 2) {
        turnPassive(PassiveReason::PortRefused);
        return nullptr;
    }
    const Reply reply = exchange(command);
    // 425 means the server could not open the data connection, so passive is tried at once; any
    // other reply but 1xx fails.
    if (reply.code == 425) {
        turnPassive(PassiveReason::NoDataConnection);
        return nullptr;
    }
    if (reply.kind() != 1) fail(reply);
    preliminary = reply;

    std::unique_ptr<QTcpSocket> data;
    const WaitEnd end = waitUntil(
        [&] {
            if (!server.hasPendingConnections()) return false;
            data.reset(server.nextPendingConnection());
            data->setParent(nullptr);
            return true;
        },
        m_limits.activeConnect, true);
    // On stop, or when the connection does not come in time, the listener goes with the return; no
    // socket was made.
    if (end == WaitEnd::Stopped) throw Stopped();
    if (end == WaitEnd::TimedOut) {
        // Behind a NAT the server's connection never arrives: the command is withdrawn and the
        // rest of the download goes passive.
        server.close();
        abandonTransfer();
        turnPassive(PassiveReason::NoDataConnection);
        return nullptr;
    }
    watch(*data);
    return data;
}

std::unique_ptr<QTcpSocket> Client::passiveTransfer(const std::string& command, Reply& preliminary) {
    uint16_t port = 0;
    // EPSV is asked for until one reply other than 229; after that this connection goes straight
    // to PASV.
    if (!m_epsvRefused) {
        const Reply epsv = exchange("EPSV");
        if (epsv.code == 229) {
            const auto p = epsvPort(epsv.text);
            if (!p) throw Failure("Неверный ответ сервера на EPSV: " + epsv.text);
            port = *p;
        } else {
            m_epsvRefused = true;
        }
    }
    // Port still 0 means EPSV was not used, so PASV supplies the port.
    if (port == 0) {
        const Reply pasv = exchange("PASV");
        if (pasv.code != 227) fail(pasv);
        const auto address = pasvAddress(pasv.text);
        if (!address) throw Failure("Неверный ответ сервера на PASV: " + pasv.text);
        // The address in the reply is not followed: behind a NAT it is a private one, and
        // elsewhere it could point at a third machine. The data goes to the control's server.
        port = address->port;
    }

    const QHostAddress peer = m_control->peerAddress();
    auto data = std::make_unique<QTcpSocket>();
    data->setProxy(QNetworkProxy::NoProxy);
    data->setReadBufferSize(kDataBuffer);
    watch(*data);
    // Passive data goes to the control connection's peer address, whatever host the reply named.
    data->connectToHost(peer, port);
    const WaitEnd end = waitUntil(
        [&] {
            const auto state = data->state();
            return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
        },
        m_limits.answer, true);
    if (end == WaitEnd::Stopped) throw Stopped();
    if (end == WaitEnd::TimedOut) failTimedOut();
    if (data->state() != QAbstractSocket::ConnectedState)
        throw Failure(socketFailure(*data, peer.toString().toStdString(), port));

    // The command is sent only after the data connection is up; it must get a 1xx reply.
    const Reply reply = exchange(command);
    if (reply.kind() != 1) fail(reply);
    preliminary = reply;
    return data;
}

// Returns true when the server closed the data connection and every byte was read, false on a
// stop; the write callback may throw, and progress gets the running byte count.
bool Client::receive(QTcpSocket& data, const std::function<void(std::string_view)>& write, bool progress) {
    int64_t total = 0;
    for (;;) {
        while (data.bytesAvailable() > 0 && !m_feedback.stopRequested()) {
            const QByteArray block = data.read(kReadBlock);
            write(std::string_view(block.constData(), size_t(block.size())));
            total += block.size();
            if (progress) m_events.work(total);
            m_feedback.pumpNow();
        }
        if (m_feedback.stopRequested()) return false;
        // Unconnected after the buffer was emptied means the whole transfer came in.
        if (data.state() == QAbstractSocket::UnconnectedState) return true;
        const WaitEnd end = waitUntil(
            [&] { return data.bytesAvailable() > 0 || data.state() == QAbstractSocket::UnconnectedState; },
            m_limits.answer, true);
        if (end == WaitEnd::Stopped) return false;
        if (end == WaitEnd::TimedOut) failTimedOut();
    }
}

void Client::abortAfterStop(QTcpSocket& data) {
    // The download ends after this; its replies are read for the status they give, briefly.
    try {
        // The replies are read without stop and with the short afterStop limit; at most two are
        // read, and a 426 or 450 among them is reported as aborted.
        send("ABOR");
        data.abort();
        for (int i = 0; i < 2; ++i) {
            const Reply reply = readReply(m_limits.afterStop, false);
            if (reply.code == 426 || reply.code == 450) m_events.transferAborted();
        }
    } catch (const Failure&) {
        data.abort();
    }
}

// Example: 425, then 226 for ABOR, then 200 for NOOP returns on the third read; five replies
// without a 200 fail.
void Client::abandonTransfer() {
    // The transfer's own replies (425, 426, or 226 when it went elsewhere) may come before or
    // after the one to "ABOR"; the reply to "NOOP" marks where they end.
    send("ABOR");
    send("NOOP");
    for (int i = 0; i < 5; ++i)
        if (readReply().code == 200) return;
    throw Failure("Неверный ответ сервера после ABOR");
}

bool Client::transferEnd() {
    const Reply reply = readReply();
    // 225, 226 and 250 end a transfer well; 426 and 450 report an abort and return false; anything
    // else fails.
    if (reply.code == 225 || reply.code == 226 || reply.code == 250) return true;
    if (reply.code == 426 || reply.code == 450) {
        m_events.transferAborted();
        return false;
    }
    fail(reply);
}

ListingSummary Client::list(std::string_view path, CivilDate today) {
    Reply preliminary;
    std::unique_ptr<QTcpSocket> data = openTransfer("LIST " + std::string(path), preliminary);
    ListingReader reader(today);
    const bool whole = receive(
        *data,
        [&reader](std::string_view bytes) {
            if (!reader.feed(bytes)) throw Failure("Слишком длинный список файлов сервера");
        },
        false);
    if (!whole) {
        abortAfterStop(*data);
        throw Stopped();
    }
    // The data socket is closed before the final reply is read; an aborted listing returns an
    // empty summary.
    reader.finish();
    data.reset();
    if (!transferEnd()) return {};
    return {reader.entries(), reader.first()};
}

Retrieval Client::retrieve(std::string_view path, const std::function<void(std::string_view)>& write) {
    Reply preliminary;
    std::unique_ptr<QTcpSocket> data = openTransfer("RETR " + std::string(path), preliminary);
    // The expected size comes from the preliminary reply's text, parsed by announcedSize.
    m_events.workBegin(announcedSize(preliminary.text));
    // The guard sends workEnd on every way out of retrieve, a thrown Failure or Stopped included.
    struct WorkEnd {
        Events& events;
        ~WorkEnd() { events.workEnd(); }
    } workEnd{m_events};
    // Unlike list, a stop here is returned as Aborted, not thrown.
    if (!receive(*data, write, true)) {
        abortAfterStop(*data);
        return Retrieval::Aborted;
    }
    data.reset();
    return transferEnd() ? Retrieval::Complete : Retrieval::Aborted;
}

} // namespace vdx::ftp
