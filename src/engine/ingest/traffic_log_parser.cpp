/*
 * Reads packet logs either whole on the run's thread or with reader threads that parse chunks
 * ahead while the run's thread stores their pieces. Readers take tasks from a window of chunks
 * kept in file order (nextTask), read each with TrafficChunkReader and hang the resulting pieces
 * on the task, at most two waiting at a time. readShared takes the front task's pieces in order
 * and stores them, then recycles them. The window, files and free pieces are shared under m_mutex;
 * m_workerWake wakes readers and m_storerWake wakes the storer. store replays each segment's stop
 * checks, pumps and progress, so a stop lands where single-thread reading would put it.
 */
#include "traffic_log_parser.h"

#include "analysis_state.h"
#include "log_text.h"
#include "platform/feedback.h"
#include "platform/file_io.h"
#include "report/accumulator.h"
#include "tables/record_table.h"
#include "tables/schemas.h"
#include "traffic_chunk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vdx {

namespace {

/// The column of the traffic table each text of a piece goes to.
constexpr int kTextField[TrafficPiece::TextCount] = {LogField::Proto, LogField::Dst_MAC, LogField::Src_MAC,
                                                     LogField::TOS};

} // namespace

class TrafficReading::Impl {
public:
    Impl(AnalysisState& state, Feedback& feedback, std::vector<File> files);
    ~Impl();
    void read(size_t i);

private:
    // One file of the walk; the params are copied per file so that readers need nothing of the
    // run's state, and fd and chunks are filled once by open under m_mutex.
    struct Source {
        std::string path;
        TrafficReadParams params;
        int fd = -1;
        bool tried = false; ///< opened, or found not to open
        uint64_t size = 0;
        // Number of chunks the file is split into, at least one, so an empty file still gives one
        // task.
        uint64_t chunks = 0;
        // Set for StopFile, stop, failure or shutdown; a reader's sink then returns false and its
        // pieces are dropped.
        bool cancelled = false;
    };
    // One chunk of one file; held by shared_ptr so that a reader still working on it keeps it
    // alive after cancelFile or cancelAll drops it from the window.
    struct Task {
        size_t file = 0;
        uint64_t chunk = 0;
        // Set by the reader that takes the task, under the lock, so no two readers read the same
        // chunk; a task made by readShared stays untaken until a reader picks it up.
        bool taken = false;
        bool finished = false; ///< its last piece is in pieces
        std::deque<std::unique_ptr<TrafficPiece>> pieces;
    };
    /// What the storing of one file keeps between pieces.
    struct FileProgress {
        uint64_t step = 0;      // bytes per tenth of the file
        uint64_t chunkBase = 0; // bytes counted before the current chunk
        uint64_t lastStep = 0;  // bytes counted at the last step
        // Steps the bar has moved for this file, from 0 up.
        int position = 0;
    };
    enum class Outcome : uint8_t { Go, Stop };

    // --- storing, on the run's thread ---
    Outcome store(TrafficPiece& piece, FileProgress& progress);
    void appendRows(const TrafficPiece& piece, size_t from, size_t n);
    void accumulateRows(const TrafficPiece& piece, size_t from, size_t n);
    void advanceProgress(const TrafficPiece& piece, size_t from, size_t n, FileProgress& progress);
    void readAlone(Source& file, FileProgress& progress);
    void readShared(size_t i, FileProgress& progress);

    // --- sharing out, under m_mutex ---
    void open(Source& file);
    std::shared_ptr<Task> nextTask();
    void cancelFile(size_t i);
    void cancelAll();
    std::unique_ptr<TrafficPiece> freshPiece();
    void recycle(std::unique_ptr<TrafficPiece> piece);
    void work();

    AnalysisState& m_st;
    Feedback& m_fb;
    std::vector<Source> m_files;
    // Zero means no reader threads, and each file is read by readAlone.
    int m_threads;
    // At least 1, so the chunk count division in open never divides by zero.
    uint64_t m_chunkBytes;

