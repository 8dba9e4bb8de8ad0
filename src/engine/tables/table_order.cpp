#include "table_order.h"

#include "text_fold.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <utility>

namespace vdx {

namespace {

template <typename T> int threeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

/// An unsigned image of a key that orders like the key itself.
inline uint64_t orderedBits(int64_t key) {
    return static_cast<uint64_t>(key) ^ (uint64_t(1) << 63);
}
inline uint64_t orderedBits(double key) {
    uint64_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t(1) << 63);
}

/// Sorts words in place by their bits below `top`, most significant byte first. Each level spreads
/// the words over 256 buckets by one byte, moving them in cycles within the array (no second
/// array); small buckets finish by insertion.
void radixSortInPlace(uint64_t* a, size_t n, int top) {
    if (n < 48 || top <= 0) {
        for (size_t i = 1; i < n; ++i) {
            const uint64_t v = a[i];
            size_t j = i;
            for (; j > 0 && a[j - 1] > v; --j)
                a[j] = a[j - 1];
            a[j] = v;
        }
        return;
    }
    const int shift = top >= 8 ? top - 8 : 0;
    const auto digit = [shift](uint64_t v) { return size_t((v >> shift) & 0xFF); };
    size_t counts[256] = {};
    for (size_t i = 0; i < n; ++i)
        ++counts[digit(a[i])];
    if (counts[digit(a[0])] == n) { // one byte everywhere: on to the next
        radixSortInPlace(a, n, shift);
        return;
    }
    size_t next[256], end[256];
    size_t sum = 0;
    for (size_t d = 0; d < 256; ++d) {
        next[d] = sum;
        sum += counts[d];
        end[d] = sum;
    }
    for (size_t d = 0; d < 256; ++d) {
        while (next[d] < end[d]) {
            uint64_t v = a[next[d]];
            size_t to = digit(v);
            while (to != d) { // carry v to its bucket, taking what was there
                std::swap(v, a[next[to]++]);
                to = digit(v);
            }
            a[next[d]++] = v;
        }
    }
    size_t from = 0;
    for (size_t d = 0; d < 256; ++d) {
        if (counts[d] > 1) radixSortInPlace(a + from, counts[d], shift);
        from += counts[d];
    }
}

} // namespace

void TableOrder::RowIds::clear() {
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

void TableOrder::RowIds::resize(size_t n) {
    clear();
    if (n == 0) return;
    m_data = static_cast<RowId*>(std::malloc(n * sizeof(RowId)));
    if (!m_data) throw std::bad_alloc();
    m_size = n;
}

void TableOrder::RowIds::adopt(RowId* data, size_t n) {
    clear();
    if (n == 0) {
        std::free(data);
        return;
    }
    // Shrinking keeps the data in place (large blocks are given back to the system page-wise).
    void* fitted = std::realloc(data, n * sizeof(RowId));
    m_data = static_cast<RowId*>(fitted ? fitted : data);
    m_size = n;
}

TableOrder::TableOrder(const RecordTable& owner, const TableSchema& schema, const TableColumns& columns)
    : m_owner(owner), m_schema(schema), m_columns(columns) {
    if (schema.currentIndex >= 0) {
        m_kind = Kind::Index;
        m_index = schema.currentIndex;
    }
}

void TableOrder::useIndex(int index) {
    m_kind = Kind::Index;
    m_index = index;
    m_valid = false;
}

void TableOrder::sortBy(int f, bool descending) {
    m_kind = Kind::Sort;
    m_sortField = f;
    m_descending = descending;
    m_valid = false;
}

size_t TableOrder::positionOf(RowId row) const {
    if (m_kind == Kind::Natural) return row;
    build();
    if (m_identity) return row;
    return size_t(std::find(m_rows.begin(), m_rows.end(), row) - m_rows.begin());
}

// --- comparing ----------------------------------------------------------------------------------

int TableOrder::compareCellToRow(const Cell& key, RowId row, int f) const {
    const bool rowNull = m_columns.isNullAt(row, f);
    if (key.isNull() || rowNull) return key.isNull() == rowNull ? 0 : (key.isNull() ? -1 : 1);
    const FieldType t = m_columns.type(f);
    if (t == FieldType::Text) {
        std::string_view k = key.kind() == Cell::Kind::Text ? key.textValue() : std::string_view();
        return compareFolded(k, m_columns.textAt(row, f));
    }
    if (storesReal(t)) {
        const double k = key.kind() == Cell::Kind::Real ? key.realValue() : double(key.intValue());
        return threeWay(k, m_columns.realAt(row, f));
    }
    const int64_t k =
        key.kind() == Cell::Kind::Real ? int64_t(std::nearbyint(key.realValue())) : key.intValue();
    return threeWay(k, m_columns.intAt(row, f));
}

int TableOrder::compareRows(RowId a, RowId b, std::span<const int> fields) const {
    for (int f : fields) {
        const int c = compareCellToRow(m_columns.cellAt(a, f), b, f);
        if (c != 0) return c;
    }
    return 0;
}

// --- building the order ---------------------------------------------------------------------------

void TableOrder::build() const {
    if (m_valid || m_kind == Kind::Natural) return;
    m_rows.clear();
    m_identity = false;
    std::vector<int> fields;
    bool descending = false;
    if (m_kind == Kind::Index) {
        fields = m_schema.indexes[size_t(m_index)].fields;
    } else {
        fields = {m_sortField};
        descending = m_descending;
    }
    if (fields.size() == 1) {
        sortOneField(fields[0], descending);
    } else {
        m_rows.resize(m_columns.rows());
        std::iota(m_rows.begin(), m_rows.end(), RowId(0));
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](RowId a, RowId b) {
            const int c = compareRows(a, b, fields);
            return descending ? c > 0 : c < 0;
        });
    }
    m_valid = true;
}

