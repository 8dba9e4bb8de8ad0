#pragma once

#include "tables/address.h"
#include "tables/datetime.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vdx {

enum class Side : uint8_t { Destination = 0, Source = 1 };

/// Per-address sums of one pass over the traffic records, kept in 256 buckets chosen by the
/// exclusive-or of the address's four octets. Each (address, side) pair has one entry, in the
/// order in which the pair first occurred.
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
        const int b = bucketOf(address);
        std::vector<Entry>& bucket = m_buckets[size_t(b)];
        // Consecutive records usually repeat the address of the previous one.
        size_t& hint = m_hint[size_t(side)];
        if (hint < bucket.size()) {
            Entry& e = bucket[hint];
            if (e.address == address && e.side == side && e.count != 0) {
                addTo(e, day, received, sent);
                return;
            }
        }
        addSlow(bucket, address, side, day, received, sent);
    }

    const std::vector<Entry>& bucket(int b) const { return m_buckets[size_t(b)]; }
    bool prepared() const { return m_prepared; }

private:
    static void addTo(Entry& e, DateTime day, double received, double sent) {
        e.sent += sent;
        e.received += received;
        e.count += e.count != UINT32_MAX; // counts stop at their largest value
        if (e.lastDay != day) {
            e.dayCount += e.dayCount != UINT32_MAX;
            e.lastDay = day;
        }
    }
    void addSlow(std::vector<Entry>& bucket, Address address, Side side, DateTime day, double received,
                 double sent);

    // Where each (address, side) pair sits in its bucket, so that finding it does not scan the
    // bucket; the buckets keep the order in which the pairs first occurred.
    struct Slot {
        Address address = 0;
        uint32_t index = 0; ///< entry index + 1; 0 marks an empty slot
        Side side = Side::Destination;
    };
    static size_t hashOf(Address address, Side side) {
        uint64_t h = (static_cast<uint64_t>(address) << 1 | uint64_t(side)) * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 29));
    }
    Slot* findSlot(Address address, Side side);
    void growIndex();

    std::array<std::vector<Entry>, kBuckets> m_buckets;
    std::vector<Slot> m_index;
    size_t m_indexUsed = 0;
    size_t m_hint[2] = {SIZE_MAX, SIZE_MAX};
    bool m_prepared = false;
};

} // namespace vdx