    std::mutex m_mutex;
    std::condition_variable m_workerWake;
    std::condition_variable m_storerWake;
    std::deque<std::shared_ptr<Task>> m_window; // made and not yet stored, in file order
    // With 4 reader threads this is 9 tasks.
    size_t m_windowLimit = 0;
    size_t m_nextFile = 0;
    uint64_t m_nextChunk = 0;
    bool m_shutdown = false;
    // Pieces kept for reuse, bounded by recycle to twice the window limit.
    std::vector<std::unique_ptr<TrafficPiece>> m_freePieces;
    std::vector<std::thread> m_workers;

    // storing scratch
    std::vector<double> m_times;
    std::vector<uint32_t> m_ids;
    std::array<std::vector<uint32_t>, TrafficPiece::TextCount> m_globalIds;
};

TrafficReading::TrafficReading(AnalysisState& state, Feedback& feedback, std::vector<File> files)
    : m_impl(std::make_unique<Impl>(state, feedback, std::move(files))) {}
TrafficReading::~TrafficReading() = default;
void TrafficReading::read(size_t i) {
    m_impl->read(i);
}

// Reads a single file with the state's own wholeFile setting, through the same machinery as a
// walk.
void parseTrafficLog(const std::string& path, AnalysisState& state, Feedback& feedback) {
    TrafficReading reading(state, feedback, {{path, state.wholeFile}});
    reading.read(0);
}

TrafficReading::Impl::Impl(AnalysisState& state, Feedback& feedback, std::vector<File> files)
    : m_st(state), m_fb(feedback), m_threads(std::max(0, state.readerThreads)),
      m_chunkBytes(std::max<uint64_t>(state.chunkBytes, 1)) {
    TrafficReadParams params;
    params.firstDay = state.firstDay;
    params.lastDay = state.lastDay;
    params.today = state.today;
    params.onePass = state.onePassReading;
    for (File& f : files) {
        Source s;
        s.path = std::move(f.path);
        s.params = params;
        s.params.wholeFile = f.wholeFile;
        // Readers sum their rows by address only when threads exist; readAlone's pieces are
        // accumulated row by row in store.
        s.params.sumPieces = m_threads > 0;
        m_files.push_back(std::move(s));
    }
    // Each reader has a chunk in hand and one more waits for it; the storing works on the oldest.
    m_windowLimit = size_t(m_threads) * 2 + 1;
    // Readers start here and may already read ahead before read(0) is called.
    for (int t = 0; t < m_threads; ++t)
        m_workers.emplace_back([this] { work(); });
}

// Shutdown and cancellation are set under the lock so that every waiting sink and wait predicate
// returns; the threads are joined before the descriptors are closed, so no reader uses a closed
// fd.
TrafficReading::Impl::~Impl() {
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
        for (Source& f : m_files)
            f.cancelled = true;
    }
    m_workerWake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
    for (Source& f : m_files)
        if (f.fd >= 0) ::close(f.fd);
}

// --- sharing out --------------------------------------------------------------------------------

void TrafficReading::Impl::open(Source& file) {
    // A file is opened at most once, by whichever of nextTask or read comes first; a failed open
    // leaves fd at -1, which both skip.
    if (file.tried) return;
    file.tried = true;
    int error = 0;
    file.fd = openRegularFile(file.path, error);
    if (file.fd < 0) return;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        ::close(file.fd);
        file.fd = -1;
        return;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    file.size = uint64_t(st.st_size);
    // Rounds up: a 10 MB file with 4 MB chunks gives 3 chunks; a file of size 0 gives 1.
    file.chunks = std::max<uint64_t>(1, (file.size + m_chunkBytes - 1) / m_chunkBytes);
}

