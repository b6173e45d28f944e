#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sim/socket_wait.h"

namespace veltra::sim {

// epoll: the sockets are registered once, and a wake-up costs the same for
// one unit as for hundreds (poll would look at every socket each time).
struct SocketWait::Impl {
  int epoll = -1;
  std::vector<epoll_event> events;
};

SocketWait::SocketWait(std::span<const qintptr> sockets) : impl_(std::make_unique<Impl>()) {
  impl_->epoll = epoll_create1(EPOLL_CLOEXEC);
  impl_->events.resize(std::max<std::size_t>(1, sockets.size()));
  for (std::size_t i = 0; i < sockets.size() && impl_->epoll >= 0; ++i) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = i;
    epoll_ctl(impl_->epoll, EPOLL_CTL_ADD, static_cast<int>(sockets[i]), &e);
  }
}

SocketWait::~SocketWait() {
  if (impl_->epoll >= 0) close(impl_->epoll);
}

bool SocketWait::wait(int timeout_ms, std::vector<std::size_t>& ready) {
  ready.clear();
  if (impl_->epoll < 0) return false;
  const int n = epoll_wait(impl_->epoll, impl_->events.data(), static_cast<int>(impl_->events.size()), timeout_ms);
  if (n < 0) return errno == EINTR;
  // An error waiting on a socket is read (and so cleared) like a datagram.
  for (int i = 0; i < n; ++i) ready.push_back(static_cast<std::size_t>(impl_->events[static_cast<std::size_t>(i)].data.u64));
  return true;
}

}  // namespace veltra::sim
