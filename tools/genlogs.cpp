// vdxgenlogs: writes sample packet logs (and optionally HTTP host logs) for tests and benchmarks.
//
// The output is a pure function of the options and the seed: the generator uses its own
// pseudo-random source and integer arithmetic only, so the same command line gives the same
// bytes on every platform and standard library.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Printed after every usage error and by --help; the square-bracketed options may be left out, and
// exactly one of the two parenthesised alternatives must be given.
constexpr const char* kUsage =
    "usage: vdxgenlogs --out DIR (--from YYYY-MM-DD [--days N] | --last-days N) [--hosts N] "
    "[--size BYTES[K|M|G]] [--seed S] [--uniform] [--http] [--mask TEMPLATE] [--host-mask TEMPLATE]";

// Reports an error from the run itself, such as a file that cannot be opened or written, and ends
// the process with status 1. Command-line mistakes go through usageError instead, which ends with
// status 2.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "vdxgenlogs: %s\n", message.c_str());
    std::exit(1);
}

// Any bad or missing option lands here. The message is followed by the usage text, and the process
// ends with status 2, which sets these errors apart from the runtime failures that fail() reports.
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "vdxgenlogs: %s\n%s\n", message.c_str(), kUsage);
    std::exit(2);
}

// ---------------------------------------------------------------------------------------------
// Pseudo-random numbers (splitmix64) and the few distributions the generator needs.

class Rng {
public:
    // The seed is the whole state, so two Rng objects built from the same seed give identical
    // sequences. Any value, including 0, is accepted, because next() adds a constant before
    // mixing.
    explicit Rng(uint64_t seed) : state_(seed) {}

    // One splitmix64 step: advance the state by a fixed odd constant, then scramble the new state
    // with two xor-shift-multiply rounds and a final xor-shift.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    /// Uniform in [0, n), n > 0.
    uint64_t below(uint64_t n) {
        // Takes the high 64 bits of the 128-bit product of a random word and n, which maps the
        // word into [0, n) without a modulo. With n = 1 the result is always 0.
        return static_cast<uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
    }

    /// Uniform in [lo, hi], both included.
    uint64_t range(uint64_t lo, uint64_t hi) { return lo + below(hi - lo + 1); }

    /// True with probability num / den.
    bool chance(uint64_t num, uint64_t den) { return below(den) < num; }

    /// Log-uniform in [2^lo, 2^hi): an exponent uniform in [lo, hi), then a uniform mantissa.
    uint64_t logUniform(unsigned lo, unsigned hi) {
        // Example for logUniform(7, 14): e is one of 7..13; with e = 9, base is 512 and the result
        // falls in [512, 1024). Each power of two is equally likely, which gives long-tailed
        // sizes. hi must exceed lo, and hi must not exceed 64, so that base + below(base) fits in
        // 64 bits.
        const unsigned e = lo + static_cast<unsigned>(below(hi - lo));
        const uint64_t base = uint64_t{1} << e;
        return base + below(base);
    }

private:
    uint64_t state_;
};

/// Mixes a seed with a stream number so that independent parts of the output get
/// independent random streams.
uint64_t streamSeed(uint64_t seed, uint64_t stream) {
    // The stream number is multiplied by an odd constant and xored into the seed. The first output
    // is discarded, so seeds that differ in only a few bits still start far apart. main uses
    // stream 1 for the network, 2 for day weights, 3 for records and 4 for HTTP lines.
    Rng mix(seed ^ (stream * 0xD1B54A32D192ED03ull));
    mix.next();
    return mix.next();
}

/// Picks ranks 0..n-1 with weights proportional to 1 / (rank + 1): a few heavy hitters and a
/// long tail; or, when flat, every rank alike. Integer weights keep the choice identical
/// everywhere.
class ZipfPicker {
public:
    // cumulative_ holds running totals, so its last entry is the sum of all weights. For example,
    // rank 0 adds 2^32, rank 1 adds 2^31 and rank 2 adds 1431655765. Even at the 500000-host limit
    // the total stays far below 2^64. n must be at least 1, because pick() reads back().
    explicit ZipfPicker(size_t n, bool flat = false) {
        cumulative_.reserve(n);
        uint64_t total = 0;
        for (size_t k = 0; k < n; ++k) {
            total += flat ? uint64_t{1} << 20 : (uint64_t{1} << 32) / (k + 1);
            cumulative_.push_back(total);
        }
    }

    // x is uniform below the total weight. upper_bound finds the first running total above x, and
    // that total's index is the rank. With totals 4294967296 and 6442450944, any x from 0 up to
    // 4294967295 picks rank 0, and x = 5000000000 picks rank 1.
    size_t pick(Rng& rng) const {
        const uint64_t x = rng.below(cumulative_.back());
        return static_cast<size_t>(std::upper_bound(cumulative_.begin(), cumulative_.end(), x) -
                                   cumulative_.begin());
    }

private:
    std::vector<uint64_t> cumulative_;
};

// ---------------------------------------------------------------------------------------------
// Calendar.

struct Civil {
    int year;
    int month;
    int day;
};

