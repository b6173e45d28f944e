#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>
#include <windows.h>

#include <algorithm>
#include <array>

#include "fleet/upload/datagram_ports.h"
#include "fleet/upload/socket_address.h"
#include "link/net/system_error.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace veltra::fleet {
namespace {

constexpr int kReceiveBufferBytes = 1 << 20;  // as on POSIX: room for a burst of answers

}  // namespace

// WSAPoll alone waits in whole milliseconds, on the system timer's ticks. So
// every socket signals one event when a datagram arrives (WSAEventSelect,
// which also makes it non-blocking), and the wait is for that event or a
// high-resolution waitable timer at the deadline, whichever comes first;
// WSAPoll without a timeout then says which sockets have something. Winsock
// sets the event again after a read that leaves data behind, so the event
// alone says whether anything is unread, and a wait with a timeout looks
// with WSAPoll only after it (each call is a round trip to wineserver
// under wine, some 40 us).
struct DatagramPorts::Impl {
  bool started = false;
  std::string start_error;
  HANDLE readable = nullptr;  // auto-reset: set again by Winsock while data remains after a read
  HANDLE timer = nullptr;
  std::vector<SOCKET> sockets;
  std::vector<WSAPOLLFD> polled;
  std::vector<std::size_t> ready;  // what the last wait found
  std::array<std::array<std::uint8_t, kLongestDatagram>, kReceiveBatch> buffers{};
};

DatagramPorts::DatagramPorts() : impl_(std::make_unique<Impl>()) {
  WSADATA data{};
  impl_->started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  if (!impl_->started) impl_->start_error = "WSAStartup failed";
  impl_->readable = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!impl_->readable) impl_->start_error = "CreateEventW: " + net::last_system_error_text();
  // Windows 10 1803 and later; older ones get an ordinary timer, as fine as
  // the engine's FineTimerScope makes the system timer.
  impl_->timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (!impl_->timer) impl_->timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

DatagramPorts::~DatagramPorts() {
  for (const SOCKET s : impl_->sockets) closesocket(s);
  if (impl_->timer) CloseHandle(impl_->timer);
  if (impl_->readable) CloseHandle(impl_->readable);
  if (impl_->started) WSACleanup();
}

std::size_t DatagramPorts::count() const { return impl_->sockets.size(); }

Result<std::size_t> DatagramPorts::open(std::uint32_t local_address) {
  if (!impl_->started || !impl_->readable) return fail(impl_->start_error);
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return fail(net::last_socket_error_text());
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&kReceiveBufferBytes), sizeof kReceiveBufferBytes);
  // Without this a port-unreachable message for one datagram ends the next
  // read with WSAECONNRESET, although UDP promised nothing.
  BOOL report_resets = FALSE;
  DWORD returned = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, &report_resets, sizeof report_resets, nullptr, 0, &returned, nullptr, nullptr);
  const sockaddr_in local = socket_address({local_address, 0});
  if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR ||
      WSAEventSelect(s, impl_->readable, FD_READ) == SOCKET_ERROR) {
    std::string reason = net::last_socket_error_text();
    closesocket(s);
    return fail(std::move(reason));
  }
  impl_->sockets.push_back(s);
  impl_->polled.push_back({s, POLLRDNORM, 0});
  return impl_->sockets.size() - 1;
}

Result<std::span<const std::size_t>> DatagramPorts::wait(std::chrono::nanoseconds timeout) {
  Impl& m = *impl_;
  std::vector<std::size_t>& ready = m.ready;
  ready.clear();
  if (m.polled.empty()) {
    if (timeout.count() > 0) Sleep(static_cast<DWORD>((timeout.count() + 999'999) / 1'000'000));
    return std::span<const std::size_t>(ready);
  }
  const auto look = [&]() -> Result<std::span<const std::size_t>> {
    for (WSAPOLLFD& fd : m.polled) fd.revents = 0;
    const int n = WSAPoll(m.polled.data(), static_cast<ULONG>(m.polled.size()), 0);
    if (n == SOCKET_ERROR) return fail("WSAPoll: " + net::last_socket_error_text());
    // An error waiting on a socket is read (and so cleared) like a datagram.
    for (std::size_t i = 0; i < m.polled.size(); ++i)
      if (m.polled[i].revents != 0) ready.push_back(i);
    return std::span<const std::size_t>(ready);
  };
  auto looked = look();
  if (!looked || !ready.empty() || timeout.count() <= 0) return looked;

  LARGE_INTEGER due{};
  due.QuadPart = -std::max<LONGLONG>(1, (timeout.count() + 99) / 100);  // relative, in 100 ns units
  if (m.timer && SetWaitableTimer(m.timer, &due, 0, nullptr, nullptr, FALSE)) {
    const HANDLE both[2] = {m.readable, m.timer};
    WaitForMultipleObjects(2, both, FALSE, INFINITE);
  } else {
    WaitForSingleObject(m.readable, static_cast<DWORD>((timeout.count() + 999'999) / 1'000'000));
  }
  return look();
}

SendProgress DatagramPorts::send(std::size_t port, std::span<const Outgoing> datagrams) {
  SendProgress progress;
  const SOCKET s = impl_->sockets.at(port);
  for (const Outgoing& d : datagrams) {
    const sockaddr_in to = socket_address(d.to);
    if (sendto(s, reinterpret_cast<const char*>(d.bytes.data()), static_cast<int>(d.bytes.size()), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to) == SOCKET_ERROR) {
      const int code = WSAGetLastError();
      if (code != WSAEWOULDBLOCK && code != WSAENOBUFS) progress.error = net::system_error_text(code);
      break;
    }
    ++progress.sent;
  }
  return progress;
}

Result<std::size_t> DatagramPorts::receive(std::size_t port, std::span<Incoming> into) {
  Impl& m = *impl_;
  const SOCKET s = m.sockets.at(port);
  const std::size_t room = std::min(into.size(), kReceiveBatch);
  std::size_t count = 0;
  for (std::size_t tries = 0; count < room && tries < 2 * kReceiveBatch; ++tries) {
    sockaddr_in from{};
    int from_length = sizeof from;
    std::uint8_t* buffer = m.buffers[count].data();
    int n = recvfrom(s, reinterpret_cast<char*>(buffer), static_cast<int>(kLongestDatagram), 0,
                     reinterpret_cast<sockaddr*>(&from), &from_length);
    if (n == SOCKET_ERROR) {
      const int code = WSAGetLastError();
      if (code == WSAEWOULDBLOCK) break;
      if (code == WSAECONNRESET) continue;  // a port-unreachable message, should one still come
      if (code != WSAEMSGSIZE) return fail(net::system_error_text(code));
      n = static_cast<int>(kLongestDatagram);  // longer than the buffer: cut, as the blocking client cuts it
    }
    into[count].from = endpoint_of(from);
    into[count].bytes = std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n));
    into[count].arrived.reset();  // Winsock stamps no arrivals here: the engine takes the time it reads them
    ++count;
  }
  return count;
}

}  // namespace veltra::fleet
