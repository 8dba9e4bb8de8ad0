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
    void close();
    /// The file's size in bytes when it was opened.
    uint64_t size() const { return m_size; }

    /// The next line, or false at the end of the file. Throws std::runtime_error on a read error.
    bool next(std::string_view& line);
    /// Bytes consumed so far, line ends included.
    uint64_t consumed() const { return m_consumed; }

private:
    bool fill();
    bool findLineEnd(size_t skip, size_t& end, size_t& width);
    void consume(size_t n) {
        m_consumed += n;
        m_begin += n;
    }

    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_consumed = 0;
    std::unique_ptr<char[]> m_buffer;
    size_t m_capacity = 0;
    size_t m_begin = 0; // first unread byte
    size_t m_end = 0;   // end of valid data
    bool m_eof = false;
    bool m_skipRest = false;
};

} // namespace vdx
