#include "accumulator.h"

namespace vdx {

namespace {
constexpr size_t kFirstSlots = 64;
} // namespace

void Accumulator::reset() {
    m_entries.clear();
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
}

void Accumulator::prepare() {
    m_prepared = true;
    m_laidOut = false;
}

void Accumulator::place(Address address, uint32_t tag) {
    const Side side = (tag & 1) != 0 ? Side::Source : Side::Destination;
    size_t i = slotOf(address, side);
    while (m_slots[i].tag != 0)
        i = (i + 1) & m_mask;
    m_slots[i] = Slot{address, tag};
}

void Accumulator::addNew(Address address, Side side, DateTime day, double received, double sent) {
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        // Twice the slots; the entries keep their places, only the index is laid out again.
        m_slots.assign(m_slots.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        --m_shift;
        for (size_t e = 0; e < m_entries.size(); ++e)
            place(m_entries[e].address, uint32_t(e + 1) << 1 | tagOf(m_entries[e].side));
    }
    m_entries.push_back(Entry{address, sent, received, 1, 1, day, side});
    place(address, uint32_t(m_entries.size()) << 1 | tagOf(side));
}

const std::vector<Accumulator::Entry>& Accumulator::bucket(int b) const {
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
        if (m_prepared || n > 0) length = n <= 1 ? 1 : 1 + (n - 1 + kGrowth - 1) / kGrowth * kGrowth;
        m_buckets[size_t(b)].resize(length);
    }
    m_laidOut = true;
}

} // namespace vdx
