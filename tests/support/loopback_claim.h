#pragma once
// The claim behind a test's loopback addresses: a TCP socket bound, without
// any address sharing, to port kClaimPort on the first address of a /24. The
// kernel lets one socket at a time hold an address and port in a network
// namespace, and closes it when its process ends however it ends, so a claim
// can neither be held twice nor outlive its holder. Tests use UDP only, so
// nothing they bind can take or block a claim's port. Platform halves in
// loopback_claim_*.cpp.
#include <cstdint>
#include <string>

namespace veltra::tests {

// Below every ephemeral range (Linux from 32768, Windows from 49152), so no
// socket bound to "any port" can hold it by chance.
inline constexpr std::uint16_t kClaimPort = 32767;

class LoopbackClaim {
 public:
  enum class Outcome { Held, Taken, Failed };

  // Tries to hold the claim on `address` (host byte order). inheritable: the
  // claim passes on to programs this process runs (the address lease).
  LoopbackClaim(std::uint32_t address, bool inheritable = false);
  ~LoopbackClaim();
  LoopbackClaim(LoopbackClaim&& other) noexcept;
  LoopbackClaim& operator=(LoopbackClaim&&) = delete;
  LoopbackClaim(const LoopbackClaim&) = delete;
  LoopbackClaim& operator=(const LoopbackClaim&) = delete;

  Outcome outcome() const { return outcome_; }
  // Why a claim failed (loopback down, no sockets left): the system's words.
  const std::string& error() const { return error_; }

 private:
  std::intptr_t handle_;
  Outcome outcome_ = Outcome::Failed;
  std::string error_;
};

}  // namespace veltra::tests
