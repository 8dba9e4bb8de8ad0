/*
 * Keeps, for each address and side pair, the byte sums, a record count and a day count. All
 * entries sit in one vector in first-occurrence order, and an open-addressing slot table finds
 * them by hashing address*2+side and keeping the top bits (m_shift). Records come in one at a time
 * through the inline add. They can also come in batches: an AccumulatorPart sums its records in
 * int64 with the same hashing, addsExactly checks that adding those sums as doubles gives the same
 * result as adding record by record, and add(part) merges them. Every change marks the layout
 * stale, and bucket() rebuilds the 256 bucket vectors on demand. m_reach bounds the largest sum
 * magnitude, so that the exactness check is usually cheap.
 */
#include "accumulator.h"

#include <algorithm>

namespace vdx {

namespace {
// 64 slots matches m_shift = 58: the top 6 bits of the 64-bit hash give indexes 0 to 63.
constexpr size_t kFirstSlots = 64;
} // namespace

void Accumulator::reset() {
    m_entries.clear();
    // shrink_to_fit gives back the memory of a large earlier pass rather than only emptying it.
    m_entries.shrink_to_fit();
    m_slots.assign(kFirstSlots, Slot{});
    m_slots.shrink_to_fit();
    m_mask = kFirstSlots - 1;
    m_shift = 64 - 6;
    for (auto& b : m_buckets) {
        b.clear();
        b.shrink_to_fit();
    }
    m_prepared = false;
    m_laidOut = false;
    m_reach = 0;
    // With no entries the bound is trivially known and is 0.
    m_reachKnown = true;
}

void Accumulator::prepare() {
    m_prepared = true;
    // Marking the layout stale makes the next bucket() call lay out again, now with the free first
    // entry that prepared buckets get.
    m_laidOut = false;
}

// Linear probing from the hashed slot to the first empty one. The side is read from the tag's low
// bit. This needs a free slot, which the half-full limit guarantees.
void Accumulator::place(Address address, uint32_t tag) {
    const Side side = (tag & 1) != 0 ? Side::Source : Side::Destination;
    size_t i = slotOf(address, side);
    while (m_slots[i].tag != 0)
        i = (i + 1) & m_mask;
    m_slots[i] = Slot{address, tag};
}

void Accumulator::addNew(Address address, Side side, DateTime day, double received, double sent) {
    // Grows before the insert that would make the table more than half full. For example, with 32
    // entries in 64 slots, a 33rd gives 66 > 64, so the table becomes 128 slots with m_shift 57.
    // Keeping the load at half or below ensures that every probe loop reaches an empty slot.
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        // Twice the slots; the entries keep their places, only the index is laid out again.
        m_slots.assign(m_slots.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        --m_shift;
        // Tags use e + 1 so that tag 0 can stay the empty-slot mark.
        for (size_t e = 0; e < m_entries.size(); ++e)
            place(m_entries[e].address, uint32_t(e + 1) << 1 | tagOf(m_entries[e].side));
    }
    // Aggregate order follows Entry's fields, so sent comes before received here, the reverse of
    // the parameter order.
    m_entries.push_back(Entry{address, sent, received, 1, 1, day, side});
    place(address, uint32_t(m_entries.size()) << 1 | tagOf(side));
}

const Accumulator::Entry* Accumulator::find(Address address, Side side) const {
    const uint32_t tag = tagOf(side);
    for (size_t i = slotOf(address, side);; i = (i + 1) & m_mask) {
        const Slot& s = m_slots[i];
        if (s.tag == 0) return nullptr;
        // The low bit of the tag must match the side, because the same address can hold one source
        // entry and one destination entry.
        if (s.address == address && (s.tag & 1) == tag) return &m_entries[(s.tag >> 1) - 1];
    }
}

namespace {

// 2^53 is the largest magnitude up to which a double holds every integer exactly.
constexpr uint64_t kExactLimit = uint64_t(1) << 53;

// The magnitude of a sum, or more than the exact limit when it is beyond it.
uint64_t magnitude(double v) {
    const double m = v < 0 ? -v : v;
    // Magnitudes past the limit are mapped to limit + 1. This keeps the double-to-uint64
    // conversion in range and makes every later comparison against the limit fail.
    return m <= double(kExactLimit) ? uint64_t(m) : kExactLimit + 1;
}

uint32_t saturatingAdd(uint32_t a, uint32_t b) {
    return a > UINT32_MAX - b ? UINT32_MAX : a + b;
}

// Adds a value to an int64 running sum and raises reach to the largest magnitude the sum has had.
// For example, values 5 and then -8 give sums 5 and -3 and a reach of 5. After an overflow, reach
// stays at UINT64_MAX and the sum is no longer updated.
void track(int64_t& sum, uint64_t& reach, int64_t value) {
    if (reach == UINT64_MAX) return;
    if (__builtin_add_overflow(sum, value, &sum)) {
        reach = UINT64_MAX;
        return;
    }
    // Negating in unsigned arithmetic gives the right magnitude even for INT64_MIN.
    const uint64_t m = sum < 0 ? uint64_t(0) - uint64_t(sum) : uint64_t(sum);
    if (m > reach) reach = m;
}

uint64_t magnitudeOf(int64_t v) {
    return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
}

} // namespace

bool Accumulator::addsExactly(const AccumulatorPart& part) const {
    // A single record value above 2^53 is already inexact as a double, so no merge of that part
    // can match record-by-record addition.
    if (!part.valuesExact()) return false;
    // Mostly every sum is far below the limit: then one bound over all entries answers without
    // looking any of them up.
    if (!m_reachKnown) {
        // The one-by-one add leaves the bound unknown, so it is recomputed here from every entry
        // before it is used.
        m_reach = 0;
        for (const Entry& e : m_entries)
            m_reach = std::max({m_reach, magnitude(e.received), magnitude(e.sent)});
        m_reachKnown = true;
    }
    uint64_t partReach = 0;
    for (const AccumulatorPart::Sum& s : part.sums())
        partReach = std::max({partReach, s.receivedReach, s.sentReach});
    // If the largest entry magnitude plus the largest part reach stays within 2^53, no combined
    // running sum can pass it. For example, 2^40 plus 2^41 passes at once without any lookups.
    if (m_reach <= kExactLimit && partReach <= kExactLimit && m_reach + partReach <= kExactLimit) return true;
    // The slow path checks each sum against its own entry only. A pair that has no entry yet only
    // needs its own reach within the limit.
    for (const AccumulatorPart::Sum& s : part.sums()) {
        if (s.receivedReach > kExactLimit || s.sentReach > kExactLimit) return false;
        if (const Entry* e = find(s.address, s.side)) {
            const uint64_t received = magnitude(e->received), sent = magnitude(e->sent);
            if (received > kExactLimit || sent > kExactLimit || received + s.receivedReach > kExactLimit ||
                sent + s.sentReach > kExactLimit)
                return false;
        }
    }
    return true;
}

void Accumulator::add(const AccumulatorPart& part) {
    // add(part) keeps m_reach up to date as it goes instead of clearing m_reachKnown, so a
    // following addsExactly needs no rescan.
    m_laidOut = false;
    for (const AccumulatorPart::Sum& s : part.sums()) {
        const uint32_t tag = tagOf(s.side);
        Entry* e = nullptr;
        for (size_t i = slotOf(s.address, s.side);; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.tag == 0) break;
            if (slot.address == s.address && (slot.tag & 1) == tag) {
                e = &m_entries[(slot.tag >> 1) - 1];
                break;
            }
        }
        if (!e) {
            // addNew starts a count and day count of 1, and both are then replaced by the part's
            // own values.
            addNew(s.address, s.side, s.firstDay, double(s.received), double(s.sent));
            Entry& fresh = m_entries.back();
            fresh.count = s.count;
            // Day count 1 for the first day, plus each day change inside the part, saturating.
            fresh.dayCount = saturatingAdd(1, s.dayChanges);
            fresh.lastDay = s.lastDay;
            m_reach = std::max({m_reach, magnitude(fresh.received), magnitude(fresh.sent)});
            continue;
        }
        // The conversion to double is exact when addsExactly has approved the part.
        e->sent += double(s.sent);
        e->received += double(s.received);
        e->count = saturatingAdd(e->count, s.count);
        // A day change at the joint between the entry's last day and the part's first day is
        // counted just as addTo would count it.
        e->dayCount = saturatingAdd(e->dayCount, (e->lastDay != s.firstDay ? 1u : 0u));
        e->dayCount = saturatingAdd(e->dayCount, s.dayChanges);
        e->lastDay = s.lastDay;
        m_reach = std::max({m_reach, magnitude(e->received), magnitude(e->sent)});
    }
}

