#pragma once

#include "tables/address.h"
#include "tables/datetime.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vdx {

enum class Side : uint8_t { Destination = 0, Source = 1 };

class AccumulatorPart;

/// Per-address sums of one pass over the traffic records, kept in 256 buckets chosen by the
/// exclusive-or of the address's four octets. Each (address, side) pair has one entry, in the
/// order in which the pair first occurred.
///
/// The entries live in one array in the order their pairs first occurred, found through an
/// open-addressing index; a bucket is that order narrowed to the bucket's addresses, laid out on
/// demand. A bucket keeps the length it would have grown to by adding five free entries at a time.
class Accumulator {
public:
    struct Entry {
        Address address = 0;
        double sent = 0;
        double received = 0;
        uint32_t count = 0;    ///< 0 marks a free entry
        uint32_t dayCount = 0; ///< 1 plus the number of times a record's day differed from lastDay
        DateTime lastDay = 0;
        Side side = Side::Destination;
    };
    static constexpr int kBuckets = 256;
    static constexpr int kGrowth = 5;

    Accumulator() { reset(); }

    static int bucketOf(Address a) {
        const auto v = static_cast<uint32_t>(a);
        return int((v ^ (v >> 8) ^ (v >> 16) ^ (v >> 24)) & 0xFF);
    }

    /// Empties every bucket.
    void reset();
    /// Gives every bucket one free entry; called right before a pass.
    void prepare();
    /// Adds one record's bytes under one address and side.
    void add(Address address, Side side, DateTime day, double received, double sent) {
        m_laidOut = false;
        m_reachKnown = false;
        const uint32_t tag = tagOf(side);
        for (size_t i = slotOf(address, side);; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (s.tag == 0) break;
            if (s.address == address && (s.tag & 1) == tag) {
                addTo(m_entries[(s.tag >> 1) - 1], day, received, sent);
                return;
            }
        }
        addNew(address, side, day, received, sent);
    }

    /// True when adding the part's sums gives exactly what adding its records one by one would:
    /// every value and every sum on the way stays within 2^53, where doubles count exactly.
    bool addsExactly(const AccumulatorPart& part) const;
    /// Adds the part's sums, as if its records were added one by one (see addsExactly).
    void add(const AccumulatorPart& part);

    /// The entries of a bucket: its used entries in the order their pairs first occurred, then
    /// free (all-zero) entries up to its length (1, 6, 11, ... once prepared; 0 after a reset).
    const std::vector<Entry>& bucket(int b) const;
    /// The number of used entries.
    size_t size() const { return m_entries.size(); }
    bool prepared() const { return m_prepared; }

private:
    struct Slot {
        Address address = 0;
        uint32_t tag = 0; ///< (entry index + 1) << 1 | side; 0 marks an empty slot
    };
    static uint32_t tagOf(Side side) { return side == Side::Source ? 1u : 0u; }
    size_t slotOf(Address address, Side side) const {
        const uint64_t h = (static_cast<uint64_t>(address) * 2 + tagOf(side)) * 0x9E3779B97F4A7C15ull;
        return size_t(h >> m_shift);
    }
    static void addTo(Entry& e, DateTime day, double received, double sent) {
        e.sent += sent;
        e.received += received;
        e.count += e.count != UINT32_MAX; // counts stop at their largest value
        if (e.lastDay != day) {
            e.dayCount += e.dayCount != UINT32_MAX;
            e.lastDay = day;
        }
    }
    void addNew(Address address, Side side, DateTime day, double received, double sent);
    const Entry* find(Address address, Side side) const;
    void place(Address address, uint32_t tag);
    void layOut() const;

    std::vector<Entry> m_entries; // first-occurrence order
    std::vector<Slot> m_slots;    // a power of two, at most half full
    size_t m_mask = 0;
    unsigned m_shift = 64;
    bool m_prepared = false;
    mutable bool m_laidOut = false;
    mutable std::array<std::vector<Entry>, kBuckets> m_buckets;
    // At least the largest magnitude of any entry's sums, while known: kept up by the adding of
    // parts, found again after records were added one by one.
    mutable uint64_t m_reach = 0;
    mutable bool m_reachKnown = true;
};

/// The sums of a run of records by address and side, kept in whole numbers, to be added to the
/// accumulator at once: a reader thread sums its piece of a log, the storing adds the sums.
class AccumulatorPart {
public:
    struct Sum {
        Address address = 0;
        Side side = Side::Destination;
        uint32_t count = 0;
        uint32_t dayChanges = 0; ///< times a record's day differed from the one before it
        DateTime firstDay = 0;
        DateTime lastDay = 0;
        int64_t received = 0;
        int64_t sent = 0;
        /// The largest magnitude the running sums reached (UINT64_MAX past 64 bits).
        uint64_t receivedReach = 0;
        uint64_t sentReach = 0;
    };

    AccumulatorPart() { clear(); }
    void clear();
    void add(Address address, Side side, DateTime day, int64_t received, int64_t sent);
    /// In the order the pairs first occurred.
    const std::vector<Sum>& sums() const { return m_sums; }
    /// Every value added was within 2^53 (a double holds it exactly).
    bool valuesExact() const { return m_valuesExact; }

private:
    struct Slot {
        Address address = 0;
        uint32_t tag = 0; ///< (sum index + 1) << 1 | side; 0 marks an empty slot
    };
    std::vector<Sum> m_sums;
    std::vector<Slot> m_slots;
    unsigned m_shift = 64;
    bool m_valuesExact = true;
};

} // namespace vdx