// Caller holds m_mutex. Returns the first untaken task in the window; failing that, it makes a
// task for the next chunk, moving past files that do not open, are cancelled or have no chunks
// left.
std::shared_ptr<TrafficReading::Impl::Task> TrafficReading::Impl::nextTask() {
    for (const auto& t : m_window)
        if (!t->taken) return t;
    // A full window keeps readers from running too far ahead of the storing and bounds the pieces
    // held.
    if (m_window.size() >= m_windowLimit) return nullptr;
    while (m_nextFile < m_files.size()) {
        Source& f = m_files[m_nextFile];
        open(f);
        if (f.fd < 0 || f.cancelled || m_nextChunk >= f.chunks) {
            ++m_nextFile;
            m_nextChunk = 0;
            continue;
        }
        auto task = std::make_shared<Task>();
        task->file = m_nextFile;
        task->chunk = m_nextChunk++;
        m_window.push_back(task);
        return task;
    }
    return nullptr;
}

// Caller holds m_mutex. Drops the tasks of file i at the front of the window, recycling their
// pieces, and moves task making past file i if it was still there.
void TrafficReading::Impl::cancelFile(size_t i) {
    m_files[i].cancelled = true;
    while (!m_window.empty() && m_window.front()->file == i) {
        for (auto& p : m_window.front()->pieces)
            recycle(std::move(p));
        m_window.pop_front();
    }
    if (m_nextFile == i) {
        ++m_nextFile;
        m_nextChunk = 0;
    }
}

// Caller holds m_mutex. Readers still holding a dropped task see it cancelled in their sink and
// stop.
void TrafficReading::Impl::cancelAll() {
    for (Source& f : m_files)
        f.cancelled = true;
    m_window.clear();
    m_nextFile = m_files.size();
}

// Takes the lock itself, since readers call it outside the lock; recycle, by contrast, is called
// with the lock held.
std::unique_ptr<TrafficPiece> TrafficReading::Impl::freshPiece() {
    std::lock_guard lock(m_mutex);
    if (m_freePieces.empty()) return std::make_unique<TrafficPiece>();
    auto p = std::move(m_freePieces.back());
    m_freePieces.pop_back();
    return p;
}

void TrafficReading::Impl::recycle(std::unique_ptr<TrafficPiece> piece) {
    if (piece && m_freePieces.size() < m_windowLimit * 2) m_freePieces.push_back(std::move(piece));
}

// Each reader loops taking tasks until shutdown; one TrafficChunkReader is rebuilt per chunk.
void TrafficReading::Impl::work() {
    std::optional<TrafficChunkReader> reader;
    for (;;) {
        std::shared_ptr<Task> task;
        int fd = -1;
        uint64_t chunks = 0;
        TrafficReadParams params;
        {
            std::unique_lock lock(m_mutex);
            // The predicate calls nextTask on every wake, so tasks are made and taken inside the
            // wait.
            m_workerWake.wait(lock, [&] {
                if (m_shutdown) return true;
                task = nextTask();
                return task != nullptr;
            });
            if (m_shutdown) return;
            task->taken = true;
            const Source& f = m_files[task->file];
            fd = f.fd;
            chunks = f.chunks;
            params = f.params;
        }
        const auto cancelled = [&] { return m_shutdown || m_files[task->file].cancelled; };
        const TrafficChunkReader::Source source = [&] { return freshPiece(); };
        const TrafficChunkReader::Sink sink = [&](std::unique_ptr<TrafficPiece>& piece) {
            std::unique_lock lock(m_mutex);
            // Two pieces of a chunk may wait for the storing; a third waits here.
            m_workerWake.wait(lock, [&] { return cancelled() || task->pieces.size() < 2; });
            if (cancelled()) return false;
            // finished marks that the task's last piece is queued.
            if (piece->end != TrafficPiece::End::More) task->finished = true;
            task->pieces.push_back(std::move(piece));
            m_storerWake.notify_all();
            return true;
        };
        const uint64_t from = task->chunk * m_chunkBytes;
        // The last chunk reads to the end of the file; the others read up to the first chunk start
        // at or after the next boundary. With 4 MB chunks, chunk 2 of 4 has from = 8 MB and to =
        // 12 MB.
        const uint64_t to = task->chunk + 1 == chunks ? UINT64_MAX : from + m_chunkBytes;
        try {
            std::optional<uint64_t> start = uint64_t(0);
            // Chunk 0 starts at byte 0. A later chunk with no start in its range gives no rows, so
            // an empty piece ending Chunk lets the storing move past it.
            if (task->chunk > 0) start = findChunkStart(fd, from, to);
            if (start) {
                // Emplacing a new reader per chunk keeps block and text state from carrying over
                // between chunks.
                reader.emplace(params);
                reader->read(fd, *start, to, source, sink);
            } else {
                auto empty = freshPiece();
                empty->clear();
                empty->end = TrafficPiece::End::Chunk;
                sink(empty);
            }
        } catch (...) {
            // A read error while looking for the chunk's start: the chunk fails where it begins.
            auto failed = freshPiece();
            failed->clear();
            failed->end = TrafficPiece::End::Failure;
            failed->failure = std::current_exception();
            sink(failed);
        }
    }
}

