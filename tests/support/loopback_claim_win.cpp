/*
 * Claims an address on Windows as the POSIX half does, with a Winsock socket bound exclusively to
 * kClaimPort. handle_ stays INVALID_SOCKET until bind succeeds, so each failed path closes its own
 * socket and leaves the destructor nothing to do. outcome_ stays Failed unless it is set below,
 * which also covers Winsock not starting.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "tests/support/loopback_claim.h"
#include "tests/support/winsock_started.h"

namespace veltra::tests {
namespace {

SOCKET as_socket(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

std::string error_text(int code) { return "Winsock error " + std::to_string(code); }

}  // namespace

LoopbackClaim::LoopbackClaim(std::uint32_t address, bool inheritable)
    : handle_(static_cast<std::intptr_t>(INVALID_SOCKET)) {
  if (!test_support::winsock_started()) {
    error_ = "Winsock did not start";
    return;
  }
  const SOCKET s =
      ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, inheritable ? 0 : WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    error_ = error_text(WSAGetLastError());
    return;
  }
  // Without it Windows lets a socket that asks for address sharing bind over a claim.
  BOOL exclusive = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(kClaimPort);
  sa.sin_addr.s_addr = htonl(address);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
    handle_ = static_cast<std::intptr_t>(s);
    outcome_ = Outcome::Held;
    return;
  }
  const int code = WSAGetLastError();
  // Both codes mean another socket holds this address and port; Windows reports WSAEACCES when
  // that socket holds it with exclusive use.
  outcome_ = code == WSAEADDRINUSE || code == WSAEACCES ? Outcome::Taken : Outcome::Failed;
  error_ = error_text(code);
  ::closesocket(s);
}

LoopbackClaim::LoopbackClaim(LoopbackClaim&& other) noexcept
    : handle_(other.handle_), outcome_(other.outcome_), error_(std::move(other.error_)) {
  // The moved-from claim gets INVALID_SOCKET, so only one destructor closes the socket.
  other.handle_ = static_cast<std::intptr_t>(INVALID_SOCKET);
}

LoopbackClaim::~LoopbackClaim() {
  if (as_socket(handle_) != INVALID_SOCKET) ::closesocket(as_socket(handle_));
}

}  // namespace veltra::tests
