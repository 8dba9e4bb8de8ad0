#pragma once

#include "platform/feedback.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vdx {

class HostNameCache;
class NameService;

/// What one address of a scan came to.
struct ScannedAddress {
    std::string text;                ///< the address as expanded from the mask
    std::optional<std::string> name; ///< the name found, if any
    bool added = false;              ///< the name became a new row of the host-name cache
};

struct ScanResult {
    enum class End : uint8_t {
        Finished, ///< every address of the mask was looked up
        Stopped,  ///< the stop flag was raised
        BadMask,  ///< a range bound is not an integer: nothing was looked up
    };
    End end = End::Finished;
    int64_t count = 0;  ///< addresses in the mask
    int64_t looked = 0; ///< addresses passed
    int added = 0;      ///< rows added to the host-name cache
    std::string error;  ///< BadMask: the message to show
};

/// Fills the host-name cache for a range of local addresses: expands a range mask (RangeMask),
/// asks the name service for the name of each address in turn, and adds a cache row (not learned
/// from HTTP) for every address that has a name and no row yet. Existing rows are never changed.
///
/// Each lookup runs on a thread of its own while the caller's thread waits for it and keeps
/// handling its events through the feedback's pump, so a window stays responsive however long
/// the name service takes. The feedback's stop flag is the scanning flag: it is lowered while the
/// scan runs, checked before every address, and a stop raised during a lookup lets that lookup
/// finish but adds nothing from it. The step bar counts the addresses; the status shows
/// "Сканирование: " and the address being looked up, and is emptied at the end.
class NetworkScanner {
public:
    NetworkScanner(NameService& service, HostNameCache& cache);

    using AddressSeen = std::function<void(const ScannedAddress&)>;
    /// Scans the mask; seen, when given, hears of every address that was looked up.
    ScanResult scan(std::string_view mask, Feedback& feedback, const AddressSeen& seen = {});

private:
    std::optional<std::string> lookUp(uint32_t address, Feedback& feedback);

    NameService& m_service;
    HostNameCache& m_cache;
};

/// The status text while an address is looked up.
std::string scanStatusText(std::string_view address);

} // namespace vdx
