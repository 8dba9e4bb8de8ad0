#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vdx {

/// The reverse lookup the network scanner needs: the host name of one IPv4 address. A lookup may
/// block for as long as the name service takes to answer, and runs on a thread of its own, one at
/// a time.
class NameService {
public:
    virtual ~NameService() = default;
    /// The official host name of the address (first octet in the most significant byte), or
    /// nothing when the name service knows none.
    virtual std::optional<std::string> hostName(uint32_t address) = 0;
};

} // namespace vdx