/// Days since 1970-01-01 for a proleptic Gregorian date.
int64_t daysFromCivil(int y, int m, int d) {
    // Counting January and February as months 11 and 12 of the previous year puts the leap day at
    // the end of the year, so day-of-year needs no leap test. Trace for 1970-01-01: y becomes
    // 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Civil civilFromDays(int64_t z) {
    // This is the inverse of daysFromCivil over the same March-based 400-year cycle (146097 days).
    // civilFromDays(0) gives year 1970, month 1, day 1, and main uses it to turn each day number
    // back into a date.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
    return {y, m, d};
}

/// 0 = Sunday ... 6 = Saturday.
int weekday(int64_t days) {
    // days % 7 lies in -6..0 for dates before 1970, so adding 11 keeps the left operand
    // non-negative. Day 0 gives (0 + 11) % 7 = 4, Thursday, which is the weekday of 1970-01-01.
    return static_cast<int>(((days % 7) + 11) % 7);
}

// Month and day ranges are checked here; parseDate checks the lower limit on the year separately.
// February gets 29 days in years divisible by 4, except century years not divisible by 400.
bool validDate(int y, int m, int d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Fills exactly width characters from right to left and zero-pads, so 7 with width 2 gives "07".
// Digits beyond the width are dropped, so 12345 with width 4 gives "2345". The caller must have
// room for width bytes; no terminator is written.
char* putDigits(char* p, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

/// Expands %Y %y %m %M %d %h for a whole day; "\" becomes the local path separator.
std::string expandTemplate(std::string_view tpl, const Civil& date) {
    // The mask "pack%Y%m%d.txt" expands to "pack19700101.txt" for day 0. An unknown key such as
    // "%x", and a '%' at the very end, are copied unchanged. %h is always "00" because each call
    // covers a whole day, and every backslash is written as '/'.
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string out;
    char digits[4];
    for (size_t i = 0; i < tpl.size(); ++i) {
        const char c = tpl[i];
        // A '%' is treated as a key only when another character follows it, so the i + 1 read
        // stays inside the template.
        if (c == '%' && i + 1 < tpl.size()) {
            const char key = tpl[i + 1];
            bool known = true;
            switch (key) {
            case 'Y':
                out.append(digits, putDigits(digits, static_cast<unsigned>(date.year), 4));
                break;
            case 'y':
                out.append(digits, putDigits(digits, static_cast<unsigned>(date.year % 100), 2));
                break;
            case 'm':
                out.append(digits, putDigits(digits, static_cast<unsigned>(date.month), 2));
                break;
            case 'M':
                out += kMonths[date.month - 1];
                break;
            case 'd':
                out.append(digits, putDigits(digits, static_cast<unsigned>(date.day), 2));
                break;
            case 'h':
                out += "00";
                break;
            default:
                known = false;
            }
            // Skips the key character as well, so the two-character sequence is replaced as a
            // whole. For unknown keys, control falls through and '%' is copied as an ordinary
            // character.
            if (known) {
                ++i;
                continue;
            }
        }
        out += c == '\\' ? '/' : c;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Buffered output file.

class OutFile {
public:
    // The buffer is 8 MiB, so a day's output is written in a few large fwrite calls. kMaxLine is
    // the most any caller may write between line() and commit(); every line this program builds is
    // far shorter.
    static constexpr size_t kBufferSize = size_t{8} << 20;
    static constexpr size_t kMaxLine = 512;

    OutFile() : buffer_(kBufferSize) {}
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    ~OutFile() { close(); }

    // Closes the current file first, so its buffered bytes go to that file and not to the new one.
    // Append mode lets DayFiles go back to a name it has already written without losing that
    // file's content.
    void open(const fs::path& path, bool append) {
        close();
        std::error_code ec;
        // A failure to create directories is ignored here; the fopen below then fails and reports
        // the path with the system error.
        if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
        file_ = std::fopen(path.string().c_str(), append ? "ab" : "wb");
        if (!file_) fail("cannot open " + path.string() + ": " + std::strerror(errno));
        path_ = path.string();
    }

    bool isOpen() const { return file_ != nullptr; }

    /// Room for one line; the caller writes at most kMaxLine bytes and calls commit().
    char* line() {
        // Flushes early whenever fewer than kMaxLine bytes are left. A line written in place
        // therefore always fits, and put() and putNumber() need no bounds checks of their own.
        if (buffer_.size() - used_ < kMaxLine) flush();
        return buffer_.data() + used_;
    }

    // end must point into the region returned by the last line() call. The line's length is taken
    // from the pointer difference, so commit(line()) with nothing written adds zero bytes but
    // still counts a line.
    void commit(char* end) {
        const auto n = static_cast<size_t>(end - (buffer_.data() + used_));
        used_ += n;
        // bytes and lines are never reset when open() switches files. They total every file this
        // object has written, and main relies on that when it compares bytes with a running
        // target.
        bytes += n;
        ++lines;
    }

    // It is safe to call more than once. A failing fclose is reported, because buffered data may
    // only reach the disk at this point.
    void close() {
        if (!file_) return;
        flush();
        if (std::fclose(file_) != 0) fail("cannot write " + path_ + ": " + std::strerror(errno));
        file_ = nullptr;
    }

    uint64_t bytes = 0;
    uint64_t lines = 0;

private:
    // Called from line() and close(). A short fwrite ends the program through fail(), so no partly
    // written buffer is ever kept.
    void flush() {
        if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_)
            fail("cannot write " + path_ + ": " + std::strerror(errno));
        used_ = 0;
    }

    std::vector<char> buffer_;
    size_t used_ = 0;
    std::FILE* file_ = nullptr;
    std::string path_;
};

/// Keeps one file of a kind open while consecutive days expand to the same name.
class DayFiles {
public:
    // The mask may contain directories, which OutFile::open creates below folder.
    DayFiles(fs::path folder, std::string mask) : folder_(std::move(folder)), mask_(std::move(mask)) {}

    // A mask without %d, such as "pack%Y%m.txt", maps every day of a month to one name, so the
    // file stays open across those days. A mask with no date key at all gives a single file for
    // the whole run.
    OutFile& forDay(const Civil& date) {
        const std::string name = expandTemplate(mask_, date);
        if (!out_.isOpen() || name != current_) {
            // A name expanded again after a different one was in use is reopened for appending.
            // This happens when the name returns to an earlier value, and it keeps the earlier
            // lines.
            const bool seen = !names_.insert(name).second;
            out_.open(folder_ / name, seen);
            current_ = name;
        }
        return out_;
    }

    void close() { out_.close(); }
    size_t files() const { return names_.size(); }
    OutFile& out() { return out_; }

private:
    fs::path folder_;
    std::string mask_;
    std::string current_;
    // Every distinct name opened so far; files() reports its size.
    std::set<std::string> names_;
    OutFile out_;
};

// Copies without a terminator and without bounds checks; room is guaranteed by the kMaxLine
// reservation in OutFile::line().
inline char* put(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// Twenty characters hold the largest uint64_t in decimal, so to_chars cannot run out of room.
inline char* putNumber(char* p, uint64_t v) {
    return std::to_chars(p, p + 20, v).ptr;
}

// Every line ends in CR LF, whatever the platform.
inline char* putCrLf(char* p) {
    p[0] = '\r';
    p[1] = '\n';
    return p + 2;
}

// ---------------------------------------------------------------------------------------------
// The simulated network.

enum class Service : uint8_t { Web, Dns, Smtp, Pop3, Other };

struct Host {
    std::string ip;   // dotted address
    std::string mac;  // "(XXXXXXXXXXXX)", local hosts only
    std::string name; // HTTP host name, remote hosts only
    Service service = Service::Web;
    uint16_t port = 0; // preferred service port
    uint8_t boost = 0; // extra magnitude of the bytes it serves
};

// ephemeralPort() never returns this value (its range is 1025..64999), and no fixed port list
// contains it, so 65535 always prints as "client".
constexpr uint64_t kClientPort = 65535; // written as the word "client"

// Hosts are held by value here, while each Record points into these vectors. The Network must
// outlive every Record and the RecordMaker that refers to it.
struct Network {
    std::vector<Host> local;  // local[0] is the gateway
    std::vector<Host> remote; // in order of popularity
    std::vector<size_t> clientOrder;
};

// Writes the four octets from the top byte down, with no leading zeros. The longest result is 15
// characters, which fits the 16-byte buffer.
std::string dotted(uint32_t a) {
    char text[16];
    char* p = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        p = putNumber(p, (a >> shift) & 0xFF);
        if (shift) *p++ = '.';
    }
    return std::string(text, p);
}

// Uses only the seed and the host count, so changing --days or --size leaves the simulated hosts
// unchanged.
Network buildNetwork(uint64_t seed, size_t hosts) {
    Rng rng(streamSeed(seed, 1));
    Network net;
    // One host in eight is local, and always at least one. For the default 3000 hosts that is 375
    // local and 2625 remote; for the minimum of 2 hosts it is 1 of each.
    const size_t locals = std::max<size_t>(1, hosts / 8);
    const size_t remotes = hosts - locals;

    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < locals; ++i) {
        Host h;
        // Local addresses are on one private /16: index % 250 + 1 is the last octet (1..250) and
        // index / 250 is the third octet. Index 0, the gateway, gets last octet 1; index 250 gets
        // third octet 1 and last octet 1. At the 500000-host limit, locals stay at 62500, so the
        // third octet stays below 250.
        h.ip =
            dotted(0xC0A80000u | static_cast<uint32_t>((i / 250) << 8) | static_cast<uint32_t>(i % 250 + 1));
        // The first two hex digits stay "00". The next ten come from the low 40 bits of one random
        // word, lowest nibble first.
        char mac[] = "(00XXXXXXXXXX)";
        const uint64_t bits = rng.next();
        for (int k = 0; k < 10; ++k)
            mac[3 + k] = kHex[(bits >> (k * 4)) & 0xF];
        h.mac = mac;
        net.local.push_back(std::move(h));
    }

    // Clients in a shuffled order of activity, so that the busiest one is not always .2.
    for (size_t i = locals > 1 ? 1 : 0; i < locals; ++i)
        net.clientOrder.push_back(i);
    // Fisher-Yates shuffle, done after the gateway was left out (unless it is the only local
    // host). clientOrder[0], the client with the heaviest Zipf weight, is therefore a random local
    // host.
    for (size_t i = net.clientOrder.size(); i > 1; --i)
        std::swap(net.clientOrder[i - 1], net.clientOrder[rng.below(i)]);

    // Keeps each remote address unique. Each rejected draw still uses up random numbers, and
    // because the sequence is fixed, the same seed always gives the same hosts.
    std::unordered_set<uint32_t> used;
    static constexpr uint16_t kOtherPorts[] = {21, 22, 123, 993, 995, 1723, 3389, 5222, 8080};
    while (net.remote.size() < remotes) {
        const auto a = static_cast<uint32_t>(rng.next() >> 32);
        const uint32_t first = a >> 24;
        // Rejects every address whose first octet is 0, 10, 127, 172 or 192, or at least 224.
        // Remote peers thus never fall in the local range built above.
        if (first == 0 || first == 10 || first == 127 || first == 172 || first == 192 || first >= 224)
            continue;
        // Also skips addresses whose last octet is 0 or 255.
        if ((a & 0xFF) == 0 || (a & 0xFF) == 255 || !used.insert(a).second) continue;
        const size_t index = net.remote.size();
        Host h;
        h.ip = dotted(a);
        const std::string n = std::to_string(index + 1);
        // Names follow the index, so with the same seed and host count the same host always has
        // the same name. Indexes 3, 8 and 13 get the "cdn." form (index % 5 == 3); index 5 gets
        // the ".net" form.
        if (index % 5 == 3)
            h.name = "cdn.example-" + n + ".com";
        else if (index % 7 == 5)
            h.name = "example-" + n + ".net";
        else
            h.name = "www.example-" + n + ".ru";
        // Remote hosts are listed in order of popularity, so hosts 1 and 4 are among the most
        // picked peers.
        if (index == 1 || index == 4) {
            h.service = Service::Dns; // the provider's resolvers are among the busiest peers
            h.port = 53;
        } else {
            // Out of 100: 80 Web (three in five of these on 443), 4 SMTP, 4 POP3 and 12 on a port
            // drawn from kOtherPorts.
            const uint64_t k = rng.below(100);
            if (k < 80) {
                h.service = Service::Web;
                h.port = rng.chance(3, 5) ? 443 : 80;
            } else if (k < 84) {
                h.service = Service::Smtp;
                h.port = 25;
            } else if (k < 88) {
                h.service = Service::Pop3;
                h.port = 110;
            } else {
                h.service = Service::Other;
                h.port = kOtherPorts[rng.below(std::size(kOtherPorts))];
            }
        }
        // The eight most popular hosts serve 4 extra powers of two in outgoing record sizes; about
        // one in twenty others gets 2.
        h.boost = index < 8 ? 4 : (rng.chance(1, 20) ? 2 : 0);
        net.remote.push_back(std::move(h));
    }
    return net;
}

// ---------------------------------------------------------------------------------------------
// Records.

struct Record {
    // Always a string literal, so putRecordLine may copy it with no lifetime concerns; putHttpLine
    // tells TCP apart by its first letter.
    const char* proto;
    const Host* src;
    const Host* dst;
    uint64_t srcPort;
    uint64_t dstPort;
    uint64_t sent;
    uint64_t recv;
};

// Never yields kClientPort, so a random source port is never printed as "client".
uint64_t ephemeralPort(Rng& rng) {
    return rng.range(1025, 64999);
}

class RecordMaker {
public:
    /// uniform: every client and every remote host alike, so that consecutive records rarely
    /// share an address.
    RecordMaker(const Network& net, bool uniform)
        : net_(net), clients_(net.clientOrder.size(), uniform),
          remotes_(std::max<size_t>(1, net.remote.size()), uniform) {}

    // The client is picked by Zipf rank through the shuffled clientOrder, and the remote host by
    // popularity rank. With more than one local host the split is 85 outgoing, 10 incoming and 5
    // internal in 100. With only the gateway, below(95) never reaches 95, so internal() is never
    // called and the split becomes 85:10 out of 95.
    Record make(Rng& rng) const {
        const Host& client = net_.local[net_.clientOrder[clients_.pick(rng)]];
        // With the gateway as the only local host there is no traffic inside the network.
        const uint64_t direction = rng.below(net_.local.size() > 1 ? 100 : 95);
        if (direction < 85) return outgoing(rng, client, net_.remote[remotes_.pick(rng)]);
        if (direction < 95) return incoming(rng, net_.remote[remotes_.pick(rng)], client);
        return internal(rng, client);
    }

private:
    // Most record kinds are decided here. Sizes depend on the peer's service and boost, and sent
    // and recv are from the local client's side.
    static Record outgoing(Rng& rng, const Host& src, const Host& dst) {
        // About 8 percent (2 in 25) of outgoing records use the "client" source port; the rest use
        // a random ephemeral port.
        Record r{"TCP", &src, &dst, rng.chance(2, 25) ? kClientPort : ephemeralPort(rng), dst.port, 0, 0};
        // About 1.5 percent of outgoing records are ICMP, whatever the service: both ports are 0,
        // sent is 64 to 1024 in steps of 64, and recv equals sent except in about one case in
        // eight, where it is 0.
        if (rng.chance(3, 200)) {
            r.proto = "ICMP";
            r.srcPort = r.dstPort = 0;
            r.sent = 64 * rng.range(1, 16);
            r.recv = rng.chance(1, 8) ? 0 : r.sent;
            return r;
        }
        switch (dst.service) {
        case Service::Web:
            // Three in twenty web connections use the other of 80 and 443, so a host's port is
            // only its preferred one.
            if (rng.chance(3, 20)) r.dstPort = dst.port == 443 ? 80 : 443;
            r.sent = rng.chance(1, 100) ? rng.logUniform(14, 24) : rng.logUniform(7, 14);
            // One download in 200 is large: with boost 4 it falls in [2^20, 2^27). The rest fall
            // in [2^8, 2^(17+boost)), so a boosted top host serves up to 2^21 bytes per record.
            r.recv = rng.chance(1, 200) ? rng.logUniform(20, 25 + dst.boost / 2)
                                        : rng.logUniform(8, 17 + dst.boost);
            // About one web record in fifty has no received bytes.
            if (rng.chance(1, 50)) r.recv = 0;
            break;
        case Service::Dns:
            if (rng.chance(19, 20)) r.proto = "UDP";
            r.sent = rng.range(40, 90);
            r.recv = rng.range(56, 480);
            break;
        case Service::Smtp:
            r.sent = rng.logUniform(9, 21);
            r.recv = rng.range(200, 1200);
            break;
        case Service::Pop3:
            r.sent = rng.range(60, 400);
            r.recv = rng.logUniform(8, 23);
            break;
        case Service::Other:
            if (dst.port == 123) r.proto = "UDP";
            r.sent = rng.logUniform(6, 16 + dst.boost);
            r.recv = rng.logUniform(6, 18 + dst.boost);
            break;
        }
        return r;
    }

    static Record incoming(Rng& rng, const Host& src, const Host& dst) {
        // Repeated entries act as weights: 3 in 8 go to port 80, 2 in 8 to port 25, and 1 in 8
        // each to 22, 3389 and 6881.
        static constexpr uint16_t kPorts[] = {25, 25, 80, 80, 80, 22, 3389, 6881};
        Record r{"TCP", &src, &dst, ephemeralPort(rng), kPorts[rng.below(std::size(kPorts))], 0, 0};
        // Port 6881 records are UDP or TCP with equal chance and have larger, symmetric sizes; the
        // other incoming records stay small.
        if (r.dstPort == 6881) {
            r.proto = rng.chance(1, 2) ? "UDP" : "TCP";
            r.sent = rng.logUniform(8, 22);
            r.recv = rng.logUniform(8, 22);
        } else {
            r.sent = rng.logUniform(6, 14);
            r.recv = rng.logUniform(6, 16);
        }
        return r;
    }

    // The only records between two local hosts, always sent to the gateway at local[0]. make()
    // calls it only when another local host exists, so src is never the gateway.
    Record internal(Rng& rng, const Host& src) const {
        const Host& gateway = net_.local[0];
        const uint64_t k = rng.below(100);
        // Out of 100: 60 are UDP to port 53 with DNS-sized counts, 25 are TCP to 445 and 15 are
        // TCP to 139.
        if (k < 60)
            return {"UDP", &src, &gateway, ephemeralPort(rng), 53, rng.range(40, 90), rng.range(56, 480)};
        return {"TCP",
                &src,
                &gateway,
                ephemeralPort(rng),
                k < 85 ? 445u : 139u,
                rng.logUniform(7, 16),
                rng.logUniform(7, 20)};
    }

    // A reference, so the Network passed in must outlive this object.
    const Network& net_;
    ZipfPicker clients_;
    ZipfPicker remotes_;
};

// The sentinel kClientPort prints as the word "client"; any other port prints as a number.
char* putPort(char* p, uint64_t port) {
    return port == kClientPort ? put(p, "client") : putNumber(p, port);
}

// The line is: a leading space, protocol, source address with an optional MAC, source port,
// destination address with an optional MAC, destination port, sent, received, an optional
// type-of-service value, and CR LF. The longest case is about 130 bytes, well under kMaxLine.
char* putRecordLine(char* p, const Record& r, bool macs, const char* tos) {
    *p++ = ' ';
    p = put(p, r.proto);
    *p++ = ' ';
    p = put(p, r.src->ip);
    // Only local hosts have a MAC, so even when macs is set, remote ends print none.
    if (macs && !r.src->mac.empty()) {
        *p++ = ' ';
        p = put(p, r.src->mac);
    }
    *p++ = ' ';
    p = putPort(p, r.srcPort);
    *p++ = ' ';
    p = put(p, r.dst->ip);
    if (macs && !r.dst->mac.empty()) {
        *p++ = ' ';
        p = put(p, r.dst->mac);
    }
    *p++ = ' ';
    p = putPort(p, r.dstPort);
    *p++ = ' ';
    p = putNumber(p, r.sent);
    *p++ = ' ';
    p = putNumber(p, r.recv);
    if (tos) {
        *p++ = ' ';
        p = put(p, tos);
    }
    return putCrLf(p);
}

/// Writes "YYYY-MM-DD HH:MM:SS" (19 characters).
char* putStamp(char* p, std::string_view date, unsigned seconds) {
    // date must be the 10-character "YYYY-MM-DD" text. seconds is below 86400, so the hour has two
    // digits.
    p = put(p, date);
    *p++ = ' ';
    p = putDigits(p, seconds / 3600, 2);
    *p++ = ':';
    p = putDigits(p, seconds / 60 % 60, 2);
    *p++ = ':';
    return putDigits(p, seconds % 60, 2);
}

/// An HTTP request line for a web record, or nothing when the record is not logged as one.
bool putHttpLine(OutFile& out, Rng& rng, const Record& r, std::string_view date, unsigned seconds,
                 uint64_t id) {
    // Only TCP records to a named remote web host qualify. Names exist only on remote hosts, so in
    // practice only outgoing records are logged; ICMP and UDP start with other letters.
    if (r.proto[0] != 'T' || r.dst->name.empty() || r.dst->service != Service::Web) return false;
    const char* method;
    unsigned kind;
    // Port 80 traffic is logged three times in four, with POST in 9 of 50 and kind 10 in 3 of 20,
    // else kind 11.
    if (r.dstPort == 80) {
        if (!rng.chance(3, 4)) return false;
        method = rng.chance(9, 50) ? "POST" : "GET";
        kind = rng.chance(3, 20) ? 10 : 11;
    } else {
        if (!rng.chance(1, 8)) return false;
        method = "CONNECT";
        kind = rng.chance(7, 10) ? 22 : 20;
    }
    // Twenty equally likely slots: value 1 comes up half the time, 3 a quarter, 2 and 4 a tenth
    // each, and 5 one time in twenty.
    static constexpr unsigned kCompletion[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 2, 2, 4, 4, 5};
    char* p = out.line();
    p = putStamp(p, date, seconds);
    *p++ = ' ';
    p = putNumber(p, id);
    *p++ = ' ';
    p = putNumber(p, kind);
    *p++ = ' ';
    p = putNumber(p, kCompletion[rng.below(std::size(kCompletion))]);
    *p++ = ' ';
    p = put(p, method);
    *p++ = ' ';
    p = put(p, r.dst->name);
    *p++ = ' ';
    p = put(p, r.src->ip);
    *p++ = ':';
    // A "client" source port has no number to print here, so a random ephemeral port takes its
    // place. This draw, like every other draw in this function, comes from the HTTP stream, so
    // --http never changes the packet logs.
    p = putNumber(p, r.srcPort == kClientPort ? ephemeralPort(rng) : r.srcPort);
    *p++ = ' ';
    p = put(p, r.dst->ip);
    *p++ = ':';
    p = putNumber(p, r.dstPort);
    *p++ = ' ';
    p = putNumber(p, r.sent);
    *p++ = ' ';
    p = putNumber(p, r.recv);
    out.commit(putCrLf(p));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Options.

struct Options {
    std::string out;
    int64_t firstDay = 0;
    uint64_t days = 1;
    uint64_t hosts = 3000;
    // The default is 10 MiB of packet log in total across all days.
    uint64_t size = uint64_t{10} << 20;
    uint64_t seed = 1;
    bool http = false;
    bool uniform = false;
    std::string mask = "pack%Y%m%d.txt";
    std::string hostMask = "http%Y%m%d.txt";
};

// The whole text must be an unsigned decimal number inside min..max, both included. Empty text,
// trailing characters and values out of range all end in a usage error.
uint64_t parseCount(std::string_view name, std::string_view text, uint64_t min, uint64_t max) {
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max)
        usageError("bad value for " + std::string(name) + ": '" + std::string(text) + "' (expected " +
                   std::to_string(min) + ".." + std::to_string(max) + ")");
    return v;
}

// Accepts an optional trailing B or b, then an optional K, M or G (either case) for 2^10, 2^20 or
// 2^30. For example, "64MB" gives 64 << 20, and "0" is allowed.
uint64_t parseSize(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.back() == 'B' || digits.back() == 'b')) digits.remove_suffix(1);
    int shift = 0;
    if (!digits.empty()) {
        switch (digits.back()) {
        case 'K':
        case 'k':
            shift = 10;
            break;
        case 'M':
        case 'm':
            shift = 20;
            break;
        case 'G':
        case 'g':
            shift = 30;
            break;
        }
        if (shift) digits.remove_suffix(1);
    }
    // The upper bound is 2^44 shifted down by the suffix, so v << shift never passes 2^44 bytes
    // and cannot overflow. With "G" at most 16384 is accepted.
    const uint64_t v = parseCount("--size", digits, 0, (uint64_t{1} << 44) >> shift);
    return v << shift;
}

