#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vdx {

/// Reads a text file line by line in large blocks. A line ends at CR LF, at LF or at a lone CR,
/// so that a log copied through a tool that changed its line ends reads as the original. Lines
/// are handed out as views that stay valid until the next call; a line longer than 4 MB is cut
/// there and its rest passed over.
class LineReader {
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    /// Opens the file; false when it cannot be opened or is no regular file (a FIFO or a device is
    /// refused without waiting on it).
    bool open(const std::string& path);
    /// Reads a file someone else opened, from a byte offset on (the caller says where a line
    /// starts); the descriptor stays open at close().
    void attach(int fd, uint64_t offset);
    void close();
    /// The file's size in bytes when it was opened.
    uint64_t size() const { return m_size; }

    /// The next line, or false at the end of the file. Throws std::runtime_error on a read error.
    bool next(std::string_view& line);
    /// Bytes consumed so far, line ends included.
    uint64_t consumed() const { return m_consumed; }
    /// The offset in the file of the next unread byte.
    uint64_t position() const { return m_start + m_consumed; }
    /// The offset in the file of the first byte of the line next() handed out last.
    uint64_t lineStart() const { return m_lineStart; }

    /// The bytes read ahead and not yet handed out, for readers that take several lines at once;
    /// kReadAhead more bytes past end can be read (their content is arbitrary). atEnd tells that
    /// nothing follows them in the file. Empty while the rest of a cut line is being passed over.
    struct Unread {
        const char* begin = nullptr;
        const char* end = nullptr;
        bool atEnd = false;
    };
    Unread unread() const;
    /// Hands out n bytes of unread() as consumed (whole lines, line ends included).
    void skip(size_t n) { consume(n); }
    static constexpr size_t kReadAhead = 128;

private:
    bool fill();
    bool findLineEnd(size_t skip, size_t& end, size_t& width);
    void consume(size_t n) {
        m_consumed += n;
        m_begin += n;
    }

    void allocate(size_t capacity);

    int m_fd = -1;
    bool m_ownsFd = false;
    uint64_t m_start = 0;      // file offset the reading began at
    uint64_t m_readOffset = 0; // file offset of the next read
    uint64_t m_size = 0;
    uint64_t m_consumed = 0;
    uint64_t m_lineStart = 0;
    std::unique_ptr<char[]> m_buffer;
    size_t m_capacity = 0;
    size_t m_begin = 0; // first unread byte
    size_t m_end = 0;   // end of valid data
    bool m_eof = false;
    bool m_skipRest = false;
};

} // namespace vdx
