#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vdx::detail {

/// Storage for chunks: malloc'ed so that the first, small chunk can grow in place.
void* allocateChunk(size_t bytes);
void* resizeChunk(void* p, size_t bytes);
void freeChunk(void* p);

/// A vector stored in chunks of 2 MiB: appending never moves what is stored, so a table of
/// millions of rows grows without the doubling spikes of one contiguous buffer. The first chunk
/// starts small and doubles up to the full size, so that a table of a few rows stays small.
template <typename T> class ChunkedVector {
public:
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    static constexpr unsigned kShift = 21 - (sizeof(T) == 1   ? 0
                                             : sizeof(T) == 2 ? 1
                                             : sizeof(T) == 4 ? 2
                                                              : 3);
    static constexpr size_t kChunk = size_t(1) << kShift;
    static constexpr size_t kMask = kChunk - 1;
    static constexpr size_t kFirstChunk = 64;

    ChunkedVector() = default;
    ChunkedVector(ChunkedVector&& o) noexcept
        : m_chunks(std::move(o.m_chunks)), m_size(o.m_size), m_limit(o.m_limit) {
        o.m_size = o.m_limit = 0;
    }
    ChunkedVector& operator=(ChunkedVector&& o) noexcept {
        if (this != &o) {
            clear();
            m_chunks = std::move(o.m_chunks);
            m_size = o.m_size;
            m_limit = o.m_limit;
            o.m_size = o.m_limit = 0;
        }
        return *this;
    }
    ~ChunkedVector() { clear(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    T operator[](size_t i) const { return m_chunks[i >> kShift][i & kMask]; }
    T& at(size_t i) { return m_chunks[i >> kShift][i & kMask]; }

    void push_back(T value) {
        if (m_size == m_limit) grow();
        m_chunks[m_size >> kShift][m_size & kMask] = value;
        ++m_size;
    }

    /// Appends n values converted to T.
    template <typename S> void append(const S* v, size_t n) {
        while (n > 0) {
            if (m_size == m_limit) grow();
            T* dst = m_chunks[m_size >> kShift] + (m_size & kMask);
            const size_t room = m_limit - m_size;
            const size_t k = room < n ? room : n;
            for (size_t i = 0; i < k; ++i)
                dst[i] = static_cast<T>(v[i]);
            m_size += k;
            v += k;
            n -= k;
        }
    }

    void resize(size_t n, T fill = T{}) {
        while (m_size < n)
            push_back(fill);
        if (n < m_size) {
            m_size = n;
            const size_t keep = std::max<size_t>((n + kMask) >> kShift, 1);
            for (size_t c = keep; c < m_chunks.size(); ++c)
                freeChunk(m_chunks[c]);
            if (keep < m_chunks.size()) {
                m_chunks.resize(keep);
                m_limit = std::min(m_limit, keep * kChunk);
            }
        }
    }

    void clear() {
        for (T* c : m_chunks)
            freeChunk(c);
        m_chunks.clear();
        m_size = m_limit = 0;
    }

    size_t memoryBytes() const { return m_limit * sizeof(T); }

    /// Gives back the unused end of the last chunk; appending later takes it again.
    void shrinkToFit() {
        while (!m_chunks.empty() && m_size <= (m_chunks.size() - 1) * kChunk) {
            freeChunk(m_chunks.back());
            m_chunks.pop_back();
        }
        if (m_chunks.empty()) {
            m_limit = 0;
            return;
        }
        const size_t last = m_chunks.size() - 1;
        const size_t used = m_size - last * kChunk;
        if (last * kChunk + used == m_limit) return;
        m_chunks[last] = static_cast<T*>(resizeChunk(m_chunks[last], used * sizeof(T)));
        m_limit = last * kChunk + used;
    }

private:
    // Makes room for at least one more element at m_size.
    void grow() {
        if (m_chunks.empty()) {
            m_chunks.push_back(static_cast<T*>(allocateChunk(kFirstChunk * sizeof(T))));
            m_limit = kFirstChunk;
        } else if (m_limit < m_chunks.size() * kChunk) {
            // The last chunk is short: the first one while it doubles, or one given back.
            const size_t last = m_chunks.size() - 1;
            const size_t have = m_limit - last * kChunk;
            const size_t capacity =
                last == 0 ? std::min(std::max<size_t>(have * 2, kFirstChunk), kChunk) : kChunk;
            m_chunks[last] = static_cast<T*>(resizeChunk(m_chunks[last], capacity * sizeof(T)));
            m_limit = last * kChunk + capacity;
        } else {
            m_chunks.push_back(static_cast<T*>(allocateChunk(kChunk * sizeof(T))));
            m_limit += kChunk;
        }
    }

    std::vector<T*> m_chunks;
    size_t m_size = 0;
    size_t m_limit = 0; ///< elements that the allocated chunks can hold
};

/// One bit per row, allocated only once the first set bit is stored.
class NullMask {
public:
    bool test(size_t i) const {
        const size_t word = i >> 6;
        return word < m_bits.size() && (m_bits[word] >> (i & 63)) & 1;
    }

    void set(size_t i, bool on) {
        if (!on && (i >> 6) >= m_bits.size()) return;
        while (m_bits.size() <= (i >> 6))
            m_bits.push_back(0);
        if (on)
            m_bits.at(i >> 6) |= uint64_t(1) << (i & 63);
        else
            m_bits.at(i >> 6) &= ~(uint64_t(1) << (i & 63));
    }

    void clear() { m_bits.clear(); }
    bool any() const { return !m_bits.empty(); }
    size_t memoryBytes() const { return m_bits.memoryBytes(); }
    void shrinkToFit() { m_bits.shrinkToFit(); }

private:
    ChunkedVector<uint64_t> m_bits;
};

/// Integers kept in 1, 2 or 4 bytes each as unsigned values while they fit: the whole column
/// widens the first time a value from 0 to 2^32 − 1 does not fit. Addresses, ports, text ids and
/// byte counts stay within 4 bytes. A negative value or one of 2^32 or more is kept aside, its
/// row marked, as long as such values stay rare; past one in 64 rows the column takes 8 bytes a
/// value.
class PackedInts {
public:
    size_t size() const { return m_size; }

    int64_t get(size_t i) const {
        uint64_t v;
        switch (m_width) {
        case 1:
            v = m_w1[i];
            break;
        case 2:
            v = m_w2[i];
            break;
        case 4:
            v = m_w4[i];
            break;
        default:
            return m_w8[i];
        }
        if (m_asideCount != 0 && m_marks.test(i)) [[unlikely]]
            return asideValue(i);
        return int64_t(v);
    }

    /// Values from..from + n − 1 into out, the width looked at once.
    template <typename T> void read(size_t from, size_t n, T* out) const {
        switch (m_width) {
        case 1:
            readNarrow(m_w1, from, n, out);
            break;
        case 2:
            readNarrow(m_w2, from, n, out);
            break;
        case 4:
            readNarrow(m_w4, from, n, out);
            break;
        default:
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<T>(m_w8[from + i]);
            return;
        }
        if (m_asideCount != 0)
            for (size_t i = 0; i < n; ++i)
                if (m_marks.test(from + i)) out[i] = static_cast<T>(asideValue(from + i));
    }

    /// The values of rows[0 .. n − 1] into out, the width looked at once: rows scattered over the
    /// column are fetched together rather than one after another.
    template <typename T> void gather(const uint32_t* rows, size_t n, T* out) const {
        switch (m_width) {
        case 1:
            gatherNarrow(m_w1, rows, n, out);
            break;
        case 2:
            gatherNarrow(m_w2, rows, n, out);
            break;
        case 4:
            gatherNarrow(m_w4, rows, n, out);
            break;
        default:
            gatherNarrow(m_w8, rows, n, out);
            return;
        }
        if (m_asideCount != 0)
            for (size_t i = 0; i < n; ++i)
                if (m_marks.test(rows[i])) out[i] = static_cast<T>(asideValue(rows[i]));
    }

    void push_back(int64_t v);

    /// Appends n values.
    template <typename T> void append(const T* v, size_t n) {
        if (n == 0) return;
        T low = v[0], high = v[0];
        for (size_t i = 1; i < n; ++i) {
            low = v[i] < low ? v[i] : low;
            high = v[i] > high ? v[i] : high;
        }
        if (int64_t(low) >= 0 && uint64_t(high) <= maxOf(m_width)) {
            appendNarrow(v, n);
            return;
        }
        for (size_t i = 0; i < n; ++i)
            push_back(int64_t(v[i]));
    }

    void set(size_t i, int64_t v);
    void clear();
    /// Keeps the elements whose keep flag is set, in order.
    void compact(const std::vector<bool>& keep);
    void shrinkToFit();

    int width() const { return m_width; }
    size_t memoryBytes() const;

private:
    static uint64_t maxOf(int width) {
        return width == 1 ? 0xFF : width == 2 ? 0xFFFF : width == 4 ? 0xFFFFFFFFull : UINT64_MAX;
    }
    static int widthFor(uint64_t v) { return v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : 4; }
    template <typename V, typename T>
    static void readNarrow(const ChunkedVector<V>& c, size_t from, size_t n, T* out) {
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<T>(c[from + i]);
    }
    template <typename V, typename T>
    static void gatherNarrow(const ChunkedVector<V>& c, const uint32_t* rows, size_t n, T* out) {
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<T>(c[rows[i]]);
    }
    template <typename T> void appendNarrow(const T* v, size_t n) {
        switch (m_width) {
        case 1:
            m_w1.append(v, n);
            break;
        case 2:
            m_w2.append(v, n);
            break;
        case 4:
            m_w4.append(v, n);
            break;
        default:
            m_w8.append(v, n);
            break;
        }
        m_size += n;
    }
    void storeNarrow(size_t i, uint64_t v); // i == size appends
    int64_t asideValue(size_t i) const;
    void widen(int width);
    /// Stores a value the width cannot hold: aside while such values are rare, else widens.
    void storeWide(size_t i, int64_t v);

    ChunkedVector<uint8_t> m_w1;
    ChunkedVector<uint16_t> m_w2;
    ChunkedVector<uint32_t> m_w4;
    ChunkedVector<int64_t> m_w8;
    int m_width = 1;
    size_t m_size = 0;
    NullMask m_marks; // rows whose value is kept aside
    size_t m_asideCount = 0;
    std::unordered_map<size_t, int64_t> m_aside;
};

/// Date-times and other doubles. While the column holds few distinct values (a traffic table's
/// records share the time of their block) each row keeps only the number of its value in a list
/// of the distinct ones; once most values differ, the column keeps the values themselves.
class RealColumn {
public:
    size_t size() const { return m_plain ? m_values.size() : m_ids.size(); }
    double get(size_t i) const { return m_plain ? m_values[i] : m_distinct[size_t(m_ids.get(i))]; }
    /// Values from..from + n − 1 into out.
    void read(size_t from, size_t n, double* out) const;
    /// The values of rows[0 .. n − 1] into out.
    void gather(const uint32_t* rows, size_t n, double* out) const;

    void push_back(double v);
    void append(const double* v, size_t n);
    void set(size_t i, double v);
    void clear();
    void compact(const std::vector<bool>& keep);
    void shrinkToFit();
    size_t memoryBytes() const;

    /// While values are listed: the number of the distinct values and, for a row, the number of
    /// its value; ranks by value let a sort work on small keys.
    bool listed() const { return !m_plain; }
    size_t distinctCount() const { return m_distinct.size(); }
    double distinctValue(size_t id) const { return m_distinct[id]; }
    uint32_t idAt(size_t i) const { return uint32_t(m_ids.get(i)); }
    const PackedInts& ids() const { return m_ids; }

private:
    uint32_t idOf(double v);
    void becomePlain();
    /// The values of n listed rows into out, 256 numbers at a time from idsOf(done, k, ids).
    template <class IdsOf> void valuesOfIds(size_t n, double* out, IdsOf idsOf) const {
        const double* distinct = m_distinct.data();
        uint32_t ids[256];
        for (size_t done = 0; done < n;) {
            const size_t k = n - done < 256 ? n - done : 256;
            idsOf(done, k, ids);
            for (size_t i = 0; i < k; ++i)
                out[done + i] = distinct[ids[i]];
            done += k;
        }
    }

    bool m_plain = false;
    PackedInts m_ids;
    std::vector<double> m_distinct;
    std::unordered_map<uint64_t, uint32_t> m_lookup; // bit pattern of a value -> its number
    uint64_t m_lastBits = 0;
    uint32_t m_lastId = 0;
    bool m_haveLast = false;
    ChunkedVector<double> m_values;
};

/// Distinct texts of one column, each stored once; id 0 stands for the empty (null) value.
/// Short texts (protocols, TOS values) are found through a small table keyed by their bytes,
/// which spares hashing a string for every record of a log.
class StringPool {
public:
    StringPool() { clear(); }

    uint32_t intern(std::string_view s) {
        if (s.size() <= 7) return internShort(s);
        auto it = m_ids.find(s);
        if (it != m_ids.end()) return it->second;
        return add(s);
    }

    std::string_view text(uint32_t id) const { return m_texts[id]; }
    size_t size() const { return m_texts.size(); }

    void clear() {
        m_ids.clear();
        m_texts.clear();
        m_texts.emplace_back(); // id 0: null
        m_short.assign(64, ShortSlot{});
        m_shortUsed = 0;
        m_lastKey = 0;
        m_lastId = 0;
    }

private:
    struct ShortSlot {
        uint64_t key = 0; ///< the bytes, and the length in the top byte; 0 marks an empty slot
        uint32_t id = 0;
    };

    static uint64_t shortKey(std::string_view s) {
        uint64_t key = 0;
        std::memcpy(&key, s.data(), s.size());
        return key | (uint64_t(s.size() + 1) << 56);
    }

    uint32_t internShort(std::string_view s) {
        const uint64_t key = shortKey(s);
        if (key == m_lastKey) return m_lastId; // consecutive records mostly repeat a value
        m_lastKey = key;
        m_lastId = internShortSlow(s, key);
        return m_lastId;
    }

    uint32_t internShortSlow(std::string_view s, uint64_t key) {
        size_t mask = m_short.size() - 1;
        size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        for (;; i = (i + 1) & mask) {
            if (m_short[i].key == key) return m_short[i].id;
            if (m_short[i].key == 0) break;
        }
        const uint32_t id = add(s);
        if ((m_shortUsed + 1) * 2 > m_short.size()) {
            std::vector<ShortSlot> old(m_short.size() * 2);
            old.swap(m_short);
            mask = m_short.size() - 1;
            for (const ShortSlot& slot : old)
                if (slot.key) placeShort(slot);
        }
        placeShort({key, id});
        ++m_shortUsed;
        return id;
    }

    void placeShort(const ShortSlot& slot) {
        const size_t mask = m_short.size() - 1;
        size_t i = size_t((slot.key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        while (m_short[i].key != 0)
            i = (i + 1) & mask;
        m_short[i] = slot;
    }

    uint32_t add(std::string_view s) {
        const auto id = static_cast<uint32_t>(m_texts.size());
        m_texts.emplace_back(s);
        if (s.size() > 7) m_ids.emplace(m_texts.back(), id);
        return id;
    }

    std::deque<std::string> m_texts;
    std::unordered_map<std::string_view, uint32_t> m_ids; // texts longer than 7 bytes
    std::vector<ShortSlot> m_short;
    size_t m_shortUsed = 0;
    uint64_t m_lastKey = 0;
    uint32_t m_lastId = 0;
};

} // namespace vdx::detail
