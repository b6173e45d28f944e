#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "sim/unit_sockets.h"

namespace veltra::sim {

static_assert(sizeof(sockaddr_in6) <= sizeof(PeerAddress::bytes));

// epoll: the sockets are registered once, and a wake-up costs the same for
// one unit as for hundreds (poll would look at every socket each time).
// recvmmsg takes a socket's batch in one call and sendmmsg sends one.
struct UnitSockets::Impl {
  int epoll = -1;
  std::vector<int> sockets;
  std::vector<epoll_event> events;
  std::vector<std::size_t> ready;  // what the last wait found

  std::vector<std::array<std::uint8_t, kLongestDatagram>> buffers{kBatch};
  std::array<iovec, kBatch> parts{};
  std::array<mmsghdr, kBatch> headers{};
  std::array<InDatagram, kBatch> received{};

  std::vector<iovec> out_parts;
  std::vector<mmsghdr> out_headers;
};

UnitSockets::UnitSockets(std::span<const qintptr> sockets) : impl_(std::make_unique<Impl>()) {
  impl_->epoll = epoll_create1(EPOLL_CLOEXEC);
  impl_->events.resize(std::max<std::size_t>(1, sockets.size()));
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    impl_->sockets.push_back(static_cast<int>(sockets[i]));
    if (impl_->epoll < 0) continue;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = i;
    epoll_ctl(impl_->epoll, EPOLL_CTL_ADD, static_cast<int>(sockets[i]), &e);
  }
}

UnitSockets::~UnitSockets() {
  if (impl_->epoll >= 0) close(impl_->epoll);
}

std::optional<std::span<const std::size_t>> UnitSockets::wait(int timeout_ms) {
  std::vector<std::size_t>& ready = impl_->ready;
  ready.clear();
  if (impl_->epoll < 0) return std::nullopt;
  const int n = epoll_wait(impl_->epoll, impl_->events.data(), static_cast<int>(impl_->events.size()), timeout_ms);
  if (n < 0 && errno != EINTR) return std::nullopt;
  // An error waiting on a socket is read (and so cleared) like a datagram.
  for (int i = 0; i < n; ++i)
    ready.push_back(static_cast<std::size_t>(impl_->events[static_cast<std::size_t>(i)].data.u64));
  return std::span<const std::size_t>(ready);
}

std::span<const InDatagram> UnitSockets::receive(std::size_t i) {
  Impl& m = *impl_;
  for (std::size_t k = 0; k < kBatch; ++k) {
    m.parts[k] = {m.buffers[k].data(), kLongestDatagram};
    m.headers[k] = {};
    m.headers[k].msg_hdr.msg_name = m.received[k].from.bytes.data();
    m.headers[k].msg_hdr.msg_namelen = static_cast<socklen_t>(m.received[k].from.bytes.size());
    m.headers[k].msg_hdr.msg_iov = &m.parts[k];
    m.headers[k].msg_hdr.msg_iovlen = 1;
  }
  int n = -1;
  do {
    n = recvmmsg(m.sockets.at(i), m.headers.data(), kBatch, MSG_DONTWAIT, nullptr);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return {};
  for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
    m.received[k].bytes = std::span<const std::uint8_t>(m.buffers[k].data(), m.headers[k].msg_len);
    m.received[k].from.length = m.headers[k].msg_hdr.msg_namelen;
  }
  return std::span<const InDatagram>(m.received.data(), static_cast<std::size_t>(n));
}

void UnitSockets::send(std::size_t i, std::span<const OutDatagram> datagrams,
                       const std::function<void(std::size_t, const std::string&)>& not_sent) {
  Impl& m = *impl_;
  m.out_parts.resize(datagrams.size());
  m.out_headers.resize(datagrams.size());
  for (std::size_t k = 0; k < datagrams.size(); ++k) {
    m.out_parts[k] = {const_cast<std::uint8_t*>(datagrams[k].bytes.data()), datagrams[k].bytes.size()};
    m.out_headers[k] = {};
    m.out_headers[k].msg_hdr.msg_name = const_cast<unsigned char*>(datagrams[k].to.bytes.data());
    m.out_headers[k].msg_hdr.msg_namelen = datagrams[k].to.length;
    m.out_headers[k].msg_hdr.msg_iov = &m.out_parts[k];
    m.out_headers[k].msg_hdr.msg_iovlen = 1;
  }
  std::size_t done = 0;
  while (done < datagrams.size()) {
    // After a failure partway sendmmsg reports only how many went; the call
    // for the rest then names the failure, and the one after it goes on.
    const int n =
        sendmmsg(m.sockets.at(i), m.out_headers.data() + done, static_cast<unsigned>(datagrams.size() - done), 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (not_sent) not_sent(done, n == 0 ? std::string("no datagram sent") : std::generic_category().message(errno));
      ++done;
    }
  }
}

}  // namespace veltra::sim
