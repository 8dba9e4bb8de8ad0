#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace vdx {

/// What a long operation tells its caller and asks of it: status text, the two progress bars,
/// the pending-event pump, a pause and the stop flag. The window implements it with Qt; the
/// command-line tool and the tests with plain code.
class Feedback {
public:
    enum class Bar : uint8_t { Step /* PB: within one step */, Period /* PB1: over the period */ };

    virtual ~Feedback() = default;

    /// Status text, UTF-8.
    virtual void showStatus(std::string_view text) { (void)text; }
    virtual void setProgressRange(Bar bar, int maximum) { (void)bar, (void)maximum; }
    virtual void setProgress(Bar bar, int position) { (void)bar, (void)position; }
    /// Shows the process's resident memory size where the caller has such a read-out.
    virtual void refreshMemoryReadout() {}
    /// Sleeps for the given number of milliseconds (0 does nothing).
    virtual void pause(int milliseconds);

    /// Lets pending user-interface events be handled. Called several times per line read, so a
    /// call with nothing to do costs a counter increment; real handling happens at most every
    /// ~20 ms.
    void pump() {
        if (++m_pumpCalls < m_stride) return;
        m_pumpCalls = 0;
        pumpSlow();
    }
    /// The same as n calls of pump(), at the cost of one.
    void pumpMany(uint64_t n) {
        const uint64_t total = m_pumpCalls + n;
        if (total < m_stride) {
            m_pumpCalls = uint32_t(total);
            return;
        }
        m_pumpCalls = uint32_t(total % m_stride);
        // Within one interval only the first real handling does anything.
        uint64_t handlings = total / m_stride;
        if (m_interval.count() > 0) handlings = 1;
        while (handlings-- > 0)
            pumpSlow();
    }
    /// Lets pending events be handled now unless that happened less than the pump interval ago:
    /// for a wait that calls seldom, such as a name lookup running on another thread.
    void pumpNow() {
        m_pumpCalls = 0;
        pumpSlow();
    }
    /// Called while an operation waits for work done on other threads. Lets events be handled
    /// (as pumpNow), but is no pump of the operation's own: an implementation that counts the
    /// operation's pumps can leave these out.
    virtual void waiting() { pumpNow(); }

    /// The stop flag: true while no operation is busy and once a stop has been asked for.
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    void setStopFlag(bool on) { m_stop.store(on, std::memory_order_relaxed); }

    /// How often the pump really looks at the clock, and how long it waits between two
    /// real event handlings. Tests set both to their smallest values.
    void setPumpThrottle(uint32_t stride, std::chrono::milliseconds interval) {
        m_stride = stride ? stride : 1;
        m_interval = interval;
    }

protected:
    /// Handles the events that are waiting; the window's implementation may raise the stop flag.
    virtual void handlePendingEvents() {}

private:
    void pumpSlow();

    uint32_t m_pumpCalls = 0;
    uint32_t m_stride = 256;
    std::chrono::milliseconds m_interval{20};
    std::chrono::steady_clock::time_point m_lastPump{};
    std::atomic<bool> m_stop{true};
};

} // namespace vdx
