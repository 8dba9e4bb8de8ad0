#pragma once

#include <string>

namespace vdx {

/// Where a filter set's logs are: packet logs by Path and Mask, host logs by HostPath and HostMask.
struct LogSource {
    std::string name;
    std::string path;
    std::string mask;
    std::string hostPath;
    std::string hostMask;
};

} // namespace vdx
