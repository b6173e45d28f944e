#pragma once
// One wait over many sockets, so that one thread serves many units: a busy
// process wakes once for all the datagrams that arrived meanwhile, an idle
// one sleeps.
#include <QtGlobal>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace veltra::sim {

class SocketWait {
 public:
  explicit SocketWait(std::span<const qintptr> sockets);
  ~SocketWait();
  SocketWait(const SocketWait&) = delete;
  SocketWait& operator=(const SocketWait&) = delete;

  // Waits at most timeout_ms until one of the sockets has something to read
  // and puts the positions of those that have into ready. An interrupted wait
  // is ready with none; false only when the system refused the wait.
  bool wait(int timeout_ms, std::vector<std::size_t>& ready);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltra::sim