// The format must be exact: four digits, '-', two digits, '-', two digits, with nothing after. A
// one-digit month fails because from_chars stops at the '-' inside the two-character field.
int64_t parseDate(std::string_view text) {
    int parts[3] = {};
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t width = i == 0 ? 4 : 2;
        if (pos + width > text.size())
            usageError("bad date '" + std::string(text) + "' (expected YYYY-MM-DD)");
        const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + pos + width, parts[i]);
        if (ec != std::errc() || end != text.data() + pos + width)
            usageError("bad date '" + std::string(text) + "' (expected YYYY-MM-DD)");
        pos += width;
        if (i < 2) {
            if (pos >= text.size() || text[pos] != '-') usageError("bad date '" + std::string(text) + "'");
            ++pos;
        }
    }
    // Years before 1900 are refused. The calendar check goes through validDate, and the result is
    // a day number in the form main uses.
    if (pos != text.size() || parts[0] < 1900 || !validDate(parts[0], parts[1], parts[2]))
        usageError("bad date '" + std::string(text) + "'");
    return daysFromCivil(parts[0], parts[1], parts[2]);
}

int64_t today() {
    const std::time_t now = std::time(nullptr);
    // The local calendar day, not the UTC one, so --last-days ends on the day the user's clock
    // shows.
    const std::tm* local = std::localtime(&now);
    if (!local) fail("cannot read the local clock");
    return daysFromCivil(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday);
}