// --- parts --------------------------------------------------------------------------------------

void AccumulatorPart::clear() {
    m_sums.clear();
    // The slot vector is only reallocated when an earlier part grew it; otherwise it is zeroed in
    // place and keeps its allocation.
    if (m_slots.size() != 64)
        m_slots.assign(64, Slot{});
    else
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_shift = 64 - 6;
    m_valuesExact = true;
}

void AccumulatorPart::add(Address address, Side side, DateTime day, int64_t received, int64_t sent) {
    // One value past 2^53 marks the whole part as not exact.
    if (magnitudeOf(received) > kExactLimit || magnitudeOf(sent) > kExactLimit) m_valuesExact = false;
    const uint32_t sideTag = side == Side::Source ? 1u : 0u;
    // Same hash and side bit as Accumulator::slotOf, so a part and the accumulator encode pairs
    // alike.
    const uint64_t h = (static_cast<uint64_t>(address) * 2 + sideTag) * 0x9E3779B97F4A7C15ull;
    const size_t mask = m_slots.size() - 1;
    size_t i = size_t(h >> m_shift);
    for (;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.tag == 0) break;
        if (slot.address == address && (slot.tag & 1) == sideTag) {
            Sum& s = m_sums[(slot.tag >> 1) - 1];
            // The boolean adds 1 until the count reaches UINT32_MAX and 0 from then on.
            s.count += s.count != UINT32_MAX;
            if (s.lastDay != day) {
                s.dayChanges += s.dayChanges != UINT32_MAX;
                s.lastDay = day;
            }
            track(s.received, s.receivedReach, received);
            track(s.sent, s.sentReach, sent);
            return;
        }
    }
    Sum s;
    s.address = address;
    s.side = side;
    s.count = 1;
    s.firstDay = s.lastDay = day;
    track(s.received, s.receivedReach, received);
    track(s.sent, s.sentReach, sent);
    m_sums.push_back(s);
    // i is the empty slot where the probe stopped, so the new sum's tag goes straight there.
    m_slots[i] = Slot{address, uint32_t(m_sums.size()) << 1 | sideTag};
    // Grows after the insert once the table is more than half full. For example, the 33rd sum in
    // 64 slots gives 66 > 64, so the table becomes 128 slots.
    if (m_sums.size() * 2 > m_slots.size()) {
        // Twice the slots, the sums placed again.
        std::vector<Slot> old(m_slots.size() * 2);
        // After the swap m_slots is the wider, empty table and old holds the previous slots to
        // place again.
        old.swap(m_slots);
        --m_shift;
        const size_t wider = m_slots.size() - 1;
        for (const Slot& o : old) {
            if (o.tag == 0) continue;
            const uint64_t oh = (static_cast<uint64_t>(o.address) * 2 + (o.tag & 1)) * 0x9E3779B97F4A7C15ull;
            size_t j = size_t(oh >> m_shift);
            while (m_slots[j].tag != 0)
                j = (j + 1) & wider;
            m_slots[j] = o;
        }
    }
}

