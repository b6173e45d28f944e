#include <cerrno>
#include <cstring>

#include "link/net/system_error.h"

namespace veltra::net {

std::string system_error_text(long code) { return std::strerror(static_cast<int>(code)); }
std::string last_socket_error_text() { return system_error_text(errno); }
std::string last_system_error_text() { return system_error_text(errno); }

}  // namespace veltra::net
