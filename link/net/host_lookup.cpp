/*
 * Turns a host name or address text into its first IPv4 address. The text is tried as a literal
 * before the blocking name lookup.
 */
#include "link/net/host_lookup.h"

#include <QHostAddress>
#include <QHostInfo>

namespace veltra::net {

std::optional<link::Ipv4> resolve_ipv4(const QString& host_or_address) {
  const QString text = host_or_address.trimmed();
  if (text.isEmpty()) return std::nullopt;
  QList<QHostAddress> candidates;
  // A literal address is the only candidate, so an IPv6 literal not mapped from IPv4 yields
  // nothing rather than a lookup.
  if (QHostAddress literal(text); !literal.isNull()) {
    candidates.push_back(literal);
  } else {
    candidates = QHostInfo::fromName(text).addresses();
  }
  for (const QHostAddress& a : candidates) {
    bool ok = false;
    const quint32 v = a.toIPv4Address(&ok);
    if (ok) {
      return link::Ipv4{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                        static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    }
  }
  return std::nullopt;
}

}  // namespace veltra::net
