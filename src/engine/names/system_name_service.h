#pragma once

#include "name_service.h"

namespace vdx {

/// Reverse lookups through the system's resolver (the hosts file, DNS, whatever the system is set
/// up to ask).
class SystemNameService : public NameService {
public:
    std::optional<std::string> hostName(uint32_t address) override;
};

} // namespace vdx
