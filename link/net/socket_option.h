#pragma once
// Socket options Qt does not offer, set on a Qt socket's native descriptor.
#include <QtGlobal>

#include "base/result.h"

namespace veltra::net {

// Grants or withdraws permission to send to broadcast addresses (SO_BROADCAST);
// refused with the system's error text.
Result<void> set_broadcast_permission(qintptr descriptor, bool enabled);

}  // namespace veltra::net
