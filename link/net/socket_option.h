#pragma once
// Socket options Qt does not offer, set on a Qt socket's native descriptor.
#include <QtGlobal>
#include <string>

namespace veltra::net {

// Grants or withdraws permission to send to broadcast addresses (SO_BROADCAST).
// Returns the system's error text, or an empty string on success.
std::string set_broadcast_permission(qintptr descriptor, bool enabled);

}  // namespace veltra::net
