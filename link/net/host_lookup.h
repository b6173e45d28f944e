#pragma once
// Host name or dotted text to its first IPv4 address; blocks until the lookup
// ends.
#include <QString>
#include <optional>

#include "link/core/bytes.h"

namespace veltra::net {

std::optional<link::Ipv4> resolve_ipv4(const QString& host_or_address);

}  // namespace veltra::net
