/*
 * Claims an address on POSIX by binding a TCP socket to kClaimPort on it. The bound socket is the
 * claim: keeping it open holds the address, and closing it, here or when the process ends, frees
 * it. A failed claim leaves handle_ at -1, so the destructor closes only a held socket.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "tests/support/loopback_claim.h"

namespace veltra::tests {

LoopbackClaim::LoopbackClaim(std::uint32_t address, bool inheritable)
    : handle_(::socket(AF_INET, SOCK_STREAM | (inheritable ? 0 : SOCK_CLOEXEC), 0)) {
  if (handle_ < 0) {
    error_ = std::generic_category().message(errno);
    return;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(kClaimPort);
  sa.sin_addr.s_addr = htonl(address);
  if (::bind(static_cast<int>(handle_), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
    outcome_ = Outcome::Held;
    return;
  }
  // errno is read into outcome_ and error_ before close, which may overwrite it.
  outcome_ = errno == EADDRINUSE ? Outcome::Taken : Outcome::Failed;
  error_ = std::generic_category().message(errno);
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

LoopbackClaim::LoopbackClaim(LoopbackClaim&& other) noexcept
    : handle_(other.handle_), outcome_(other.outcome_), error_(std::move(other.error_)) {
  other.handle_ = -1;
}

LoopbackClaim::~LoopbackClaim() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace veltra::tests
