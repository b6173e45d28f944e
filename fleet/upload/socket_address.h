#pragma once
// Between an Endpoint and the system's sockaddr_in, which POSIX and Winsock
// spell alike. Included by each platform file after its own socket headers
// (netinet/in.h or winsock2.h), which declare what this uses.
#include "fleet/upload/datagram_ports.h"

namespace veltra::fleet {

inline sockaddr_in socket_address(Endpoint e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(e.port);
  a.sin_addr.s_addr = htonl(e.address);
  return a;
}

inline Endpoint endpoint_of(const sockaddr_in& a) { return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)}; }

}  // namespace veltra::fleet
