#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "fleet/upload/datagram_ports.h"
#include "fleet/upload/socket_address.h"
#include "link/net/system_error.h"

namespace veltra::fleet {
namespace {

bool only_for_now(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS; }

// A socket's queue holds the answers of every unit it serves until the
// engine reads them; more room than the default keeps a burst of answers
// from being dropped while the engine is held up. Best effort: the system
// caps it.
constexpr int kReceiveBufferBytes = 1 << 20;

std::int64_t clock_ns(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The system stamps each datagram on arrival on the wall clock only; the
// engine's clock is the monotonic one. Their distance is taken at every
// receive, and stamps are trusted only while it holds still: a wall clock
// set meanwhile would move arrivals.
constexpr std::int64_t kClockDrift = 20'000;  // ns

}  // namespace

// epoll: the sockets are registered once and one wait covers them all;
// epoll_pwait2 takes its timeout in nanoseconds, so a 1 ms pause ends on time
// without a timer of its own.
struct DatagramPorts::Impl {
  int epoll = -1;
  std::string epoll_error;
  bool fine_wait = true;  // epoll_pwait2 exists (Linux 5.11 and later)
  std::vector<int> sockets;
  std::vector<epoll_event> events{1};
  std::vector<std::size_t> ready;  // what the last wait found

  std::array<std::array<std::uint8_t, kLongestDatagram>, kReceiveBatch> buffers{};
  std::array<sockaddr_in, kReceiveBatch> senders{};
  std::array<iovec, kReceiveBatch> received_parts{};
  std::array<mmsghdr, kReceiveBatch> received{};
  using Control = std::array<char, CMSG_SPACE(sizeof(timespec))>;
  std::array<Control, kReceiveBatch> stamps{};
  std::int64_t wall_minus_steady = clock_ns(CLOCK_REALTIME) - clock_ns(CLOCK_MONOTONIC);

