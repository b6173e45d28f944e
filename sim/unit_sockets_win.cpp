#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "sim/unit_sockets.h"

namespace veltra::sim {

static_assert(sizeof(sockaddr_in6) <= sizeof(PeerAddress::bytes));

namespace {

std::string winsock_text(int code) {
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n ? QString::fromWCharArray(text, static_cast<int>(n)).trimmed().toStdString()
                      : "Winsock error " + std::to_string(code);
  if (text) LocalFree(text);
  return out;
}

}  // namespace

// WSAPoll over every socket; Winsock has no call that takes or sends several
// datagrams at once, so a batch is a call per datagram (Qt made the sockets
// non-blocking and switched off the port-unreachable resets).
struct UnitSockets::Impl {
  std::vector<WSAPOLLFD> fds;
  std::vector<std::size_t> ready;  // what the last wait found
  std::vector<std::array<std::uint8_t, kLongestDatagram>> buffers{kBatch};
  std::array<InDatagram, kBatch> received{};
};

UnitSockets::UnitSockets(std::span<const qintptr> sockets) : impl_(std::make_unique<Impl>()) {
  for (const qintptr s : sockets) impl_->fds.push_back({static_cast<SOCKET>(s), POLLRDNORM, 0});
}

UnitSockets::~UnitSockets() = default;

std::optional<std::span<const std::size_t>> UnitSockets::wait(int timeout_ms) {
  std::vector<std::size_t>& ready = impl_->ready;
  ready.clear();
  for (WSAPOLLFD& fd : impl_->fds) fd.revents = 0;
  if (WSAPoll(impl_->fds.data(), static_cast<ULONG>(impl_->fds.size()), timeout_ms) == SOCKET_ERROR)
    return std::nullopt;
  // An error waiting on a socket is read (and so cleared) like a datagram.
  for (std::size_t i = 0; i < impl_->fds.size(); ++i)
    if (impl_->fds[i].revents != 0) ready.push_back(i);
  return std::span<const std::size_t>(ready);
}

std::span<const InDatagram> UnitSockets::receive(std::size_t i) {
  Impl& m = *impl_;
  const SOCKET s = m.fds.at(i).fd;
  std::size_t count = 0;
  for (std::size_t tries = 0; count < kBatch && tries < 2 * kBatch; ++tries) {
    PeerAddress& from = m.received[count].from;
    int length = static_cast<int>(from.bytes.size());
    int n = recvfrom(s, reinterpret_cast<char*>(m.buffers[count].data()), static_cast<int>(kLongestDatagram), 0,
                     reinterpret_cast<sockaddr*>(from.bytes.data()), &length);
    if (n == SOCKET_ERROR) {
      const int code = WSAGetLastError();
      if (code == WSAECONNRESET) continue;  // a port-unreachable message, should one still come
      if (code != WSAEMSGSIZE) break;       // nothing more waits, or the read failed
      n = static_cast<int>(kLongestDatagram);
    }
    from.length = static_cast<std::uint32_t>(length);
    m.received[count].bytes = std::span<const std::uint8_t>(m.buffers[count].data(), static_cast<std::size_t>(n));
    ++count;
  }
  return std::span<const InDatagram>(m.received.data(), count);
}

void UnitSockets::send(std::size_t i, std::span<const OutDatagram> datagrams,
                       const std::function<void(std::size_t, const std::string&)>& not_sent) {
  const SOCKET s = impl_->fds.at(i).fd;
  for (std::size_t k = 0; k < datagrams.size(); ++k) {
    const OutDatagram& d = datagrams[k];
    if (sendto(s, reinterpret_cast<const char*>(d.bytes.data()), static_cast<int>(d.bytes.size()), 0,
               reinterpret_cast<const sockaddr*>(d.to.bytes.data()), static_cast<int>(d.to.length)) == SOCKET_ERROR &&
        not_sent)
      not_sent(k, winsock_text(WSAGetLastError()));
  }
}

}  // namespace veltra::sim