const std::vector<Accumulator::Entry>& Accumulator::bucket(int b) const {
    // The layout is rebuilt lazily, only when entries changed or prepare ran since the last one.
    if (!m_laidOut) layOut();
    return m_buckets[size_t(b)];
}

void Accumulator::layOut() const {
    std::array<size_t, kBuckets> used{};
    for (const Entry& e : m_entries)
        ++used[size_t(bucketOf(e.address))];
    for (int b = 0; b < kBuckets; ++b) {
        m_buckets[size_t(b)].clear();
        m_buckets[size_t(b)].reserve(used[size_t(b)]);
    }
    for (const Entry& e : m_entries)
        m_buckets[size_t(bucketOf(e.address))].push_back(e);
    for (int b = 0; b < kBuckets; ++b) {
        // A prepared bucket starts with one free entry and grows by five whenever it is full.
        const size_t n = used[size_t(b)];
        size_t length = n;
        // Examples with kGrowth 5: prepared and n = 0 or 1 gives 1, n = 2 to 6 gives 6, and n = 7
        // gives 11. If the accumulator is not prepared and a bucket is empty, it stays at 0. The
        // extra entries are value-initialised, so their count of 0 marks them free.
        if (m_prepared || n > 0) length = n <= 1 ? 1 : 1 + (n - 1 + kGrowth - 1) / kGrowth * kGrowth;
        m_buckets[size_t(b)].resize(length);
    }
    m_laidOut = true;
}

} // namespace vdx
