#include "tools/relay/udp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace veltra::relay {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// The system's text for errno, from strerror_r: tests start relays from
// several threads, and strerror's text may live in one buffer they share.
// The POSIX strerror_r fills the buffer, the GNU one returns its text.
[[maybe_unused]] const char* text_of(int result, const char* buffer) { return result == 0 ? buffer : "unknown error"; }
[[maybe_unused]] const char* text_of(const char* result, const char* /*buffer*/) { return result; }
std::string errno_text() {
  char buffer[256] = {};
  return text_of(strerror_r(errno, buffer, sizeof buffer), buffer);
}

// Longest wait of the serving loop, so stop() is noticed promptly.
constexpr int kTickMs = 10;
// Bounds the clients served at once, so a flood of senders cannot exhaust
// file descriptors; the one heard from longest ago makes room. A client that
// closes its socket after every datagram comes back on a new port each time.
constexpr std::size_t kMaxClients = 64;

struct Endpoint {
  std::uint32_t address = 0;  // network order
  std::uint16_t port = 0;     // network order
  bool operator<(const Endpoint& o) const { return std::tie(address, port) < std::tie(o.address, o.port); }
  sockaddr_in sockaddr() const {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = port;
    return sa;
  }
};

std::optional<Endpoint> endpoint(const std::string& address, std::uint16_t port) {
  in_addr a{};
  if (inet_pton(AF_INET, address.c_str(), &a) != 1) return std::nullopt;
  return Endpoint{a.s_addr, htons(port)};
}

Result<int> bound_socket(const Endpoint& at) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail("socket: " + errno_text());
  const sockaddr_in sa = at.sockaddr();
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    const std::string reason = "bind: " + errno_text();
    ::close(fd);
    return fail(reason);
  }
  return fd;
}

struct Outgoing {
  Clock::time_point due;
  int fd;
  Endpoint to;
  Bytes bytes;
  Direction direction;
};

}  // namespace

struct UdpRelay::State {
  explicit State(RelayConfig c) : config(std::move(c)), decider(config.faults) {}

  RelayConfig config;
  Endpoint unit{};
  Endpoint back_bind{};
  int front = -1;
  std::map<Endpoint, int> backs;  // one socket towards the unit per client
  std::map<int, Endpoint> client_of;
  std::map<int, std::uint64_t> last_use;  // per back socket, in datagrams seen
  std::uint64_t use_clock = 0;

  mutable std::mutex mutex;  // guards decider, stats
  FateDecider decider;
  RelayStats stats;

  std::vector<Outgoing> queue;
  std::optional<Outgoing> held[2];  // per direction
  std::atomic<bool> running{false};
  std::thread thread;

  DirectionStats& stats_of(Direction d) { return d == Direction::ToUnit ? stats.to_unit : stats.from_unit; }

  void send_now(const Outgoing& o) {
    const sockaddr_in sa = o.to.sockaddr();
    const ssize_t n =
        ::sendto(o.fd, o.bytes.data(), o.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n >= 0) {
      std::lock_guard lock(mutex);
      ++stats_of(o.direction).sent;
    }
  }

  // A datagram that is due goes out; one held back goes right after it.
  void release(const Outgoing& o) {
    const auto slot = static_cast<std::size_t>(o.direction);
    send_now(o);
    if (held[slot]) {
      send_now(*held[slot]);
      held[slot].reset();
    }
  }

  void route(Direction direction, int fd, const Endpoint& to, Bytes bytes) {
    Fate fate;
    {
      std::lock_guard lock(mutex);
      DirectionStats& s = stats_of(direction);
      ++s.received;
      fate = decider.decide(direction);
      if (fate.dropped) ++s.dropped;
      if (fate.duplicated) ++s.duplicated;
      if (fate.held) ++s.held;
      if (fate.delay_ms > 0) ++s.delayed;
    }
    if (fate.dropped) return;
    const LinkFaults& f = direction == Direction::ToUnit ? config.faults.to_unit : config.faults.from_unit;
    const auto now = Clock::now();
    Outgoing o{now + std::chrono::milliseconds(fate.delay_ms), fd, to, std::move(bytes), direction};
    if (fate.duplicated) {
      Outgoing copy = o;
      copy.due += std::chrono::milliseconds(std::max(0, f.duplicate_gap_ms));
      queue.push_back(std::move(copy));
    }
    const auto slot = static_cast<std::size_t>(direction);
    if (fate.held && !held[slot]) {
      // Goes after the next datagram of its direction, or alone when the
      // hold ends with nothing behind it.
      o.due += std::chrono::milliseconds(std::max(1, f.hold_max_ms));
      held[slot] = std::move(o);
      return;
    }
    queue.push_back(std::move(o));
  }

