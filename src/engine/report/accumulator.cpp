#include "accumulator.h"

namespace vdx {

void Accumulator::reset() {
    for (auto& b : m_buckets) {
        b.clear();
        b.shrink_to_fit();
    }
    m_index.clear();
    m_index.shrink_to_fit();
    m_indexUsed = 0;
    m_hint[0] = m_hint[1] = SIZE_MAX;
    m_prepared = false;
}

Accumulator::Slot* Accumulator::findSlot(Address address, Side side) {
    const size_t mask = m_index.size() - 1;
    for (size_t i = hashOf(address, side) & mask;; i = (i + 1) & mask) {
        Slot& s = m_index[i];
        if (s.index == 0 || (s.address == address && s.side == side)) return &s;
    }
}

void Accumulator::growIndex() {
    std::vector<Slot> old = std::move(m_index);
    m_index.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    for (const Slot& s : old)
        if (s.index != 0) *findSlot(s.address, s.side) = s;
}

void Accumulator::prepare() {
    for (auto& b : m_buckets)
        if (b.empty()) b.resize(1);
    m_hint[0] = m_hint[1] = SIZE_MAX;
    m_prepared = true;
}

void Accumulator::addSlow(std::vector<Entry>& bucket, Address address, Side side, DateTime day,
                          double received, double sent) {
    if (m_indexUsed * 2 >= m_index.size()) growIndex();
    Slot* slot = findSlot(address, side);
    if (slot->index != 0) {
        addTo(bucket[slot->index - 1], day, received, sent);
        m_hint[size_t(side)] = slot->index - 1;
        return;
    }
    // Used entries fill the front of a bucket: take the first free one, or grow the bucket.
    size_t i = 0;
    while (i < bucket.size() && bucket[i].count != 0)
        ++i;
    if (i == bucket.size()) bucket.resize(bucket.size() + kGrowth);
    *slot = Slot{address, uint32_t(i + 1), side};
    ++m_indexUsed;
    Entry& e = bucket[i];
    e.address = address;
    e.sent = sent;
    e.received = received;
    e.count = 1;
    e.dayCount = 1;
    e.lastDay = day;
    e.side = side;
    m_hint[size_t(side)] = i;
}

} // namespace vdx
