#include "accumulator.h"

namespace vdx {

void Accumulator::reset() {
    for (auto& b : m_buckets) {
        b.clear();
        b.shrink_to_fit();
    }
    m_hint[0] = m_hint[1] = SIZE_MAX;
    m_prepared = false;
}

void Accumulator::prepare() {
    for (auto& b : m_buckets)
        if (b.empty()) b.resize(1);
    m_hint[0] = m_hint[1] = SIZE_MAX;
    m_prepared = true;
}

void Accumulator::addSlow(std::vector<Entry>& bucket, Address address, Side side, DateTime day, double received,
                          double sent) {
    size_t i = 0;
    for (; i < bucket.size() && bucket[i].count != 0; ++i) {
        Entry& e = bucket[i];
        if (e.address == address && e.side == side) {
            addTo(e, day, received, sent);
            m_hint[size_t(side)] = i;
            return;
        }
    }
    // Used entries fill the front of a bucket, so i is the first free entry or the end.
    if (i == bucket.size()) bucket.resize(bucket.size() + kGrowth);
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
