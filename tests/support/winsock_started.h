#pragma once
// For the Windows halves of the tests' sockets: Winsock must be started once
// per process before the first socket.
#include <winsock2.h>

namespace test_support {

inline bool winsock_started() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

}  // namespace test_support
