/*
 * POSIX build of set_broadcast_permission, which sets SO_BROADCAST through setsockopt and turns a
 * failure into errno's text.
 */
#include <sys/socket.h>

#include "link/net/socket_option.h"
#include "link/net/system_error.h"

namespace veltra::net {

Result<void> set_broadcast_permission(qintptr descriptor, bool enabled) {
  const int value = enabled ? 1 : 0;
  if (::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0)
    return fail(last_socket_error_text());
  return {};
}

}  // namespace veltra::net
