#include "link/net/blocking_upload.h"

#include <QHostAddress>
#include <algorithm>
#include <chrono>
#include <optional>

#include "link/core/codes.h"
#include "link/net/answer_watch.h"
#include "link/net/precise_pause.h"

namespace veltra::net {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// Bounds the datagrams read at once, so a flood cannot hold a block back.
constexpr int kMaxWaitingDatagrams = 64;

int whole_ms(Clock::duration d) {
  const auto us = std::chrono::duration_cast<microseconds>(d).count();
  return static_cast<int>(std::max<microseconds::rep>(1, (us + 999) / 1000));
}

// Drives one session over a blocking client on the caller's thread.
class BlockingUpload {
 public:
  BlockingUpload(UdpClient& client, const QString& target, const link::UploadKind& kind, const UploadHooks& hooks,
                 UploadSession& session)
      : client_(client), target_(target), expected_(target), kind_(kind), hooks_(hooks), session_(session) {}

  void run() {
    client_.open();
    take_earlier_answers();
    std::size_t acknowledged = 0;
    while (!session_.done()) {
      step();
      if (session_.outcome().blocks_acknowledged != acknowledged && !session_.done()) {
        acknowledged = session_.outcome().blocks_acknowledged;
        if (hooks_.progress) hooks_.progress(session_.progress());
      }
    }
  }

 private:
  // What waits on the socket before the upload's first datagram goes out
  // answers an earlier exchange (a late or duplicated answer to the load, a
  // copy of the last acknowledgement of the upload before). Read after the
  // announcement, it would pass for the announcement's answer.
  void take_earlier_answers() {
    for (int i = 0; i < kMaxWaitingDatagrams; ++i) {
      std::optional<Datagram> d = client_.receive_one(0);
      if (!d) return;
      if (from_unit(*d)) session_.received(bytes_of(d->bytes), Clock::now());
    }
  }

  void step() {
    switch (session_.phase()) {
      case UploadSession::Phase::SendIdentity:
      case UploadSession::Phase::SendAnnouncement:
      case UploadSession::Phase::SendBlock: return send();
      case UploadSession::Phase::Pause: return pause();
      case UploadSession::Phase::AwaitBlock: return wait_for_answer();
      case UploadSession::Phase::AwaitIdentity:
      case UploadSession::Phase::AwaitAnnouncement:
      case UploadSession::Phase::Grace: return wait_until_deadline();
      case UploadSession::Phase::Done: return;
    }
  }

  void send() {
    const std::span<const std::uint8_t> d = session_.datagram();
    client_.send(target_, link::kUnitPort,
                 QByteArray(reinterpret_cast<const char*>(d.data()), static_cast<qsizetype>(d.size())));
    session_.sent(Clock::now());
  }

  // The window handles its messages first; then the pause, and what arrived
  // during it goes to the session before the packet is due. The socket is
  // read near the pause's end, inside it, so that the read (a round trip to
  // wineserver under wine) does not hold the packet back.
  void pause() {
    if (kind_.pump_before_each_block && hooks_.pump) {
      hooks_.pump();
      session_.restart_pause(Clock::now());
    }
    pause_at_least(session_.deadline() - Clock::now(), [this] { take_waiting(); });
    session_.deadline_reached(Clock::now());
  }

  void take_waiting() {
    for (int i = 0; i < kMaxWaitingDatagrams && session_.phase() == UploadSession::Phase::Pause; ++i) {
      std::optional<Datagram> d = client_.receive_one(0);
      if (!d) break;
      if (from_unit(*d)) session_.received(bytes_of(d->bytes), Clock::now());
    }
  }

  // Waits for the answer to a block packet as for any answer, but first
  // watches the socket without sleeping for a short while (AnswerWatch),
  // except while other uploads share the cores.
  void wait_for_answer() {
    const auto start = Clock::now();
    const microseconds watch = pacing_alone() ? watch_.next() : microseconds(0);
    while (session_.phase() == UploadSession::Phase::AwaitBlock && Clock::now() - start < watch) {
      std::optional<Datagram> d = client_.receive_one(0);
      if (d && from_unit(*d)) deliver(*d, start);
    }
    while (session_.phase() == UploadSession::Phase::AwaitBlock) {
      std::optional<Datagram> d = client_.receive_one(whole_ms(session_.deadline() - Clock::now()));
      if (!d) {
        session_.deadline_reached(Clock::now());
      } else if (from_unit(*d)) {
        deliver(*d, start);
      }
    }
  }

  void deliver(const Datagram& d, Clock::time_point wait_start) {
    const auto now = Clock::now();
    if (!d.bytes.isEmpty()) watch_.answered(std::chrono::duration_cast<microseconds>(now - wait_start));
    session_.received(bytes_of(d.bytes), now);
  }

  void wait_until_deadline() {
    const UploadSession::Phase waiting = session_.phase();
    while (session_.phase() == waiting) {
      std::optional<Datagram> d = client_.receive_one(whole_ms(session_.deadline() - Clock::now()));
      if (!d) {
        session_.deadline_reached(Clock::now());
      } else if (from_unit(*d)) {
        session_.received(bytes_of(d->bytes), Clock::now());
      }
    }
  }

  bool from_unit(const Datagram& d) const { return d.sender.toIPv4Address() == expected_.toIPv4Address(); }

  static std::span<const std::uint8_t> bytes_of(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
  }

  UdpClient& client_;
  QString target_;
  QHostAddress expected_;
  const link::UploadKind& kind_;
  const UploadHooks& hooks_;
  UploadSession& session_;
  AnswerWatch watch_;
};

}  // namespace

void run_blocking_upload(UdpClient& client, const QString& target, const link::UploadKind& kind,
                         const UploadHooks& hooks, UploadSession& session) {
  BlockingUpload(client, target, kind, hooks, session).run();
}

}  // namespace veltra::net