// --- storing ------------------------------------------------------------------------------------

void TrafficReading::Impl::read(size_t i) {
    Source& file = m_files[i];
    {
        std::lock_guard lock(m_mutex);
        open(file);
    }
    if (file.fd < 0) return;
    m_fb.setProgressRange(Feedback::Bar::Step, 9);
    m_fb.setProgress(Feedback::Bar::Step, 0);
    const logtext::StepProgressReset resetOnExit{m_fb};
    FileProgress progress;
    progress.step = file.size / 10;
    try {
        // A stop already asked is confirmed as at a checkpoint: it pumps 11 − CPUsage times, then
        // checks the flag again before cancelling everything.
        if (m_fb.stopRequested()) {
            // Stopped before this file: its reading ends at the stop check before its first line.
            m_fb.pumpMany(uint64_t(11 - m_st.cpuUsage));
            if (m_fb.stopRequested()) {
                std::lock_guard lock(m_mutex);
                cancelAll();
                return;
            }
        }
        if (m_threads == 0)
            readAlone(file, progress);
        else
            readShared(i, progress);
    } catch (...) {
        {
            // Cancelling everything and waking the readers lets them drop their work before the
            // failure is rethrown for this file.
            std::lock_guard lock(m_mutex);
            cancelAll();
        }
        m_workerWake.notify_all();
        logtext::rethrowAsRunFailure(file.path);
    }
}

// Reads the whole file on this thread, storing each piece as the sink gets it and reusing one
// spare piece. A failure piece is stored first, so its rows before the failure are kept, and it is
// rethrown after read returns.
void TrafficReading::Impl::readAlone(Source& file, FileProgress& progress) {
    TrafficChunkReader reader(file.params);
    std::unique_ptr<TrafficPiece> spare = std::make_unique<TrafficPiece>();
    std::exception_ptr failure;
    bool stopped = false;
    const TrafficChunkReader::Source source = [&] {
        return spare ? std::move(spare) : std::make_unique<TrafficPiece>();
    };
    const TrafficChunkReader::Sink sink = [&](std::unique_ptr<TrafficPiece>& piece) {
        if (store(*piece, progress) == Outcome::Stop) {
            stopped = true;
            return false;
        }
        if (piece->end == TrafficPiece::End::Failure) failure = piece->failure;
        spare = std::move(piece);
        return true;
    };
    reader.read(file.fd, 0, UINT64_MAX, source, sink);
    if (failure) std::rethrow_exception(failure);
    (void)stopped;
}

