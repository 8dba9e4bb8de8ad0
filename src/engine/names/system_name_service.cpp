#include "system_name_service.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace vdx {

std::optional<std::string> SystemNameService::hostName(uint32_t address) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address);
    char name[NI_MAXHOST];
    // NI_NAMEREQD: an address without a name is a failure, not its own dotted text.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&where), sizeof where, name, sizeof name, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return std::nullopt;
    if (name[0] == '\0') return std::nullopt;
    return std::string(name, ::strnlen(name, sizeof name));
}

} // namespace vdx
