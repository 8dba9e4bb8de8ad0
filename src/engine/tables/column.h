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
                m_limit = keep * kChunk;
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

private:
    // Makes room for at least one more element at m_size.
    void grow() {
        if (m_chunks.empty()) {
            m_chunks.push_back(static_cast<T*>(allocateChunk(kFirstChunk * sizeof(T))));
            m_limit = kFirstChunk;
        } else if (m_limit < kChunk) {
            const size_t capacity = std::min(m_limit * 2, kChunk);
            m_chunks[0] = static_cast<T*>(resizeChunk(m_chunks[0], capacity * sizeof(T)));
            m_limit = capacity;
        } else {
            m_chunks.push_back(static_cast<T*>(allocateChunk(kChunk * sizeof(T))));
            m_limit += kChunk;
        }
    }

    std::vector<T*> m_chunks;
    size_t m_size = 0;
    size_t m_limit = 0; ///< elements that the allocated chunks can hold
};

/// Signed integers that take 1, 2, 4 or 8 bytes each, widening the whole column the first time
/// a value does not fit. Addresses, ports and most byte counts stay at 4 bytes or less.
class PackedInts {
public:
    size_t size() const { return m_size; }

    int64_t get(size_t i) const {
        switch (m_width) {
        case 1:
            return m_w1[i];
        case 2:
            return m_w2[i];
        case 4:
            return m_w4[i];
        default:
            return m_w8[i];
        }
    }

    void push_back(int64_t v) {
        ensureWidth(v);
        switch (m_width) {
        case 1:
            m_w1.push_back(static_cast<int8_t>(v));
            break;
        case 2:
            m_w2.push_back(static_cast<int16_t>(v));
            break;
        case 4:
            m_w4.push_back(static_cast<int32_t>(v));
            break;
        default:
            m_w8.push_back(v);
            break;
        }
        ++m_size;
    }

    /// Appends n values, widening at most once.
    void append(const int64_t* v, size_t n) {
        if (n == 0) return;
        int64_t lo = v[0], hi = v[0];
        for (size_t i = 1; i < n; ++i) {
            lo = v[i] < lo ? v[i] : lo;
            hi = v[i] > hi ? v[i] : hi;
        }
        ensureWidth(lo);
        ensureWidth(hi);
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

    void set(size_t i, int64_t v) {
        ensureWidth(v);
        switch (m_width) {
        case 1:
            m_w1.at(i) = static_cast<int8_t>(v);
            break;
        case 2:
            m_w2.at(i) = static_cast<int16_t>(v);
            break;
        case 4:
            m_w4.at(i) = static_cast<int32_t>(v);
            break;
        default:
            m_w8.at(i) = v;
            break;
        }
    }

    void clear() {
        m_w1.clear();
        m_w2.clear();
        m_w4.clear();
        m_w8.clear();
        m_width = 1;
        m_size = 0;
    }

    /// Keeps the elements whose keep flag is set, in order.
    void compact(const std::vector<bool>& keep) {
        PackedInts kept;
        for (size_t i = 0; i < m_size; ++i)
            if (keep[i]) kept.push_back(get(i));
        *this = std::move(kept);
    }

    int width() const { return m_width; }
    size_t memoryBytes() const {
        return m_w1.memoryBytes() + m_w2.memoryBytes() + m_w4.memoryBytes() + m_w8.memoryBytes();
    }

private:
    static int widthFor(int64_t v) {
        if (v >= INT8_MIN && v <= INT8_MAX) return 1;
        if (v >= INT16_MIN && v <= INT16_MAX) return 2;
        if (v >= INT32_MIN && v <= INT32_MAX) return 4;
        return 8;
    }

    void ensureWidth(int64_t v) {
        const int need = widthFor(v);
        if (need > m_width) widen(need);
    }

    void widen(int width) {
        PackedInts wider;
        wider.m_width = width;
        for (size_t i = 0; i < m_size; ++i)
            wider.push_back(get(i));
        *this = std::move(wider);
    }

    ChunkedVector<int8_t> m_w1;
    ChunkedVector<int16_t> m_w2;
    ChunkedVector<int32_t> m_w4;
    ChunkedVector<int64_t> m_w8;
    int m_width = 1;
    size_t m_size = 0;
};

/// One bit per row, allocated only once the first empty value is stored.
class NullMask {
public:
    bool test(size_t i) const {
        const size_t word = i >> 6;
        return word < m_bits.size() && (m_bits[word] >> (i & 63)) & 1;
    }

    void set(size_t i, bool isNull) {
        if (!isNull && (i >> 6) >= m_bits.size()) return;
        while (m_bits.size() <= (i >> 6))
            m_bits.push_back(0);
        if (isNull)
            m_bits.at(i >> 6) |= uint64_t(1) << (i & 63);
        else
            m_bits.at(i >> 6) &= ~(uint64_t(1) << (i & 63));
    }

    void clear() { m_bits.clear(); }
    bool any() const { return !m_bits.empty(); }
    size_t memoryBytes() const { return m_bits.memoryBytes(); }

private:
    ChunkedVector<uint64_t> m_bits;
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