// Walks the chunks of file i in order; each must be the window's front task, and its pieces are
// stored as they arrive.
void TrafficReading::Impl::readShared(size_t i, FileProgress& progress) {
    m_workerWake.notify_all();
    for (uint64_t chunk = 0;; ++chunk) {
        std::shared_ptr<Task> task;
        {
            // The oldest task not stored yet; made here when no reader has come this far.
            std::lock_guard lock(m_mutex);
            // When no reader has come this far, the task is made here so that it stands at the
            // front.
            if (m_window.empty()) nextTask();
            // A front task of another file or chunk means file i has no more chunks left to store.
            if (!m_window.empty() && m_window.front()->file == i && m_window.front()->chunk == chunk)
                task = m_window.front();
        }
        if (!task) return; // no more chunks in this file
        m_workerWake.notify_all();
        for (;;) {
            std::unique_ptr<TrafficPiece> piece;
            {
                std::unique_lock lock(m_mutex);
                while (task->pieces.empty()) {
                    // Let the window's events be handled while the readers work.
                    lock.unlock();
                    // The lock is released while events are handled, so readers can queue pieces;
                    // the wait then lasts at most 5 ms before events are handled again.
                    m_fb.waiting();
                    lock.lock();
                    if (task->pieces.empty())
                        m_storerWake.wait_for(lock, std::chrono::milliseconds(5),
                                              [&] { return !task->pieces.empty(); });
                }
                piece = std::move(task->pieces.front());
                task->pieces.pop_front();
            }
            m_workerWake.notify_all();
            const TrafficPiece::End end = piece->end;
            const Outcome outcome = store(*piece, progress);
            std::exception_ptr failure = piece->failure;
            {
                std::lock_guard lock(m_mutex);
                recycle(std::move(piece));
                // A stop or failure ends the whole walk; StopFile drops only the rest of file i; a
                // finished chunk leaves the window, letting task making go further.
                if (outcome == Outcome::Stop || end == TrafficPiece::End::Failure) {
                    cancelAll();
                } else if (end == TrafficPiece::End::StopFile) {
                    cancelFile(i);
                } else if (end == TrafficPiece::End::Chunk) {
                    m_window.pop_front();
                }
            }
            m_workerWake.notify_all();
            // Stop comes first; a failure is rethrown only after the rows read before it are
            // stored.
            if (outcome == Outcome::Stop) return;
            if (end == TrafficPiece::End::Failure) std::rethrow_exception(failure);
            if (end == TrafficPiece::End::StopFile) return;
            if (end == TrafficPiece::End::Chunk) break;
        }
        if (chunk + 1 >= m_files[i].chunks) return;
    }
}

// Replays each segment as single-thread reading would: at a checkpoint it pumps 11 − CPUsage times
// (8 for CPUsage 3), then checks the stop flag before storing that segment's rows, errors, flags,
// progress and pumps.
TrafficReading::Impl::Outcome TrafficReading::Impl::store(TrafficPiece& piece, FileProgress& progress) {
    const int checkpointPumps = 11 - m_st.cpuUsage;
    size_t row = 0, error = 0, check = 0;
    for (const TrafficSegment& s : piece.segments) {
        if (s.checkpoint) {
            m_fb.pumpMany(uint64_t(checkpointPumps));
            if (m_fb.stopRequested()) {
                // The piece's sums cover all of its rows, so on a stop only the rows already
                // appended are added, one by one.
                accumulateRows(piece, 0, row);
                return Outcome::Stop;
            }
        }
        appendRows(piece, row, s.rows);
        for (size_t e = error; e < error + s.errors; ++e)
            m_st.errors.push_back(std::move(piece.errors[e]));
        m_st.macSeen = m_st.macSeen || s.macSeen;
        m_st.tosSeen = m_st.tosSeen || s.tosSeen;
        advanceProgress(piece, check, s.checks, progress);
        m_fb.pumpMany(s.pumps);
        row += s.rows;
        error += s.errors;
        check += s.checks;
    }
    // The records reach the accumulator as sums by address when the reader made them and they
    // add up exactly as the records would; otherwise one by one.
    if (piece.summed && m_st.accumulator->addsExactly(piece.sums))
        m_st.accumulator->add(piece.sums);
    else
        accumulateRows(piece, 0, row);
    // checkBytes and counted run from the chunk's start, so chunkBase grows only when a chunk
    // ends: after chunks of 4000 and 3000 counted bytes it is 7000.
    if (piece.end == TrafficPiece::End::Chunk) progress.chunkBase += piece.counted;
    return Outcome::Go;
}