void TableOrder::sortOneField(int f, bool descending) const {
    // Empty values come first (last when descending); ties keep append order. Rows already in
    // order (the traffic table by time, as the logs write it) need no permutation at all; rows in
    // the opposite order are reversed. Otherwise keys that differ in at most 32 bits (sizes,
    // ports, addresses, ranks of texts and of listed date-times) are radix-sorted together with
    // their row ids in one array of words, wider ones compared.
    const size_t n = m_columns.rows();
    const FieldType type = m_columns.type(f);

    // The key of every row, through a function of the row: ranks for texts and listed values.
    std::vector<uint32_t> ranks;
    const auto rankDistinct = [&](size_t count, auto less) {
        std::vector<uint32_t> ids(count);
        std::iota(ids.begin(), ids.end(), 0u);
        std::stable_sort(ids.begin(), ids.end(), less);
        ranks.assign(count, 0);
        uint32_t rank = 0;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i > 0 && less(ids[i - 1], ids[i])) ++rank;
            ranks[ids[i]] = rank;
        }
    };
    const detail::RealColumn* reals = m_columns.realColumn(f);
    const bool nulls = m_columns.hasNulls(f);

    auto sortBy = [&](auto keyOf) {
        // One pass, each key read once: in order already, or in the opposite order?
        bool ordered = true;
        bool reversed = true;
        if (n > 0) {
            auto previous = keyOf(0);
            for (RowId r = 1; r < n && (ordered || reversed); ++r) {
                const auto key = keyOf(r);
                if (key < previous) (descending ? reversed : ordered) = false;
                if (previous < key) (descending ? ordered : reversed) = false;
                previous = key;
            }
        }
        if (ordered) {
            m_identity = true;
            return;
        }
        if (reversed) {
            // Reverse, then put each run of equal keys back into append order.
            m_rows.resize(n);
            for (size_t i = 0; i < n; ++i)
                m_rows.data()[i] = RowId(n - 1 - i);
            for (size_t i = 0; i < n;) {
                size_t j = i + 1;
                while (j < n && !(keyOf(m_rows[i]) < keyOf(m_rows[j])) &&
                       !(keyOf(m_rows[j]) < keyOf(m_rows[i])))
                    ++j;
                std::reverse(m_rows.begin() + std::ptrdiff_t(i), m_rows.begin() + std::ptrdiff_t(j));
                i = j;
            }
            return;
        }
        // Keys as unsigned images, ascending in the wanted direction.
        uint64_t low = UINT64_MAX, high = 0;
        for (RowId r = 0; r < n; ++r) {
            const uint64_t k = descending ? ~orderedBits(keyOf(r)) : orderedBits(keyOf(r));
            low = std::min(low, k);
            high = std::max(high, k);
        }
        if (high - low <= 0xFFFFFFFFu) {
            // Key above row id in one word: sorting the words sorts by key, ties by row.
            auto* words = static_cast<uint64_t*>(std::malloc(n * sizeof(uint64_t)));
            if (!words) throw std::bad_alloc();
            for (RowId r = 0; r < n; ++r) {
                const uint64_t k = descending ? ~orderedBits(keyOf(r)) : orderedBits(keyOf(r));
                words[r] = (k - low) << 32 | r;
            }
            int bits = 32;
            for (uint64_t s = high - low; s != 0; s >>= 1)
                ++bits;
            radixSortInPlace(words, n, bits);
            // The row ids take the front half of the same memory, which then shrinks: row id i
            // lands below word i, which has been read by then.
            auto* bytes = reinterpret_cast<unsigned char*>(words);
            for (size_t i = 0; i < n; ++i) {
                uint64_t w;
                std::memcpy(&w, bytes + 8 * i, sizeof w);
                const auto row = RowId(w);
                std::memcpy(bytes + 4 * i, &row, sizeof row);
            }
            m_rows.adopt(reinterpret_cast<RowId*>(bytes), n);
            return;
        }
        std::vector<uint64_t> keys(n);
        for (RowId r = 0; r < n; ++r)
            keys[r] = descending ? ~orderedBits(keyOf(r)) : orderedBits(keyOf(r));
        m_rows.resize(n);
        std::iota(m_rows.begin(), m_rows.end(), RowId(0));
        std::sort(m_rows.begin(), m_rows.end(), [&](RowId a, RowId b) {
            if (keys[a] != keys[b]) return keys[a] < keys[b];
            return a < b;
        });
    };

    if (type == FieldType::Text) {
        // Texts sort by the rank of their interned value among all values, without letter case;
        // the empty value (number 0) comes first.
        const detail::StringPool& pool = *m_columns.texts(f);
        const detail::PackedInts& ids = *m_columns.textIds(f);
        rankDistinct(pool.size(), [&](uint32_t x, uint32_t y) {
            if (x == 0 || y == 0) return x == 0 && y != 0;
            return compareFolded(pool.text(x), pool.text(y)) < 0;
        });
        sortBy([&](RowId r) { return int64_t(ranks[size_t(ids.get(r))]); });
    } else if (reals && reals->listed()) {
        // Few distinct date-times: their ranks are the keys; an empty value ranks first.
        rankDistinct(reals->distinctCount(), [&](uint32_t x, uint32_t y) {
            return orderedBits(reals->distinctValue(x)) < orderedBits(reals->distinctValue(y));
        });
        if (nulls)
            sortBy([&](RowId r) {
                return m_columns.isNullAt(r, f) ? int64_t(-1) : int64_t(ranks[reals->idAt(r)]);
            });
        else
            sortBy([&](RowId r) { return int64_t(ranks[reals->idAt(r)]); });
    } else if (reals) {
        sortBy([&](RowId r) {
            return m_columns.isNullAt(r, f) ? -std::numeric_limits<double>::infinity() : reals->get(r);
        });
    } else {
        // An empty value takes the lowest key; a stored INT64_MIN sorts with the empty values.
        if (nulls)
            sortBy([&](RowId r) { return m_columns.isNullAt(r, f) ? INT64_MIN : m_columns.intAt(r, f); });
        else
            sortBy([&](RowId r) { return m_columns.intAt(r, f); });
    }
}