// Each option accepts either "--name=value" or "--name value". If an option is repeated, the last
// one wins.
Options parseOptions(int argc, char** argv) {
    Options o;
    bool haveFrom = false, haveDays = false;
    uint64_t lastDays = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool inlineValue = false;
        // Only arguments starting with "--" are split at the first '=', so "-h" and stray words
        // are matched whole.
        if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // Gives the inline value if there was one; otherwise it takes the next argument, advancing
        // i past it.
        auto takeValue = [&]() -> std::string_view {
            if (inlineValue) return value;
            if (i + 1 >= argc) usageError("missing value for " + std::string(arg));
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n", kUsage);
            std::exit(0);
        } else if (arg == "--out") {
            o.out = takeValue();
        } else if (arg == "--from") {
            o.firstDay = parseDate(takeValue());
            haveFrom = true;
        } else if (arg == "--days") {
            o.days = parseCount(arg, takeValue(), 1, 100000);
            haveDays = true;
        } else if (arg == "--last-days") {
            lastDays = parseCount(arg, takeValue(), 1, 100000);
        } else if (arg == "--hosts") {
            o.hosts = parseCount(arg, takeValue(), 2, 500000);
        } else if (arg == "--size") {
            o.size = parseSize(takeValue());
        } else if (arg == "--seed") {
            o.seed = parseCount(arg, takeValue(), 0, UINT64_MAX);
        } else if (arg == "--uniform") {
            // Flags reject an inline value rather than ignoring it.
            if (inlineValue) usageError("--uniform takes no value");
            o.uniform = true;
        } else if (arg == "--http") {
            if (inlineValue) usageError("--http takes no value");
            o.http = true;
        } else if (arg == "--mask") {
            o.mask = takeValue();
        } else if (arg == "--host-mask") {
            o.hostMask = takeValue();
        } else {
            usageError("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    if (o.out.empty()) usageError("--out is required");
    // Exactly one of --from and --last-days is allowed: the test fails when both are given and
    // when neither is.
    if (haveFrom == (lastDays != 0)) usageError("give either --from or --last-days");
    if (lastDays != 0) {
        if (haveDays) usageError("--days goes with --from; --last-days already sets the number of days");
        o.days = lastDays;
        // The range ends today: --last-days 1 covers only today, and --last-days 7 starts six days
        // earlier.
        o.firstDay = today() - static_cast<int64_t>(lastDays) + 1;
    }
    if (o.mask.empty() || o.hostMask.empty()) usageError("empty file-name template");
    // With equal masks, both DayFiles would open the same path for the same day.
    if (o.http && o.mask == o.hostMask) usageError("--mask and --host-mask must differ");
    // Keeps every year at four digits, which putDigits and the 10-character date text in main rely
    // on.
    if (civilFromDays(o.firstDay + static_cast<int64_t>(o.days) - 1).year > 9999)
        usageError("dates past 9999");
    return o;
}

// Relative activity by hour of day.
constexpr uint64_t kHourWeight[24] = {3,  2,  2,  2,  2,  3,  5,  8,  12, 16, 18, 18,
                                      16, 17, 18, 18, 17, 15, 12, 10, 9,  8,  6,  4};

// The 128-bit product cannot overflow for sizes up to 2^44. The result rounds down, so share(1000,
// 1, 3) is 333. whole must be non-zero; both callers pass totals of at least one weight.
uint64_t share(uint64_t total, uint64_t part, uint64_t whole) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(total) * part / whole);
}

} // namespace

