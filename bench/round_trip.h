#pragma once
// The protocol floor's round trip: the median time from sending one 271-byte
// block packet to its acknowledgement, over the same client and wait the
// uploader uses. pauseFirst sends each packet after a 1 ms pause, as an
// upload does, so the unit has been idle meanwhile; watchAnswer looks at the
// socket without sleeping until the answer is there, so the figure is the
// unit's and the network's, not this thread's wake-up.
#include <QHostAddress>
#include <chrono>
#include <optional>
#include <vector>

#include "bench/bench_support.h"
#include "link/core/block_transfer.h"
#include "link/core/codes.h"
#include "link/core/upload_kind.h"
#include "link/net/precise_pause.h"
#include "link/net/request_channel.h"
#include "link/net/udp_client.h"

namespace bench {

inline double medianRoundTripUs(veltra::net::UdpClient& client, const QString& target, std::size_t fileSize,
                                int samples, bool pauseFirst = false, bool watchAnswer = false) {
  using namespace veltra;
  client.send(target, link::UNIT_PORT, net::to_qbytes(link::build_announcement(fileSize)));
  (void)net::receive_reply(client, client.receiveTimeout(), QHostAddress(target));
  const link::Bytes data = fileBytes(link::BLOCK_SIZE, 12345);
  const QByteArray packet =
      net::to_qbytes(link::build_block_packet(link::WEB_UPLOAD.block_tag, link::WEB_UPLOAD.first_block, data, {}));
  std::vector<double> us;
  for (int i = 0; i < samples; ++i) {
    if (pauseFirst) net::pause_at_least(std::chrono::milliseconds(1));
    const auto start = Clock::now();
    client.send(target, link::UNIT_PORT, packet);
    if (watchAnswer) {
      const QHostAddress unit(target);
      bool answered = false;
      while (!answered && Clock::now() - start < std::chrono::milliseconds(client.receiveTimeout())) {
        const std::optional<net::Datagram> d = client.receiveOne(0);
        answered = d && d->sender.toIPv4Address() == unit.toIPv4Address() && !d->bytes.isEmpty();
      }
      if (!answered) continue;
    } else if (!net::receive_reply(client, client.receiveTimeout(), QHostAddress(target))) {
      continue;
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  return median(us);
}

}  // namespace bench
