#include "link/net/uploader.h"

#include <QHostAddress>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "link/core/block_transfer.h"
#include "link/core/codes.h"
#include "link/net/precise_pause.h"
#include "link/net/upload_file.h"
#include "link/net/upload_session.h"

namespace veltra::net {

std::string UploadOutcome::message() const {
  switch (result) {
    case UploadResult::None: return "File successfully transmited.";
    case UploadResult::NoResponse: return "Abort! No response from Client.";
    case UploadResult::ChecksumError: return "Abort! Retried 3 times, but Checksum Error.";
    case UploadResult::BadFile:
    case UploadResult::SocketError: return detail;
  }
  return detail;
}

int upload_progress(std::size_t size, std::size_t acknowledged_blocks) {
  if (size == 0) return 0;
  const double blocks = static_cast<double>(size) / static_cast<double>(link::BLOCK_SIZE);
  return static_cast<int>(std::trunc(100.0 / blocks * static_cast<double>(acknowledged_blocks)));
}

UploadOutcome upload_file(UdpClient& client, const QString& target, const link::UploadKind& kind,
                          const QString& path, const UploadHooks& hooks, const UploadOptions& options) {
  std::function<void()> before_read;
  if (kind.pump_before_read) before_read = hooks.pump;
  auto read = read_upload_file(path, kind, before_read);
  if (!read) {
    UploadOutcome out;
    out.result = UploadResult::BadFile;
    out.detail = read.error().text;
    return out;
  }
  return upload_bytes(client, target, kind, *read, hooks, options);
}

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// Bounds the datagrams read at once, so a flood cannot hold a block back.
constexpr int kMaxWaitingDatagrams = 64;

// The short watch of the socket before the blocking wait (see wait_for_answer).
constexpr microseconds kLongestWatch{250};
constexpr microseconds kSlowLink{150};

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
  void step() {
    switch (session_.phase()) {
      case UploadSession::Phase::SendAnnouncement: return send(false);
      case UploadSession::Phase::SendBlock: return send(true);
      case UploadSession::Phase::Pause: return pause();
      case UploadSession::Phase::AwaitBlock: return wait_for_answer();
      case UploadSession::Phase::AwaitAnnouncement:
      case UploadSession::Phase::Grace: return wait_until_deadline();
      case UploadSession::Phase::Done: return;
    }
  }

  void send(bool block) {
    const std::span<const std::uint8_t> d = session_.datagram();
    const QByteArray bytes(reinterpret_cast<const char*>(d.data()), static_cast<qsizetype>(d.size()));
    if (block && hooks_.send_packet) {
      hooks_.send_packet(bytes);
    } else {
      client_.send(target_, link::UNIT_PORT, bytes);
    }
    session_.sent(Clock::now());
  }

  // The window handles its messages first; then the pause, and what arrived
  // meanwhile goes to the session before the packet is due.
  void pause() {
    if (kind_.pump_before_each_block && hooks_.pump) {
      hooks_.pump();
      session_.restart_pause(Clock::now());
    }
    pause_at_least(session_.deadline() - Clock::now());
    for (int i = 0; i < kMaxWaitingDatagrams && session_.phase() == UploadSession::Phase::Pause; ++i) {
      std::optional<Datagram> d = client_.receiveOne(0);
      if (!d) break;
      if (from_unit(*d)) session_.received(bytes_of(d->bytes), Clock::now());
    }
    session_.deadline_reached(Clock::now());
  }

  // Waits for the answer to a block packet as for any answer, but first
  // watches the socket without sleeping for a short while. A thread blocked
  // in poll wakes tens of microseconds after the datagram lands; on loopback
  // or a LAN the answer comes sooner than that, so a short watch saves most
  // of a round trip per block. The watch lasts about twice the answers seen
  // so far in this upload and is skipped for slow links, where it would only
  // burn the CPU, and while other uploads share the cores.
  void wait_for_answer() {
    const auto start = Clock::now();
    const microseconds watch = typical_answer_ > kSlowLink || !pacing_alone()
                                   ? microseconds(0)
                                   : std::min(kLongestWatch, 2 * typical_answer_ + microseconds(20));
    while (session_.phase() == UploadSession::Phase::AwaitBlock && Clock::now() - start < watch) {
      std::optional<Datagram> d = client_.receiveOne(0);
      if (d && from_unit(*d)) deliver(*d, start);
    }
    while (session_.phase() == UploadSession::Phase::AwaitBlock) {
      std::optional<Datagram> d = client_.receiveOne(whole_ms(session_.deadline() - Clock::now()));
      if (!d) {
        session_.deadline_reached(Clock::now());
      } else if (from_unit(*d)) {
        deliver(*d, start);
      }
    }
  }

  void deliver(const Datagram& d, Clock::time_point wait_start) {
    const auto now = Clock::now();
    if (!d.bytes.isEmpty())
      typical_answer_ += (std::chrono::duration_cast<microseconds>(now - wait_start) - typical_answer_) / 8;
    session_.received(bytes_of(d.bytes), now);
  }

  void wait_until_deadline() {
    const UploadSession::Phase waiting = session_.phase();
    while (session_.phase() == waiting) {
      std::optional<Datagram> d = client_.receiveOne(whole_ms(session_.deadline() - Clock::now()));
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
  microseconds typical_answer_{100};
};

UploadSession::Decoder decoder_of(const UploadHooks& hooks) {
  UploadSession::Decoder decoder;
  if (!hooks.decode && !hooks.acked_block) return decoder;  // decoded by the session
  decoder.decode = [&hooks](std::span<const std::uint8_t> reply) {
    if (hooks.decode)
      hooks.decode(QByteArray(reinterpret_cast<const char*>(reply.data()), static_cast<qsizetype>(reply.size())));
  };
  decoder.acked_block = [&hooks]() -> std::uint16_t { return hooks.acked_block ? hooks.acked_block() : 0; };
  return decoder;
}

}  // namespace

UploadOutcome upload_bytes(UdpClient& client, const QString& target, const link::UploadKind& kind,
                           std::span<const std::uint8_t> file, const UploadHooks& hooks,
                           const UploadOptions& options) {
  UploadSession session(kind, file, options, std::chrono::milliseconds(std::max(0, client.receiveTimeout())),
                        decoder_of(hooks));
  if (session.done()) return session.outcome();  // a file outside the limit: nothing sent
  if (hooks.progress) hooks.progress(0);
  const FineTimerScope fine_timer;  // the 1 ms pauses stay 1 ms on every platform
  const SharedPacing pacing;
  try {
    BlockingUpload(client, target, kind, hooks, session).run();
  } catch (const SocketError& e) {
    session.fail(e.what());
    return session.outcome();
  }
  if (hooks.progress) hooks.progress(100);
  return session.outcome();
}

}  // namespace veltra::net
