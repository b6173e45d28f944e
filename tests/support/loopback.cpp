/*
 * Hands out /24 blocks and single addresses of loopback to tests so that test processes running at
 * once do not collide. Each claim is a LoopbackClaim kept in one process-wide Holdings list under
 * a mutex. claim_span finds an aligned run of free blocks, starting from a per-process seeded
 * place, and serves the block and address functions. hold_block instead polls for one named block
 * that another run may hold. A claim that fails outright, or a pool with no free span, ends in a
 * runtime_error.
 */
#include "tests/support/loopback.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/loopback_claim.h"

namespace veltra::tests {
namespace {

// The pool: 127.128.0.0/9 but its last /24, whose .255 is loopback's broadcast.
constexpr std::uint32_t kPoolFirst = 0x7F800000u;
// The /9 holds 32768 /24 blocks; leaving out the last one gives indices 0 to 32766.
constexpr std::uint32_t kPoolBlocks = 0x8000u - 1;

std::uint32_t network_of_block(std::uint32_t index) { return kPoolFirst + (index << 8); }

// What this process holds, for its whole life: a claim ends with its socket.
struct Holdings {
  std::mutex mutex;
  std::vector<LoopbackClaim> claims;
  bool started = false;
  std::uint32_t start = 0;  // the block this process looks at first
  std::uint32_t addresses_network = 0;
  // 256 is past the last handed-out host 254, so the first fresh_address call claims a block.
  int next_host = 256;  // the next address of fresh_address's block
};

Holdings& holdings() {
  static Holdings h;
  return h;
}

[[noreturn]] void refuse(const std::string& what, const std::string& why) {
  throw std::runtime_error("cannot claim " + what + " for this test: " + why +
                           " (is loopback up? in a new network namespace: ip link set lo up)");
}

// Claims `count` aligned blocks of the pool; the caller holds the mutex.
std::uint32_t claim_span(Holdings& h, std::uint32_t count, bool inheritable) {
  if (count == 0 || count > 256 || (count & (count - 1)) != 0)
    throw std::invalid_argument("a span of loopback blocks is 1, 2, 4, ... or 256 of them");
  if (!h.started) {
    // Processes that start at once look in different places first, so that
    // few of them try the same claims; which place does not matter.
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto seed = now ^ (static_cast<std::uint64_t>(QCoreApplication::applicationPid()) << 32);
    // A multiplicative hash whose upper bits are reduced to a block index within the pool.
    h.start = static_cast<std::uint32_t>(((seed * 0x9E3779B97F4A7C15ull) >> 40) % kPoolBlocks);
    h.started = true;
  }
  // Counts the aligned start positions whose whole span fits in the pool. For count 256 this is
  // (32767 - 256) / 256 + 1 = 127, and the last span ends at block 32511.
  const std::uint32_t candidates = (kPoolBlocks - count) / count + 1;
  for (std::uint32_t tried = 0; tried < candidates; ++tried) {
    // Starts at the aligned position at or below h.start and wraps, so each candidate is tried
    // once.
    const std::uint32_t first = ((h.start / count + tried) % candidates) * count;
    std::vector<LoopbackClaim> span;
    for (std::uint32_t i = 0; i < count; ++i) {
      LoopbackClaim claim(network_of_block(first + i), inheritable);
      if (claim.outcome() == LoopbackClaim::Outcome::Failed) refuse("loopback addresses", claim.error());
      if (claim.outcome() == LoopbackClaim::Outcome::Taken) break;
      span.push_back(std::move(claim));
    }
    if (span.size() < count) continue;  // what was claimed of it goes back
    for (auto& claim : span) h.claims.push_back(std::move(claim));
    return network_of_block(first);
  }
  refuse("loopback addresses", "every block of the pool is held by other tests");
}

std::vector<Block> claim_blocks(int count, bool inheritable) {
  Holdings& h = holdings();
  std::lock_guard lock(h.mutex);
  const std::uint32_t first = claim_span(h, static_cast<std::uint32_t>(count), inheritable);
  std::vector<Block> out;
  // Each block's network is 256 addresses above the previous one.
  for (int i = 0; i < count; ++i) out.emplace_back(first + (static_cast<std::uint32_t>(i) << 8));
  return out;
}

}  // namespace

std::string Block::at(int host) const { return prefix() + std::to_string(host); }

link::Ipv4 Block::ipv4(int host) const {
  const std::uint32_t v = value(host);
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

std::string Block::prefix() const {
  return std::to_string(network_ >> 24) + "." + std::to_string((network_ >> 16) & 0xFF) + "." +
         std::to_string((network_ >> 8) & 0xFF) + ".";
}

std::string Block::range(int first, int last) const { return at(first) + "-" + at(last); }

std::string Block::cidr(int length, int from) const { return at(from) + "/" + std::to_string(length); }

Block fresh_block() { return claim_blocks(1, false).front(); }

std::vector<Block> fresh_blocks(int count) { return claim_blocks(count, false); }

std::vector<Block> pass_on_blocks(int count) { return claim_blocks(count, true); }

std::string fresh_address() {
  Holdings& h = holdings();
  std::lock_guard lock(h.mutex);
  if (h.next_host > 254) {
    h.addresses_network = claim_span(h, 1, false);
    h.next_host = 1;
  }
  // Gives hosts 1 to 254 of the block in turn, never .0 or .255.
  return Block(h.addresses_network).at(h.next_host++);
}

Block hold_block(const std::string& network, std::chrono::milliseconds patience) {
  bool ok = false;
  const std::uint32_t value = QHostAddress(QString::fromStdString(network + ".0")).toIPv4Address(&ok);
  if (!ok || (value >> 24) != 127) throw std::invalid_argument(network + " is not a /24 of loopback");
  Holdings& h = holdings();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    {
      // The mutex covers one attempt only and is released before the sleep, so other threads of
      // this process can claim in the meantime.
      std::lock_guard lock(h.mutex);
      LoopbackClaim claim(value);
      if (claim.outcome() == LoopbackClaim::Outcome::Held) {
        h.claims.push_back(std::move(claim));
        return Block(value);
      }
      if (claim.outcome() == LoopbackClaim::Outcome::Failed) refuse(network + ".0/24", claim.error());
    }
    if (std::chrono::steady_clock::now() >= deadline)
      refuse(network + ".0/24",
             "another run of this test held it for longer than " + std::to_string(patience.count()) + " ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // until the other run lets go
  }
}

}  // namespace veltra::tests
