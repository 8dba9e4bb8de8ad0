#include "line_reader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vdx {

namespace {
constexpr size_t kBlock = size_t(1) << 20;
// Longer lines are cut here and the rest is passed over, so a file without line ends cannot
// make the reader hold the whole file.
constexpr size_t kMaxLine = size_t(4) << 20;
} // namespace

LineReader::~LineReader() {
    close();
}

bool LineReader::open(const std::string& path) {
    close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return false;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    m_size = static_cast<uint64_t>(st.st_size);
    m_consumed = 0;
    if (!m_buffer) {
        m_capacity = kBlock * 2;
        m_buffer.reset(new char[m_capacity]);
    }
    m_begin = m_end = 0;
    m_eof = false;
    m_skipRest = false;
    return true;
}

void LineReader::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool LineReader::fill() {
    // Move the unread tail to the front, grow when one line fills the whole buffer.
    if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_capacity - m_end < kBlock / 2) {
        std::unique_ptr<char[]> bigger(new char[m_capacity * 2]);
        std::memcpy(bigger.get(), m_buffer.get(), m_end);
        m_buffer = std::move(bigger);
        m_capacity *= 2;
    }
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer.get() + m_end, m_capacity - m_end);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::strerror(errno));
        }
        if (n == 0) {
            m_eof = true;
            return false;
        }
        m_end += size_t(n);
        return true;
    }
}

bool LineReader::next(std::string_view& line) {
    if (m_fd < 0) return false;
    while (m_skipRest) {
        const char* base = m_buffer.get();
        const void* nl = std::memchr(base + m_begin, '\n', m_end - m_begin);
        if (nl) {
            const size_t pos = size_t(static_cast<const char*>(nl) - base);
            m_consumed += pos + 1 - m_begin;
            m_begin = pos + 1;
            m_skipRest = false;
        } else {
            m_consumed += m_end - m_begin;
            m_begin = m_end;
            if (m_eof || !fill()) return false;
        }
    }
    size_t scanFrom = m_begin;
    for (;;) {
        const char* base = m_buffer.get();
        const void* nl = std::memchr(base + scanFrom, '\n', m_end - scanFrom);
        if (nl) {
            const size_t pos = size_t(static_cast<const char*>(nl) - base);
            size_t len = pos - m_begin;
            if (len > 0 && base[m_begin + len - 1] == '\r') --len;
            line = std::string_view(base + m_begin, len);
            m_consumed += pos + 1 - m_begin;
            m_begin = pos + 1;
            return true;
        }
        if (m_eof) {
            if (m_begin == m_end) return false;
            size_t len = m_end - m_begin;
            if (base[m_begin + len - 1] == '\r') --len;
            line = std::string_view(base + m_begin, len);
            m_consumed += m_end - m_begin;
            m_begin = m_end;
            return true;
        }
        const size_t scanned = m_end - m_begin;
        if (scanned >= kMaxLine) {
            line = std::string_view(base + m_begin, kMaxLine);
            m_consumed += kMaxLine;
            m_begin += kMaxLine;
            m_skipRest = true;
            return true;
        }
        fill();
        scanFrom = m_begin + scanned;
    }
}

} // namespace vdx
