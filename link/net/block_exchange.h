#pragma once
// One upload's traffic with the unit, a datagram at a time: the announcement,
// and each block packet with its pause, its wait for the unit's answer, the
// grace that tells a late duplicate from a rejection, and sending again after
// silence. The upload loop above it decides what a rejection or a silence
// means for the upload.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "link/net/resend_timer.h"
#include "link/net/udp_client.h"
#include "link/net/uploader.h"

namespace veltra::net {

enum class BlockAnswer {
  Acknowledged,  // a reply named the block (for the last block: any reply)
  Rejected,      // a reply named another block, and no reply naming it followed
  Silent,        // no reply, however often the block was sent
};

class BlockExchange {
 public:
  struct Hooks {
    std::function<void(const QByteArray& packet)> send;  // one block packet to the unit
    std::function<void(const QByteArray& reply)> decode;  // every reply the unit sends
    std::function<std::uint16_t()> acked_block;          // what the decoder last stored
    std::function<void()> before_packet;                 // may be empty
  };

  BlockExchange(UdpClient& client, const QString& target, const UploadOptions& options, Hooks hooks);

  // Sends the announcement, again after silence if resends are allowed. Its
  // answer is not read, and none at all is no failure.
  void announce(const QByteArray& announcement);

  // Sends one block packet until the unit answers it, sending the same bytes
  // again after silence if resends are allowed.
  BlockAnswer send_block(const QByteArray& packet, std::uint16_t number, bool last);

  std::size_t packets_sent() const { return packets_; }
  std::size_t resends() const { return resends_; }

 private:
  class ReplyWait;

  std::optional<Datagram> wait_for_reply(std::chrono::microseconds wait);
  void discard_waiting();
  bool answered_meanwhile(const std::function<bool()>& answers);
  bool answered_within_grace(const std::function<bool()>& answers);
  bool from_unit(const Datagram& d) const;

  UdpClient& client_;
  QString target_;
  QHostAddress expected_;
  int max_resends_;
  std::chrono::microseconds receive_timeout_;
  Hooks hooks_;
  ResendTimer timer_;
  std::chrono::microseconds typical_reply_{100};
  std::size_t packets_ = 0;
  std::size_t resends_ = 0;
};

}  // namespace veltra::net