// Each row is added twice, under its source and under its destination, dated by its block's header
// date.
void TrafficReading::Impl::accumulateRows(const TrafficPiece& piece, size_t from, size_t n) {
    Accumulator& acc = *m_st.accumulator;
    for (size_t i = from; i < from + n; ++i) {
        const DateTime day = piece.blocks[piece.block[i]].date;
        const auto received = double(piece.received[i]);
        const auto sent = double(piece.sent[i]);
        acc.add(Address(piece.src[i]), Side::Source, day, received, sent);
        acc.add(Address(piece.dst[i]), Side::Destination, day, received, sent);
    }
}

// Example: step 100, lastStep 0, chunkBase 0 and checkBytes {40, 90, 130, 250}. The first
// threshold, 100, finds 130, so lastStep becomes 130 and position 1; the next threshold, 230,
// finds 250, giving position 2.
void TrafficReading::Impl::advanceProgress(const TrafficPiece& piece, size_t from, size_t n,
                                           FileProgress& progress) {
    // After each record line: when the bytes counted since the last step reach a tenth of the file,
    // the bar moves on and the reading pauses as CPUsage asks.
    const uint64_t* first = piece.checkBytes.data() + from;
    const uint64_t* const last = first + n;
    while (first != last) {
        const uint64_t threshold = progress.lastStep + progress.step; // in bytes from the file start
        // When chunkBase alone passes the threshold, the first line of this range already steps.
        const uint64_t* hit = threshold <= progress.chunkBase
                                  ? first
                                  : std::lower_bound(first, last, threshold - progress.chunkBase);
        if (hit == last) return;
        progress.lastStep = progress.chunkBase + *hit;
        m_fb.setProgress(Feedback::Bar::Step, ++progress.position);
        m_fb.pause(50 - 5 * m_st.cpuUsage);
        first = hit + 1;
    }
}

// A row's time is its block's date plus time. Texts numbered within the piece are mapped to the
// table's numbers through internText, and slot 0 stays 0 for an empty text.
void TrafficReading::Impl::appendRows(const TrafficPiece& piece, size_t from, size_t n) {
    if (n == 0) return;
    RecordTable& log = *m_st.log;
    m_times.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const TrafficBlockTime& b = piece.blocks[piece.block[from + i]];
        m_times[i] = b.date + b.time;
    }
    for (int t = 0; t < TrafficPiece::TextCount; ++t) {
        // Texts numbered within the piece get the numbers the table keeps them under.
        const auto& texts = piece.texts[size_t(t)];
        auto& global = m_globalIds[size_t(t)];
        // Slot j + 1 holds the table number of text j, matching textIds, which use 1 + index.
        global.assign(texts.size() + 1, 0);
        for (size_t j = 0; j < texts.size(); ++j)
            global[j + 1] = log.internText(kTextField[t], texts[j]);
    }
    {
        // Every column is given the same n rows, starting at row from of the piece.
        RecordTable::Append append(log, n);
        append.reals(LogField::Time, m_times.data());
        append.ints(LogField::Dst_IP, piece.dst.data() + from);
        append.ints(LogField::Dst_port, piece.dstPort.data() + from);
        append.ints(LogField::Src_IP, piece.src.data() + from);
        append.ints(LogField::Src_port, piece.srcPort.data() + from);
        append.ints(LogField::Recv, piece.received.data() + from);
        append.ints(LogField::Send, piece.sent.data() + from);
        m_ids.resize(n);
        for (int t = 0; t < TrafficPiece::TextCount; ++t) {
            const uint16_t* local = piece.textIds[size_t(t)].data() + from;
            const uint32_t* global = m_globalIds[size_t(t)].data();
            for (size_t i = 0; i < n; ++i)
                m_ids[i] = global[local[i]];
            append.textIds(kTextField[t], m_ids.data());
        }
    }
}

} // namespace vdx
