/*
 * Scans a range mask for host names: scan parses the mask, sizes the step bar by its count, and
 * for each expanded text parses an address, looks it up and hands any non-empty name to the
 * cache's addScannedAddress. lookUp runs the name service on its own thread and polls it every 5
 * ms, pumping events so a stop can be raised meanwhile. The stop flag is lowered at the start and
 * raised at the end on every outcome, bad mask included.
 */
#include "network_scanner.h"

#include "host_name_cache.h"
#include "name_service.h"
#include "range_mask.h"
#include "tables/address.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <future>

namespace vdx {

NetworkScanner::NetworkScanner(NameService& service, HostNameCache& cache)
    : m_service(service), m_cache(cache) {}

std::string scanStatusText(std::string_view address) {
    return "Сканирование: " + std::string(address);
}

std::optional<std::string> NetworkScanner::lookUp(uint32_t address, Feedback& feedback) {
    NameService& service = m_service;
    // service is captured by reference; the loop below only ends once the future is ready, so the
    // reference outlives the thread's use of it.
    auto pending = std::async(std::launch::async, [&service, address] { return service.hostName(address); });
    while (pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        feedback.pumpNow();
    return pending.get();
}

ScanResult NetworkScanner::scan(std::string_view mask, Feedback& feedback, const AddressSeen& seen) {
    ScanResult result;
    feedback.setStopFlag(false);
    feedback.setProgressRange(Feedback::Bar::Step, 1);
    const std::optional<RangeMask> parsed = RangeMask::parse(mask);
    if (!parsed) {
        result.end = ScanResult::End::BadMask;
        result.error = badRangeMaskText(mask);
    } else {
        result.count = parsed->count();
        // The bar takes an int, so a mask of more than INT_MAX addresses pins the range at
        // INT_MAX.
        feedback.setProgressRange(Feedback::Bar::Step, int(std::min<int64_t>(result.count, INT_MAX)));
        const bool finished = parsed->forEach([&](const std::string& text) {
            feedback.pumpNow();
            if (feedback.stopRequested()) return false;
            ++result.looked;
            feedback.setProgress(Feedback::Bar::Step, int(std::min<int64_t>(result.looked, INT_MAX)));
            feedback.showStatus(scanStatusText(text));
            ScannedAddress step;
            step.text = text;
            Address address = 0;
            // A text that is no address (a "*" in it, an octet above 255) has no name to find.
            if (parseAddress(text, address) == ConvError::None && address != 0)
                step.name = lookUp(uint32_t(address), feedback);
            // A stop taken while the lookup ran: the lookup has finished, its name is not used.
            if (feedback.stopRequested()) return false;
            // An unparsable text or address 0 was never looked up and has no name, so only a real,
            // non-empty answer reaches the cache.
            if (step.name && !step.name->empty()) {
                step.added = m_cache.addScannedAddress(address, *step.name);
                result.added += step.added ? 1 : 0;
            }
            if (seen) seen(step);
            return true;
        });
        // forEach returns false only when the visitor did, which here happens only on a stop.
        result.end = finished ? ScanResult::End::Finished : ScanResult::End::Stopped;
    }
    feedback.setProgress(Feedback::Bar::Step, 0);
    feedback.showStatus("");
    // Raising the flag again marks that no operation is busy, the flag's idle state.
    feedback.setStopFlag(true);
    return result;
}

} // namespace vdx