  int back_for(const Endpoint& client) {
    ++use_clock;
    if (auto it = backs.find(client); it != backs.end()) {
      last_use[it->second] = use_clock;
      return it->second;
    }
    if (backs.size() >= kMaxClients) {
      const auto oldest = std::min_element(last_use.begin(), last_use.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
      forget(oldest->first);
    }
    const Result<int> bound = bound_socket(back_bind);
    if (!bound) return -1;
    const int fd = *bound;
    backs[client] = fd;
    client_of[fd] = client;
    last_use[fd] = use_clock;
    return fd;
  }

  // Nothing queued may still name the socket once it is closed.
  void forget(int fd) {
    std::erase_if(queue, [fd](const Outgoing& o) { return o.fd == fd; });
    for (auto& h : held)
      if (h && h->fd == fd) h.reset();
    backs.erase(client_of[fd]);
    client_of.erase(fd);
    last_use.erase(fd);
    ::close(fd);
  }

  void read_all(int fd) {
    std::uint8_t buffer[65536];
    for (int i = 0; i < 256; ++i) {  // bounded, so a flood cannot starve the timers
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) return;
      Bytes bytes(buffer, buffer + n);
      const Endpoint sender{from.sin_addr.s_addr, from.sin_port};
      if (fd == front) {
        const int back = back_for(sender);
        if (back >= 0) route(Direction::ToUnit, back, unit, std::move(bytes));
      } else {
        const auto client = client_of.find(fd);
        if (client == client_of.end()) return;  // closed to make room meanwhile
        route(Direction::FromUnit, front, client->second, std::move(bytes));
      }
    }
  }

  void serve() {
    while (running.load()) {
      auto now = Clock::now();
      // Send what is due, in due order.
      std::stable_sort(queue.begin(), queue.end(), [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; });
      std::size_t sent = 0;
      while (sent < queue.size() && queue[sent].due <= now) release(queue[sent++]);
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(sent));
      for (auto& h : held) {
        if (h && h->due <= now) {
          send_now(*h);
          h.reset();
        }
      }

      auto next = now + std::chrono::milliseconds(kTickMs);
      if (!queue.empty()) next = std::min(next, queue.front().due);
      for (auto& h : held)
        if (h) next = std::min(next, h->due);
      const int wait = static_cast<int>(
          std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()));

      std::vector<pollfd> fds{{front, POLLIN, 0}};
      for (const auto& [client, fd] : backs) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), wait) <= 0) continue;
      for (const pollfd& p : fds)
        if (p.revents & POLLIN) read_all(p.fd);
    }
  }

  void close_all() {
    if (front >= 0) ::close(front);
    front = -1;
    for (const auto& [client, fd] : backs) ::close(fd);
    backs.clear();
    client_of.clear();
    last_use.clear();
  }
};

UdpRelay::UdpRelay(RelayConfig config) : state_(std::make_unique<State>(std::move(config))) {}

UdpRelay::~UdpRelay() { stop(); }

Result<void> UdpRelay::start() {
  State& s = *state_;
  if (s.running.load()) return {};
  const auto listen = endpoint(s.config.listen_address, s.config.listen_port);
  const auto unit = endpoint(s.config.unit_address, s.config.unit_port);
  if (!listen || !unit) return fail("not a dotted IPv4 address");
  s.unit = *unit;
  s.back_bind = Endpoint{listen->address, 0};
  const Result<int> front = bound_socket(*listen);
  if (!front) return fail(front.error());
  s.front = *front;
  s.running = true;
  s.thread = std::thread([&s] { s.serve(); });
  return {};
}

void UdpRelay::stop() {
  State& s = *state_;
  if (!s.running.exchange(false)) return;
  s.thread.join();
  s.queue.clear();
  for (auto& h : s.held) h.reset();
  s.close_all();
}

RelayStats UdpRelay::stats() const {
  std::lock_guard lock(state_->mutex);
  return state_->stats;
}

}  // namespace veltra::relay
