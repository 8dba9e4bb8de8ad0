/*
 * Implements the chunk allocator and the two compressed columns. PackedInts keeps each integer in
 * the narrowest width that fits, sets rare negative or huge values aside in a map with their rows
 * marked, and rebuilds itself wider when needed. RealColumn stores, per row, the id of its value
 * in a list of distinct doubles found by bit pattern, and becomes a plain double vector once most
 * values differ. compact rebuilds either from keep flags that must cover every row.
 */
#include "column.h"

#include <cstdlib>
#include <new>

namespace vdx::detail {

void* allocateChunk(size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

// On failure realloc leaves p allocated and the caller's pointer is not replaced, so the chunk
// stays owned by its vector.
void* resizeChunk(void* p, size_t bytes) {
    void* q = std::realloc(p, bytes);
    if (!q) throw std::bad_alloc();
    return q;
}

void freeChunk(void* p) {
    std::free(p);
}

} // namespace vdx::detail

namespace vdx::detail {

// --- PackedInts ----------------------------------------------------------------------------------

void PackedInts::storeNarrow(size_t i, uint64_t v) {
    // Only the vector of the current width is written, and at() checks no bounds, so i must be at
    // most m_size and the value must fit the width.
    const bool append = i == m_size;
    switch (m_width) {
    case 1:
        append ? m_w1.push_back(uint8_t(v)) : void(m_w1.at(i) = uint8_t(v));
        break;
    case 2:
        append ? m_w2.push_back(uint16_t(v)) : void(m_w2.at(i) = uint16_t(v));
        break;
    case 4:
        append ? m_w4.push_back(uint32_t(v)) : void(m_w4.at(i) = uint32_t(v));
        break;
    default:
        append ? m_w8.push_back(int64_t(v)) : void(m_w8.at(i) = int64_t(v));
        break;
    }
    if (append) ++m_size;
}

int64_t PackedInts::asideValue(size_t i) const {
    return m_aside.at(i);
}

void PackedInts::push_back(int64_t v) {
    if (v >= 0 && uint64_t(v) <= maxOf(m_width)) {
        storeNarrow(m_size, uint64_t(v));
        return;
    }
    storeWide(m_size, v);
}

void PackedInts::set(size_t i, int64_t v) {
    // The old aside value goes first, or the row's mark would keep get returning it instead of the
    // new value.
    if (m_asideCount != 0 && m_marks.test(i)) {
        m_aside.erase(i);
        m_marks.set(i, false);
        --m_asideCount;
    }
    if (v >= 0 && uint64_t(v) <= maxOf(m_width)) {
        storeNarrow(i, uint64_t(v));
        return;
    }
    storeWide(i, v);
}

void PackedInts::storeWide(size_t i, int64_t v) {
    // A value up to 2^32 − 1 widens the column just enough: at width 1, 300 gives width 2 and
    // 70000 width 4.
    if (v >= 0 && uint64_t(v) <= 0xFFFFFFFFull) {
        widen(widthFor(uint64_t(v)));
        storeNarrow(i, uint64_t(v));
        return;
    }
    // A negative or very large value: aside while one row in 64 at most holds such a value.
    if (m_width != 8 && (m_asideCount + 1) * 64 <= m_size + 64) {
        // The zero in the narrow slot is a placeholder; get sees the mark and reads the map
        // instead.
        storeNarrow(i, 0);
        m_marks.set(i, true);
        m_aside[i] = v;
        ++m_asideCount;
        return;
    }
    // Reached at width 8 or when asides grow too many: with 100 rows and 2 asides, 3 × 64 = 192
    // exceeds 100 + 64, so every value moves to 8 bytes.
    widen(8);
    storeNarrow(i, uint64_t(v));
}

void PackedInts::widen(int width) {
    if (width <= m_width) return;
    PackedInts wider;
    wider.m_width = width;
    // Values are read through get, so aside values are resolved; at width 8 all are stored
    // directly and no marks remain, while a narrower target keeps aside those that still do not
    // fit.
    for (size_t i = 0; i < m_size; ++i) {
        const int64_t v = get(i);
        if (width == 8 || (v >= 0 && uint64_t(v) <= maxOf(width))) {
            wider.storeNarrow(i, uint64_t(v));
        } else {
            wider.storeNarrow(i, 0);
            wider.m_marks.set(i, true);
            wider.m_aside[i] = v;
            ++wider.m_asideCount;
        }
    }
    *this = std::move(wider);
}

void PackedInts::clear() {
    m_w1.clear();
    m_w2.clear();
    m_w4.clear();
    m_w8.clear();
    m_width = 1;
    m_size = 0;
    m_marks.clear();
    m_aside.clear();
    m_asideCount = 0;
}

void PackedInts::compact(const std::vector<bool>& keep) {
    // Kept values are pushed again under the same rules, so a former aside value may widen the
    // smaller column.
    PackedInts kept;
    kept.m_width = m_width;
    for (size_t i = 0; i < m_size; ++i)
        if (keep[i]) kept.push_back(get(i));
    *this = std::move(kept);
}

void PackedInts::shrinkToFit() {
    m_w1.shrinkToFit();
    m_w2.shrinkToFit();
    m_w4.shrinkToFit();
    m_w8.shrinkToFit();
    m_marks.shrinkToFit();
}

size_t PackedInts::memoryBytes() const {
    return m_w1.memoryBytes() + m_w2.memoryBytes() + m_w4.memoryBytes() + m_w8.memoryBytes() +
           m_marks.memoryBytes() + m_asideCount * 32;
}

// --- RealColumn ------------------------------------------------------------------------------------

namespace {
// Values stay listed up to this many distinct ones, and beyond while they are repeated enough.
constexpr size_t kListedAlways = 65536;

uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
} // namespace

uint32_t RealColumn::idOf(double v) {
    const uint64_t bits = bitsOf(v);
    // Ids go by bit pattern, so 0.0 and −0.0 get two ids; the last value looked up is remembered
    // for rows that repeat it.
    if (m_haveLast && bits == m_lastBits) return m_lastId;
    auto [it, added] = m_lookup.try_emplace(bits, uint32_t(m_distinct.size()));
    if (added) m_distinct.push_back(v);
    m_haveLast = true;
    m_lastBits = bits;
    m_lastId = it->second;
    return it->second;
}

void RealColumn::push_back(double v) {
    if (m_plain) {
        m_values.push_back(v);
        return;
    }
    m_ids.push_back(idOf(v));
    // Example: 70000 distinct values over 200000 rows gives 280000 > 200000, so the column becomes
    // plain; over 300000 rows it stays listed.
    if (m_distinct.size() > kListedAlways && m_distinct.size() * 4 > m_ids.size()) becomePlain();
}

void RealColumn::append(const double* v, size_t n) {
    if (m_plain) {
        m_values.append(v, n);
        return;
    }
    // Numbers for a block of values at a time; a run of one value (the records of a block of a
    // log) costs one comparison a row.
    uint32_t ids[256];
    for (size_t done = 0; done < n;) {
        const size_t k = std::min<size_t>(256, n - done);
        for (size_t i = 0; i < k; ++i) {
            const double value = v[done + i];
            uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            // The last-value test is repeated here so that a run of equal values costs no call.
            ids[i] = m_haveLast && bits == m_lastBits ? m_lastId : idOf(value);
        }
        m_ids.append(ids, k);
        done += k;
        if (m_distinct.size() > kListedAlways && m_distinct.size() * 4 > m_ids.size()) {
            becomePlain();
            // becomePlain has converted every row stored so far, this block included, so only the
            // values after done remain to append.
            m_values.append(v + done, n - done);
            return;
        }
    }
}

void RealColumn::set(size_t i, double v) {
    if (m_plain) {
        m_values.at(i) = v;
        return;
    }
    // The replaced value stays in the distinct list even when no row uses it, and set never
    // switches the column to plain.
    m_ids.set(i, idOf(v));
}

void RealColumn::gather(const uint32_t* rows, size_t n, double* out) const {
    if (m_plain) {
        for (size_t i = 0; i < n; ++i)
            out[i] = m_values[rows[i]];
        return;
    }
    valuesOfIds(n, out, [&](size_t done, size_t k, uint32_t* ids) { m_ids.gather(rows + done, k, ids); });
}

void RealColumn::read(size_t from, size_t n, double* out) const {
    if (m_plain) {
        for (size_t i = 0; i < n; ++i)
            out[i] = m_values[from + i];
        return;
    }
    switch (m_ids.width()) {
    case 1:
    case 2:
    case 4:
        valuesOfIds(n, out, [&](size_t done, size_t k, uint32_t* ids) { m_ids.read(from + done, k, ids); });
        return;
    default:
        for (size_t i = 0; i < n; ++i)
            out[i] = get(from + i);
    }
}

void RealColumn::becomePlain() {
    ChunkedVector<double> values;
    for (size_t i = 0; i < m_ids.size(); ++i)
        values.push_back(m_distinct[size_t(m_ids.get(i))]);
    m_values = std::move(values);
    m_ids.clear();
    m_distinct.clear();
    m_distinct.shrink_to_fit();
    m_lookup.clear();
    // The column stays plain until clear; the last-value cache is dropped with the list it pointed
    // into.
    m_haveLast = false;
    m_plain = true;
}

void RealColumn::clear() {
    m_plain = false;
    m_ids.clear();
    m_distinct.clear();
    m_lookup.clear();
    m_haveLast = false;
    m_values.clear();
}

void RealColumn::compact(const std::vector<bool>& keep) {
    if (m_plain) {
        ChunkedVector<double> kept;
        for (size_t i = 0; i < m_values.size(); ++i)
            if (keep[i]) kept.push_back(m_values[i]);
        m_values = std::move(kept);
        return;
    }
    // Only the ids are compacted; distinct values no kept row uses stay listed.
    m_ids.compact(keep);
}

void RealColumn::shrinkToFit() {
    m_ids.shrinkToFit();
    m_values.shrinkToFit();
}

size_t RealColumn::memoryBytes() const {
    return m_ids.memoryBytes() + m_values.memoryBytes() + m_distinct.capacity() * sizeof(double) +
           m_lookup.size() * 32;
}

} // namespace vdx::detail