// The output of every run is a function of the options and the seed, since every random draw comes
// from Rng objects seeded by streamSeed.
int main(int argc, char** argv) {
    const Options opt = parseOptions(argc, argv);
    const fs::path folder(opt.out);
    std::error_code ec;
    // An error here is not checked directly; the is_directory test below catches both a failed
    // creation and an existing non-directory.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) fail("cannot create " + opt.out);

    const Network net = buildNetwork(opt.seed, opt.hosts);
    const RecordMaker maker(net, opt.uniform);

    // Weekdays carry more traffic than weekends, with some day-to-day variation.
    Rng dayRng(streamSeed(opt.seed, 2));
    // Weekend days get 40 to 70 and weekdays 85 to 115, so a weekend day carries roughly half the
    // bytes of a weekday.
    std::vector<uint64_t> dayWeight(opt.days);
    uint64_t totalDayWeight = 0;
    for (uint64_t d = 0; d < opt.days; ++d) {
        const int wd = weekday(opt.firstDay + static_cast<int64_t>(d));
        dayWeight[d] = (wd == 0 || wd == 6) ? dayRng.range(40, 70) : dayRng.range(85, 115);
        totalDayWeight += dayWeight[d];
    }

    Rng rng(streamSeed(opt.seed, 3));
    Rng httpRng(streamSeed(opt.seed, 4));
    DayFiles packets(folder, opt.mask);
    DayFiles hostLogs(folder, opt.hostMask);
    uint64_t records = 0;
    uint64_t requestId = 1; // the meter numbers requests consecutively
    uint64_t cumulativeDayWeight = 0;
    std::vector<unsigned> blocks;
    static constexpr const char* kTos[] = {"0", "8", "16", "24", "32", "184"};

    for (uint64_t d = 0; d < opt.days; ++d) {
        const Civil date = civilFromDays(opt.firstDay + static_cast<int64_t>(d));
        // Holds exactly "YYYY-MM-DD" with no terminator; dateView covers the 10 bytes.
        char dateText[10];
        char* q = putDigits(dateText, static_cast<unsigned>(date.year), 4);
        *q++ = '-';
        q = putDigits(q, static_cast<unsigned>(date.month), 2);
        *q++ = '-';
        putDigits(q, static_cast<unsigned>(date.day), 2);
        const std::string_view dateView(dateText, 10);

        OutFile& out = packets.forDay(date);
        OutFile* http = opt.http ? &hostLogs.forDay(date) : nullptr;

        // Day boundaries come from cumulative weights, so the budgets add up to exactly opt.size.
        // With size 1000 and weights 50, 100 and 100, the days cover [0, 200), [200, 600) and
        // [600, 1000).
        const uint64_t dayStart = share(opt.size, cumulativeDayWeight, totalDayWeight);
        cumulativeDayWeight += dayWeight[d];
        const uint64_t dayBudget = share(opt.size, cumulativeDayWeight, totalDayWeight) - dayStart;

        // A block every two to five minutes, busier in working hours.
        blocks.clear();
        uint64_t totalBlockWeight = 0;
        // The first block starts within the first three minutes and later ones follow every 120 to
        // 300 seconds. There is always at least one block, so totalBlockWeight is never zero.
        for (unsigned t = static_cast<unsigned>(rng.below(180)); t < 86400;
             t += 120 + static_cast<unsigned>(rng.below(181))) {
            blocks.push_back(t);
            totalBlockWeight += kHourWeight[t / 3600];
        }
        uint64_t cumulativeBlockWeight = 0;
        for (const unsigned t : blocks) {
            cumulativeBlockWeight += kHourWeight[t / 3600];
            // Targets are cumulative byte positions across all files, as OutFile::bytes is. The
            // last block of a day aims at exactly dayStart + dayBudget, and a busy hour's blocks
            // get a larger share.
            const uint64_t target = dayStart + share(dayBudget, cumulativeBlockWeight, totalBlockWeight);
            // Skips a block when earlier output has already passed its target, which also skips
            // every block when --size is 0. Overshoot is never carried over as a debt.
            if (packets.out().bytes >= target) continue;

            char* p = out.line();
            p = put(p, "--- Time: ");
            out.commit(putCrLf(putStamp(p, dateView, t)));
            // An emitted block always holds at least one record. Records continue until the file
            // is within two bytes of the target, which leaves room for the blank CR LF that closes
            // the block.
            do {
                const Record r = maker.make(rng);
                const bool macs = rng.chance(1, 25);
                const char* tos = rng.chance(1, 30) ? kTos[rng.below(std::size(kTos))] : nullptr;
                out.commit(putRecordLine(out.line(), r, macs, tos));
                ++records;
                if (http && putHttpLine(*http, httpRng, r, dateView, t, requestId)) ++requestId;
            } while (out.bytes + 2 < target);
            // The blank line that ends each block; it counts in both bytes and lines.
            out.commit(putCrLf(out.line()));
        }
    }
    // Flushes and closes both files. Without --http, hostLogs never opened a file, and its close
    // does nothing.
    packets.close();
    hostLogs.close();

    // Lines include the time headers and blank separators, while records counts only record lines;
    // both counters are totals across every packet file.
    std::printf("vdxgenlogs: %zu files, %llu lines (%llu records), %llu bytes in %s", packets.files(),
                static_cast<unsigned long long>(packets.out().lines),
                static_cast<unsigned long long>(records),
                static_cast<unsigned long long>(packets.out().bytes), opt.out.c_str());
    if (opt.http)
        std::printf("; http: %zu files, %llu lines, %llu bytes", hostLogs.files(),
                    static_cast<unsigned long long>(hostLogs.out().lines),
                    static_cast<unsigned long long>(hostLogs.out().bytes));
    std::printf("\n");
    return 0;
}
