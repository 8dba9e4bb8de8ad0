#include "line_reader.h"

#include "log_text.h"
#include "platform/file_io.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vdx {

namespace {
constexpr size_t kBlock = size_t(1) << 20;
constexpr size_t kMinBuffer = size_t(4) << 10;
// Longer lines are cut here and the rest is passed over, so a file without line ends cannot
// make the reader hold the whole file.
constexpr size_t kMaxLine = size_t(4) << 20;
} // namespace

LineReader::~LineReader() {
    close();
}

bool LineReader::open(const std::string& path) {
    close();
    int error = 0;
    m_fd = openRegularFile(path, error);
    if (m_fd < 0) return false;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        close();
        return false;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    m_size = static_cast<uint64_t>(st.st_size);
    m_ownsFd = true;
    m_start = m_readOffset = 0;
    m_consumed = 0;
    // Room for the whole of a small file, two blocks for a large one; it grows for long lines.
    const size_t wanted = size_t(std::clamp<uint64_t>(m_size + 1, kMinBuffer, kBlock * 2));
    if (!m_buffer || m_capacity < wanted) allocate(wanted);
    m_begin = m_end = 0;
    m_eof = false;
    m_skipRest = false;
    return true;
}

void LineReader::attach(int fd, uint64_t offset) {
    close();
    m_fd = fd;
    m_ownsFd = false;
    m_size = 0;
    m_start = m_readOffset = offset;
    m_consumed = 0;
    if (!m_buffer || m_capacity < kBlock) allocate(kBlock);
    m_begin = m_end = 0;
    m_eof = false;
    m_skipRest = false;
}

void LineReader::allocate(size_t capacity) {
    // The bytes past the capacity are there for readers that look at whole windows of a line.
    m_buffer.reset(new char[capacity + kReadAhead]);
    std::memset(m_buffer.get() + capacity, 0, kReadAhead);
    m_capacity = capacity;
}

void LineReader::close() {
    if (m_fd >= 0 && m_ownsFd) ::close(m_fd);
    m_fd = -1;
    m_ownsFd = false;
}

LineReader::Unread LineReader::unread() const {
    if (m_fd < 0 || m_skipRest) return {};
    return {m_buffer.get() + m_begin, m_buffer.get() + m_end, m_eof};
}

bool LineReader::fill() {
    // Move the unread tail to the front, grow when one line fills the whole buffer.
    if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_capacity - m_end < std::min(kBlock, m_capacity) / 2) {
        std::unique_ptr<char[]> old = std::move(m_buffer);
        allocate(m_capacity * 2);
        std::memcpy(m_buffer.get(), old.get(), m_end);
    }
    for (;;) {
        const ssize_t n = ::pread(m_fd, m_buffer.get() + m_end, m_capacity - m_end, off_t(m_readOffset));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::strerror(errno));
        }
        if (n == 0) {
            m_eof = true;
            return false;
        }
        m_end += size_t(n);
        m_readOffset += uint64_t(n);
        return true;
    }
}

bool LineReader::findLineEnd(size_t skip, size_t& end, size_t& width) {
    for (;;) {
        const char* base = m_buffer.get();
        const char* p = base + m_begin + skip;
        const char* const last = base + m_end;
        if constexpr (std::endian::native == std::endian::little) {
            while (last - p >= 8) {
                uint64_t w;
                std::memcpy(&w, p, 8);
                const uint64_t hits = logtext::bytesEqual(w, '\n') | logtext::bytesEqual(w, '\r');
                if (hits) {
                    p += std::countr_zero(hits) >> 3;
                    break;
                }
                p += 8;
            }
        }
        while (p != last && *p != '\n' && *p != '\r')
            ++p;
        if (p == last) return false;
        end = size_t(p - base) - m_begin;
        width = 1;
        if (*p == '\r') {
            if (p + 1 == last && !m_eof) {
                // Whether an LF follows is in the next block; fill() moves the data, so look again.
                skip = end;
                if (fill()) continue;
                return true; // a lone CR ends the file
            }
            if (p + 1 != last && p[1] == '\n') width = 2;
        }
        return true;
    }
}

bool LineReader::next(std::string_view& line) {
    if (m_fd < 0) return false;
    size_t end = 0, width = 0;
    while (m_skipRest) {
        if (findLineEnd(0, end, width)) {
            consume(end + width);
            m_skipRest = false;
        } else {
            consume(m_end - m_begin);
            if (m_eof || !fill()) return false;
        }
    }
    size_t scanned = 0;
    m_lineStart = position();
    for (;;) {
        if (findLineEnd(scanned, end, width)) {
            line = std::string_view(m_buffer.get() + m_begin, end);
            consume(end + width);
            return true;
        }
        const size_t have = m_end - m_begin;
        if (m_eof) {
            if (have == 0) return false;
            line = std::string_view(m_buffer.get() + m_begin, have);
            consume(have);
            return true;
        }
        if (have >= kMaxLine) {
            line = std::string_view(m_buffer.get() + m_begin, kMaxLine);
            consume(kMaxLine);
            m_skipRest = true;
            return true;
        }
        scanned = have;
        fill(); // at the end of the file m_eof is set and the next round hands out the rest
    }
}

} // namespace vdx
