#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vdx::ftp {

/// One reply of the server on the control connection.
struct Reply {
    int code = 0;
    /// The text after the code: the first line after "xyz " or "xyz-", each further line of a
    /// multi-line reply (without a leading "xyz-"), the last one after "xyz "; joined by "\n".
    std::string text;

    /// 1 preliminary, 2 completed, 3 intermediate, 4 transient failure, 5 permanent failure.
    int kind() const { return code / 100; }
};

/// Gathers replies from the bytes of the control connection by the rules of RFC 959: a reply is
/// one line "xyz text", or starts with "xyz-" and goes on to the first line that begins with the
/// same code and a blank. Lines end in CR LF or LF alone.
///
/// Memory stays bounded whatever the server sends: each kept line and the kept text are cut at a
/// fixed length, and a reply longer than kMaxReplyBytes is refused.
class ReplyParser {
public:
    static constexpr size_t kMaxKeptLine = 1024;
    static constexpr size_t kMaxKeptText = 8192;
    static constexpr size_t kMaxReplyBytes = 256 * 1024;

    enum class State : uint8_t {
        Incomplete, ///< more bytes are needed
        Complete,   ///< take() gives the reply
        Malformed,  ///< the first line does not start with a reply code; badLine() shows it
        TooLong,    ///< the reply passed kMaxReplyBytes
    };

    /// Takes bytes up to the end of the current reply and returns how many it took; the rest
    /// belongs to the next reply. Takes nothing once the state is not Incomplete.
    size_t feed(std::string_view bytes);
    State state() const { return m_state; }
    /// The completed reply; the parser starts on the next one.
    Reply take();
    /// The line that made the reply malformed, cut to kMaxKeptLine.
    const std::string& badLine() const { return m_line; }
    /// Forgets everything, as after a new connection.
    void reset();

private:
    void endLine();

    State m_state = State::Incomplete;
    Reply m_reply;
    bool m_started = false;
    bool m_multiLine = false;
    std::string m_line;
    size_t m_replyBytes = 0;
};

/// The size a 213 reply to "SIZE" gives; nothing for another reply or a text that is no size.
std::optional<int64_t> sizeFromReply(const Reply& reply);

/// The port of a 229 reply to "EPSV": "(|||6446|)" with any delimiter character.
std::optional<uint16_t> epsvPort(std::string_view text);

/// The address and port of a 227 reply to "PASV": the six numbers h1,h2,h3,h4,p1,p2 found in the
/// text, each 0 to 255.
struct PasvAddress {
    uint32_t ipv4 = 0;
    uint16_t port = 0;
};
std::optional<PasvAddress> pasvAddress(std::string_view text);

/// The argument of "PORT" for an IPv4 address (first octet in the high byte) and a port:
/// "127,0,0,1,4,1" for 127.0.0.1 and port 1025.
std::string portArgument(uint32_t ipv4, uint16_t port);

/// The size a preliminary reply to "RETR" announces as "(1234 bytes)"; nothing when it names none.
std::optional<int64_t> announcedSize(std::string_view text);

} // namespace vdx::ftp