// --- key range ------------------------------------------------------------------------------------

void TableOrder::setKeyRange(std::span<const Cell> low, std::span<const Cell> high) {
    m_rangeTexts.assign(low.size() + high.size(), std::string());
    auto keep = [&](std::span<const Cell> in, std::vector<Cell>& out, size_t textBase) {
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            Cell c = in[i];
            if (c.kind() == Cell::Kind::Text) {
                m_rangeTexts[textBase + i].assign(c.textValue());
                c = Cell::text(m_rangeTexts[textBase + i]);
            }
            out.push_back(c);
        }
    };
    keep(low, m_rangeLow, 0);
    keep(high, m_rangeHigh, low.size());
    m_rangeOn = true;
}

void TableOrder::clearKeyRange() {
    m_rangeOn = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
}

void TableOrder::bounds(size_t& lo, size_t& hi) const {
    lo = 0;
    hi = m_columns.rows();
    if (!m_rangeOn || m_kind != Kind::Index) return;
    const auto& fields = m_schema.indexes[size_t(m_index)].fields;
    auto compareKeys = [&](const std::vector<Cell>& keys, RowId row) {
        for (size_t i = 0; i < keys.size() && i < fields.size(); ++i) {
            const int c = compareCellToRow(keys[i], row, fields[i]);
            if (c != 0) return c;
        }
        return 0;
    };
    const auto firstWhere = [&](auto pred) {
        size_t first = 0, count = m_columns.rows();
        while (count > 0) {
            const size_t half = count / 2;
            if (pred(rowAt(first + half))) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first;
    };
    lo = firstWhere([&](RowId r) { return compareKeys(m_rangeLow, r) > 0; });
    hi = firstWhere([&](RowId r) { return compareKeys(m_rangeHigh, r) >= 0; });
    if (hi < lo) hi = lo;
}

bool TableOrder::seek(std::span<const Cell> keys, size_t& position) const {
    if (m_kind != Kind::Index || keys.empty()) return false;
    const auto& fields = m_schema.indexes[size_t(m_index)].fields;
    size_t lo = 0, hi = 0;
    bounds(lo, hi);
    if (lo == hi) return false;
    std::vector<Cell> converted;
    std::vector<std::string> scratch(keys.size());
    for (size_t i = 0; i < keys.size() && i < fields.size(); ++i)
        converted.push_back(convertForField(m_schema.fields[size_t(fields[i])], keys[i], scratch[i]));
    auto compareKeys = [&](RowId row) {
        for (size_t i = 0; i < converted.size(); ++i) {
            const int c = compareCellToRow(converted[i], row, fields[i]);
            if (c != 0) return c;
        }
        return 0;
    };
    size_t first = lo, count = hi - lo;
    while (count > 0) {
        const size_t half = count / 2;
        if (compareKeys(rowAt(first + half)) > 0) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    for (size_t pos = first; pos < hi && compareKeys(rowAt(pos)) == 0; ++pos)
        if (accepts(rowAt(pos))) {
            position = pos;
            return true;
        }
    return false;
}

} // namespace vdx
