#pragma once
// Loopback addresses of a test's own. Every address a test binds, sends to
// or sweeps lies in a /24 that its process holds, out of the pool
// 127.128.0.0 to 127.255.254.255: the process claims each /24 through
// loopback_claim.h, which no other process in the same network namespace can
// hold at the same time, and which ends with the process. So two tests that
// run at once never meet on an address, whether one ctest runs them or two
// side by side, and tests in different namespaces have loopbacks of their
// own anyway. The lower half of 127/8 holds what the registry
// (loopback_registry.txt) lists: addresses written by hand, each for a reason.
#include <QString>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "link/core/bytes.h"

namespace veltra::tests {

// One /24 of loopback, 127.A.B.0 to 127.A.B.255, held by this process.
class Block {
 public:
  explicit Block(std::uint32_t network) : network_(network & 0xFFFFFF00u) {}

  std::string at(int host) const;  // "127.A.B.host", host 0 to 255
  QString text(int host) const { return QString::fromStdString(at(host)); }
  link::Ipv4 ipv4(int host) const;
  std::uint32_t value(int host) const { return network_ | static_cast<std::uint8_t>(host); }
  std::string prefix() const;                        // "127.A.B."
  std::string range(int first, int last) const;      // "127.A.B.first-127.A.B.last"
  std::string cidr(int length, int from = 0) const;  // "127.A.B.from/length"

 private:
  std::uint32_t network_;
};

// A /24 no other test uses while this process lives.
Block fresh_block();
// `count` consecutive /24s (1, 2, 4, ... 256), the first on a multiple of
// `count`, so that together they are one network: blocks[0].cidr(22) names
// all four of fresh_blocks(4).
std::vector<Block> fresh_blocks(int count);
// One address no other test uses: the next of a /24 of this process's own.
std::string fresh_address();
// As fresh_blocks, but the claims pass on to the programs this process runs
// (loopback_lease: a shell test's addresses stay held while it or any
// program it started lives).
std::vector<Block> pass_on_blocks(int count);

// A /24 the registry lists for one test that must bind there (127.0.0.0/24:
// "localhost" can only mean 127.0.0.1), claimed as pool blocks are; when
// another run of that test holds it, this waits for it, at most `patience`.
Block hold_block(const std::string& network, std::chrono::milliseconds patience = std::chrono::seconds(60));

}  // namespace veltra::tests
