#include <winsock2.h>

#include "link/net/socket_option.h"
#include "link/net/system_error.h"

namespace veltra::net {

// Winsock takes a SOCKET handle and the value as bytes.
Result<void> set_broadcast_permission(qintptr descriptor, bool enabled) {
  const BOOL value = enabled ? TRUE : FALSE;
  if (::setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&value),
                   sizeof value) == SOCKET_ERROR)
    return fail(last_socket_error_text());
  return {};
}

}  // namespace veltra::net
