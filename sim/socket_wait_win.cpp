#include <winsock2.h>

#include "sim/socket_wait.h"

namespace veltra::sim {

struct SocketWait::Impl {
  std::vector<WSAPOLLFD> fds;
};

SocketWait::SocketWait(std::span<const qintptr> sockets) : impl_(std::make_unique<Impl>()) {
  for (const qintptr s : sockets) impl_->fds.push_back({static_cast<SOCKET>(s), POLLRDNORM, 0});
}

SocketWait::~SocketWait() = default;

bool SocketWait::wait(int timeout_ms, std::vector<std::size_t>& ready) {
  ready.clear();
  for (WSAPOLLFD& fd : impl_->fds) fd.revents = 0;
  if (WSAPoll(impl_->fds.data(), static_cast<ULONG>(impl_->fds.size()), timeout_ms) == SOCKET_ERROR) return false;
  // An error waiting on a socket is read (and so cleared) like a datagram.
  for (std::size_t i = 0; i < impl_->fds.size(); ++i)
    if (impl_->fds[i].revents != 0) ready.push_back(i);
  return true;
}

}  // namespace veltra::sim