  std::vector<sockaddr_in> targets;
  std::vector<iovec> sent_parts;
  std::vector<mmsghdr> outgoing;
};

DatagramPorts::DatagramPorts() : impl_(std::make_unique<Impl>()) {
  impl_->epoll = epoll_create1(EPOLL_CLOEXEC);
  if (impl_->epoll < 0) impl_->epoll_error = "epoll_create1: " + net::last_system_error_text();
}

DatagramPorts::~DatagramPorts() {
  for (const int s : impl_->sockets) close(s);
  if (impl_->epoll >= 0) close(impl_->epoll);
}

std::size_t DatagramPorts::count() const { return impl_->sockets.size(); }

Result<std::size_t> DatagramPorts::open(std::uint32_t local_address) {
  if (impl_->epoll < 0) return fail(impl_->epoll_error);
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return fail(net::last_socket_error_text());
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
  const int stamp = 1;
  setsockopt(s, SOL_SOCKET, SO_TIMESTAMPNS, &stamp, sizeof stamp);  // best effort: without it, arrivals are unknown
  const sockaddr_in local = socket_address({local_address, 0});
  const std::size_t index = impl_->sockets.size();
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.u64 = index;
  if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      epoll_ctl(impl_->epoll, EPOLL_CTL_ADD, s, &e) != 0) {
    std::string reason = net::last_socket_error_text();
    close(s);
    return fail(std::move(reason));
  }
  impl_->sockets.push_back(s);
  impl_->events.resize(impl_->sockets.size());
  return index;
}

Result<std::span<const std::size_t>> DatagramPorts::wait(std::chrono::nanoseconds timeout) {
  std::vector<std::size_t>& ready = impl_->ready;
  ready.clear();
  if (impl_->epoll < 0) return fail(impl_->epoll_error);
  const auto ns = std::max<std::chrono::nanoseconds::rep>(0, timeout.count());
  const int room = static_cast<int>(impl_->events.size());
  int n = -1;
  if (impl_->fine_wait) {
    const timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    n = epoll_pwait2(impl_->epoll, impl_->events.data(), room, &t, nullptr);
    if (n < 0 && errno == ENOSYS) impl_->fine_wait = false;
  }
  if (!impl_->fine_wait) {
    // Whole milliseconds, rounded up: late rather than early.
    n = epoll_wait(impl_->epoll, impl_->events.data(), room, static_cast<int>((ns + 999'999) / 1'000'000));
  }
  if (n < 0) {
    if (errno == EINTR) return std::span<const std::size_t>(ready);
    return fail("epoll_wait: " + net::last_system_error_text());
  }
  // An error pending on a socket is read (and so cleared) like a datagram.
  for (int i = 0; i < n; ++i)
    ready.push_back(static_cast<std::size_t>(impl_->events[static_cast<std::size_t>(i)].data.u64));
  return std::span<const std::size_t>(ready);
}

SendProgress DatagramPorts::send(std::size_t port, std::span<const Outgoing> datagrams) {
  Impl& m = *impl_;
  m.targets.resize(datagrams.size());
  m.sent_parts.resize(datagrams.size());
  m.outgoing.resize(datagrams.size());
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    m.targets[i] = socket_address(datagrams[i].to);
    m.sent_parts[i] = {const_cast<std::uint8_t*>(datagrams[i].bytes.data()), datagrams[i].bytes.size()};
    m.outgoing[i] = {};
    m.outgoing[i].msg_hdr.msg_name = &m.targets[i];
    m.outgoing[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    m.outgoing[i].msg_hdr.msg_iov = &m.sent_parts[i];
    m.outgoing[i].msg_hdr.msg_iovlen = 1;
  }
  SendProgress progress;
  while (progress.sent < datagrams.size()) {
    // After a failure partway sendmmsg reports only how many went; the call
    // for the rest then names the failure.
    const int n = sendmmsg(m.sockets.at(port), m.outgoing.data() + progress.sent,
                           static_cast<unsigned>(datagrams.size() - progress.sent), 0);
    if (n > 0) {
      progress.sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0 || !only_for_now(errno)) progress.error = n == 0 ? "no datagram sent" : net::last_socket_error_text();
      break;
    }
  }
  return progress;
}

Result<std::size_t> DatagramPorts::receive(std::size_t port, std::span<Incoming> into) {
  Impl& m = *impl_;
  const std::size_t room = std::min(into.size(), kReceiveBatch);
  for (std::size_t i = 0; i < room; ++i) {
    m.received_parts[i] = {m.buffers[i].data(), kLongestDatagram};
    m.received[i] = {};
    m.received[i].msg_hdr.msg_name = &m.senders[i];
    m.received[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    m.received[i].msg_hdr.msg_iov = &m.received_parts[i];
    m.received[i].msg_hdr.msg_iovlen = 1;
    m.received[i].msg_hdr.msg_control = m.stamps[i].data();
    m.received[i].msg_hdr.msg_controllen = m.stamps[i].size();
  }
  int n = -1;
  do {
    n = recvmmsg(m.sockets.at(port), m.received.data(), static_cast<unsigned>(room), MSG_DONTWAIT, nullptr);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::size_t{0};
    return fail(net::last_socket_error_text());
  }
  const std::int64_t steady = clock_ns(CLOCK_MONOTONIC);
  const std::int64_t wall_minus_steady = clock_ns(CLOCK_REALTIME) - steady;
  const std::int64_t moved = wall_minus_steady - m.wall_minus_steady;
  const bool clocks_held = moved < kClockDrift && moved > -kClockDrift;
  m.wall_minus_steady = wall_minus_steady;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    into[i].from = endpoint_of(m.senders[i]);
    into[i].bytes = std::span<const std::uint8_t>(m.buffers[i].data(), m.received[i].msg_len);
    into[i].arrived.reset();
    for (cmsghdr* c = CMSG_FIRSTHDR(&m.received[i].msg_hdr); c && clocks_held;
         c = CMSG_NXTHDR(&m.received[i].msg_hdr, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
      timespec t{};
      std::memcpy(&t, CMSG_DATA(c), sizeof t);
      const std::int64_t at = std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec - wall_minus_steady;
      into[i].arrived = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(std::min(at, steady)));
    }
  }
  return static_cast<std::size_t>(n);
}

}  // namespace veltra::fleet
