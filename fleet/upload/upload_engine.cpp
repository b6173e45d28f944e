#include "fleet/upload/upload_engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fleet/upload/datagram_ports.h"
#include "fleet/upload/deadline_queue.h"
#include "link/core/codes.h"
#include "link/net/answer_watch.h"
#include "link/net/pause_clock.h"
#include "link/net/precise_pause.h"
#include "link/net/upload_session.h"

namespace veltra::fleet {
namespace {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;
using std::chrono::microseconds;
using Phase = net::UploadSession::Phase;

// Units sharing one socket. Their answers queue on it until the engine reads
// them, at most one outstanding per unit (and the odd duplicate): a few dozen
// fit the socket's queue many times over, and more units per socket means
// more block packets per system call.
constexpr std::size_t kUnitsPerSocket = 32;
// Batches read from one socket per turn, so a flood on one cannot hold back
// the others or the deadlines.
constexpr int kBatchesPerTurn = 2;
// When a socket's send queue is full for the moment, the rest go this much later.
constexpr microseconds kSendAgainAfter{100};
// Beside other units, the engine wakes at most this often: one wake-up then
// serves every unit whose answer came or whose pause ended meanwhile, and a
// wake-up is what costs (tens of microseconds of system time each on a
// virtual machine, against a few for a datagram). An answer read late loses
// nothing where the system stamps arrivals, since its unit's pause runs from
// the stamp; a block packet leaves on average half this late.
constexpr microseconds kWakeGap{250};
// Where answers carry arrival stamps, the engine may sleep this long without
// looking at the sockets (far less than a pause; see wait_and_read).
constexpr microseconds kLongestBlindSleep{500};
// A wait with nothing to wait for (never while a unit runs) still ends.
constexpr std::chrono::milliseconds kIdleWait{100};

constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFFu;

}  // namespace

// What the engine's threads share: the runner's hooks, called one at a time
// under `hooks`, and the counts that decide what starts and how a unit alone
// is paced.
struct UploadEngine::Shared {
  explicit Shared(const UploadRun& r) : run(r) {}
  const UploadRun& run;
  std::mutex hooks;
  std::condition_variable an_end;  // a unit ended, or the run starts no more
  std::size_t running = 0;         // over every thread, under hooks
  bool no_more = false;            // under hooks
  std::atomic<std::uint64_t> ends{0};
  std::atomic<std::size_t> running_now{0};  // read without the lock: is a unit alone?
};

class UploadEngine::Loop {
 public:
  Loop(const UploadEngine& engine, Shared& shared, std::size_t share)
      : engine_(engine), shared_(shared), run_(shared.run), share_(share) {}

  void serve() {
    const net::FineTimerScope fine_timer;  // the 1 ms pauses stay 1 ms on every platform
    for (;;) {
      admit_more();
      flush_sends();
      if (running_ == 0) {
        if (no_more_) return;
        continue;
      }
      wait_and_read();
      reach_deadlines();
    }
  }

 private:
  struct Unit {
    std::size_t id = 0;
    std::uint32_t address = 0;
    std::size_t socket = 0;
    std::unique_ptr<net::UploadSession> session;
    std::size_t acknowledged = 0;
    bool send_queued = false;
    Time sent_at{};
    Time last_event{};       // the latest moment the session was told of
    net::AnswerWatch watch;  // alone only: see watch_alone
  };
  struct Socket {
    std::vector<std::pair<std::uint32_t, std::size_t>> units;  // address and slot of each unit it serves now
    std::unordered_set<std::uint32_t> served;                  // every address it served in this run
    std::vector<std::size_t> due;                              // slots whose datagram is due
  };

  // Told Later, a thread asks again once a unit has ended on any thread;
  // one with no unit of its own sleeps until then. Later while no unit runs
  // on any thread ends the run like NoMore.
  void admit_more() {
    while (!no_more_ && running_ < share_) {
      if (waiting_for_an_end_ && running_ > 0 && shared_.ends.load() == ends_when_told_later_) return;
      std::unique_lock lock(shared_.hooks);
      if (waiting_for_an_end_ && running_ == 0)
        shared_.an_end.wait(lock, [&] { return shared_.no_more || shared_.ends.load() != ends_when_told_later_; });
      waiting_for_an_end_ = false;
      if (shared_.no_more) {
        no_more_ = true;
        return;
      }
      const Admission a = run_.admit ? run_.admit() : Admission::no_more();
      if (a.kind == Admission::Kind::Start) {
        ++shared_.running;
        ++shared_.running_now;
        lock.unlock();
        start(a);
      } else if (a.kind == Admission::Kind::Later && shared_.running > 0) {
        waiting_for_an_end_ = true;
        ends_when_told_later_ = shared_.ends.load();
      } else {
        shared_.no_more = true;
        no_more_ = true;
        shared_.an_end.notify_all();
      }
    }
  }

  bool alone() const { return shared_.running_now.load(std::memory_order_relaxed) == 1; }

  void start(const Admission& a) {
    std::size_t slot = units_.size();
    if (free_slots_.empty()) {
      units_.emplace_back();
    } else {
      slot = free_slots_.back();
      free_slots_.pop_back();
    }
    Unit& u = units_[slot];
    u = Unit{};
    u.id = a.id;
    u.address = a.address;
    u.session = std::make_unique<net::UploadSession>(engine_.kind_, engine_.file_, engine_.options_.upload,
                                                     engine_.options_.receive_timeout, net::UploadSession::OtherReply{},
                                                     net::IdentityCheck{a.expected_mac});
    ++running_;
    if (u.session->done()) return finish(slot, false);  // a file outside the limit: nothing sent
    report(u.id, 0);
    // The sockets have no broadcast permission; the limited broadcast is
    // refused before it leaves, with the blocking client's words.
    if (a.address == kLimitedBroadcast) {
      u.session->fail("Permission denied");
      return finish(slot, false);
    }
    const Result<std::size_t> socket = socket_for(a.address);
    if (!socket) {
      u.session->fail(socket.error());
      return finish(slot, false);
    }
    u.socket = *socket;
    sockets_[u.socket].units.emplace_back(a.address, slot);
    sockets_[u.socket].served.insert(a.address);
    settle(slot);
  }

  // A socket with room that has never served this address in this run, so
  // that nothing late from an earlier upload to it can reach this one.
  Result<std::size_t> socket_for(std::uint32_t address) {
    for (std::size_t p = 0; p < sockets_.size(); ++p)
      if (sockets_[p].units.size() < kUnitsPerSocket && !sockets_[p].served.contains(address)) return p;
    Result<std::size_t> opened = ports_.open(engine_.options_.local_address);
    if (opened) sockets_.emplace_back();
    return opened;
  }

  void report(std::size_t id, int percent) {
    if (!run_.progress) return;
    const std::lock_guard lock(shared_.hooks);
    run_.progress(id, percent);
  }

  bool stop_requested() {
    if (!run_.stop_requested) return false;
    const std::lock_guard lock(shared_.hooks);
    return run_.stop_requested();
  }

  // After anything happened to a unit: its end, its bar, and what it waits for next.
  void settle(std::size_t slot) {
    Unit& u = units_[slot];
    net::UploadSession& s = *u.session;
    if (s.done()) return finish(slot, false);
    if (s.outcome().blocks_acknowledged != u.acknowledged) {
      const int before = net::upload_progress(s.size(), u.acknowledged);
      u.acknowledged = s.outcome().blocks_acknowledged;
      if (s.progress() != before) report(u.id, s.progress());
    }
    switch (s.phase()) {
      case Phase::SendBlock:
        if (stop_requested()) return finish(slot, true);
        [[fallthrough]];
      case Phase::SendIdentity:
      case Phase::SendAnnouncement:
        deadlines_.erase(slot);
        if (!u.send_queued) {
          u.send_queued = true;
          sockets_[u.socket].due.push_back(slot);
        }
        return;
      case Phase::Pause:
      case Phase::AwaitIdentity:
      case Phase::AwaitAnnouncement:
      case Phase::AwaitBlock:
      case Phase::Grace: deadlines_.set(slot, s.deadline()); return;
      case Phase::Done: return;
    }
  }

  void finish(std::size_t slot, bool stopped) {
    Unit& u = units_[slot];
    deadlines_.erase(slot);
    u.send_queued = false;
    if (!sockets_.empty() && u.socket < sockets_.size()) {
      auto& on_socket = sockets_[u.socket].units;
      const auto it = std::find_if(on_socket.begin(), on_socket.end(), [&](const auto& e) { return e.second == slot; });
      if (it != on_socket.end()) on_socket.erase(it);
    }
    UnitEnd end{u.session->outcome(), stopped, u.address};
    const std::size_t id = u.id;
    const bool reached_an_end =
        end.outcome.result != net::UploadResult::SocketError && end.outcome.result != net::UploadResult::BadFile;
    u.session.reset();
    free_slots_.push_back(slot);
    --running_;
    --shared_.running_now;
    if (!stopped && reached_an_end) report(id, 100);
    const std::lock_guard lock(shared_.hooks);
    --shared_.running;
    ++shared_.ends;
    shared_.an_end.notify_all();
    if (run_.finished) run_.finished(id, end);
  }

  // Everything due goes out, a batch per socket.
  void flush_sends() {
    retry_sends_ = false;
    for (std::size_t p = 0; p < sockets_.size(); ++p) {
      while (!sockets_[p].due.empty()) {
        if (!flush_socket(p)) {
          retry_sends_ = true;
          break;
        }
      }
    }
  }

  // One send call's worth for socket p; false when the socket is full for now.
  bool flush_socket(std::size_t p) {
    batch_.clear();
    batch_slots_.clear();
    for (const std::size_t slot : sockets_[p].due) {
      Unit& u = units_[slot];
      if (!u.send_queued || !u.session) continue;
      if (!u.session->datagram_due()) {
        u.send_queued = false;
        continue;
      }
      batch_.push_back({{u.address, link::kUnitPort}, u.session->datagram()});
      batch_slots_.push_back(slot);
    }
    sockets_[p].due.clear();
    const SendProgress progress = ports_.send(p, batch_);
    const Time now = Clock::now();
    bool alone_block_sent = false;
    for (std::size_t i = 0; i < progress.sent; ++i) {
      Unit& u = units_[batch_slots_[i]];
      u.send_queued = false;
      alone_block_sent = u.session->phase() == Phase::SendBlock;
      u.session->sent(now);
      u.sent_at = now;
      u.last_event = now;
      settle(batch_slots_[i]);
    }
    if (progress.sent < batch_slots_.size()) {
      std::size_t rest = progress.sent;
      if (!progress.error.empty()) {
        Unit& u = units_[batch_slots_[rest]];
        u.send_queued = false;
        u.session->fail(progress.error);
        finish(batch_slots_[rest], false);
        ++rest;
      }
      auto& due = sockets_[p].due;
      due.insert(due.end(), batch_slots_.begin() + static_cast<std::ptrdiff_t>(rest), batch_slots_.end());
      if (progress.error.empty()) return false;
    }
    if (alone() && alone_block_sent && progress.sent == 1) watch_alone(batch_slots_[0]);
    return true;
  }

  // A unit served alone is paced as the blocking upload paces it: the socket
  // is watched without sleeping for the answer for a short while
  // (net::AnswerWatch) before the engine waits.
  void watch_alone(std::size_t slot) {
    const microseconds watch = units_[slot].watch.next();
    const Time start = units_[slot].sent_at;
    const std::size_t socket = units_[slot].socket;
    while (units_[slot].session && units_[slot].session->phase() == Phase::AwaitBlock && Clock::now() - start < watch)
      read_socket(socket);
  }

  void wait_and_read() {
    Time now = Clock::now();
    std::chrono::nanoseconds timeout = kIdleWait;
    if (!deadlines_.empty()) timeout = std::max(std::chrono::nanoseconds(0), deadlines_.earliest() - now);
    if (retry_sends_) timeout = std::min<std::chrono::nanoseconds>(timeout, kSendAgainAfter);
    if (!alone()) {
      const Time gap_end = last_wake_ + kWakeGap;
      const Time due = std::max(gap_end, now + timeout);
      if (answers_stamped_ && due <= now + kLongestBlindSleep) {
        // Something falls due soon: sleep straight to it, deaf to the
        // sockets. An answer that comes meanwhile is read at most that long
        // after its arrival, well within the pause that runs from its stamp.
        sleep_until(due);
        timeout = std::chrono::nanoseconds(0);
      } else if (now < gap_end) {
        sleep_until(gap_end);
        timeout = std::max(std::chrono::nanoseconds(0), timeout - (Clock::now() - now));
      }
    }
    // Alone, the pause ends as precisely as the blocking upload's: a sleep
    // to shortly before its end and a busy wait for the rest. What arrived
    // meanwhile is read before the packet goes, inside the pause, so that
    // the look (a round trip to wineserver under wine) does not hold the
    // packet back.
    if (alone() && !deadlines_.empty() && timeout > std::chrono::nanoseconds(0)) {
      const Unit& u = units_[deadlines_.earliest_slot()];
      if (u.session->phase() == Phase::Pause) {
        net::pause_at_least(timeout, [this] { look_and_read(std::chrono::nanoseconds(0)); });
        return;
      }
    }
    look_and_read(timeout);
  }

  void look_and_read(std::chrono::nanoseconds timeout) {
    const auto ready = ports_.wait(timeout);
    last_wake_ = Clock::now();
    if (!ready) {
      fail_all(ready.error());
      return;
    }
    for (const std::size_t p : *ready)
      for (int batch = 0; batch < kBatchesPerTurn; ++batch)
        if (!read_socket(p)) break;
  }

  static void sleep_until(Time when) {
    const auto left = when - Clock::now();
    if (left > std::chrono::nanoseconds(0)) net::pause_clock::sleep_until_ns(net::pause_clock::now_ns() + left.count());
  }

  // Reads one batch from socket p and hands each datagram to its unit; false
  // when nothing more is expected there. A unit has one packet outstanding,
  // so a batch asks for no more answers than the socket serves units: where
  // each read is a system call, that spares the one that finds it empty (a
  // late duplicate waits for the next look). Only a full batch is followed
  // by another.
  bool read_socket(std::size_t p) {
    const std::size_t expected = std::clamp<std::size_t>(sockets_[p].units.size(), 1, DatagramPorts::kReceiveBatch);
    const Result<std::size_t> n = ports_.receive(p, std::span(incoming_).first(expected));
    if (!n) {
      fail_socket(p, n.error());
      return false;
    }
    const Time now = Clock::now();
    for (std::size_t i = 0; i < *n; ++i) deliver(p, incoming_[i], now);
    return *n == DatagramPorts::kReceiveBatch;
  }

  void deliver(std::size_t p, const Incoming& d, Time now) {
    // Datagrams from any other address than a unit's own are dropped.
    const auto& on_socket = sockets_[p].units;
    const auto it =
        std::find_if(on_socket.begin(), on_socket.end(), [&](const auto& e) { return e.first == d.from.address; });
    if (it == on_socket.end()) return;
    const std::size_t slot = it->second;
    Unit& u = units_[slot];
    const Time at = d.arrived ? std::clamp(*d.arrived, u.last_event, now) : now;
    answers_stamped_ = d.arrived.has_value();
    // The watch follows when answers are seen here (where the system stamps
    // them, when they arrived), as the blocking upload's does.
    if (u.session->phase() == Phase::AwaitBlock && !d.bytes.empty())
      u.watch.answered(std::chrono::duration_cast<microseconds>(at - u.sent_at));
    u.last_event = at;
    u.session->received(d.bytes, at);
    settle(slot);
  }

  void reach_deadlines() {
    const Time now = Clock::now();
    while (!deadlines_.empty() && deadlines_.earliest() <= now) {
      const std::size_t slot = deadlines_.earliest_slot();
      deadlines_.erase(slot);
      units_[slot].last_event = now;
      units_[slot].session->deadline_reached(now);
      settle(slot);
    }
  }

  void fail_socket(std::size_t p, const std::string& error) {
    const auto on_socket = sockets_[p].units;  // finish() edits the list
    for (const auto& [address, slot] : on_socket) {
      units_[slot].session->fail(error);
      finish(slot, false);
    }
  }

  void fail_all(const std::string& error) {
    for (std::size_t p = 0; p < sockets_.size(); ++p) fail_socket(p, error);
  }

  const UploadEngine& engine_;
  Shared& shared_;
  const UploadRun& run_;
  const std::size_t share_;  // units this thread serves at once, at most
  DatagramPorts ports_;
  std::vector<Socket> sockets_;
  std::vector<Unit> units_;
  std::vector<std::size_t> free_slots_;
  DeadlineQueue deadlines_;
  std::size_t running_ = 0;
  bool no_more_ = false;
  bool waiting_for_an_end_ = false;
  std::uint64_t ends_when_told_later_ = 0;
  bool retry_sends_ = false;
  Time last_wake_{};
  bool answers_stamped_ = false;  // the latest answer came with the system's arrival stamp

  std::vector<Outgoing> batch_;
  std::vector<std::size_t> batch_slots_;
  std::array<Incoming, DatagramPorts::kReceiveBatch> incoming_{};
};

UploadEngine::UploadEngine(const link::UploadKind& kind, std::span<const std::uint8_t> file,
                           UploadEngineOptions options)
    : kind_(kind), file_(file), options_(options) {}

UploadEngine::~UploadEngine() = default;

std::size_t UploadEngine::threads() const {
  const std::size_t at_once = std::max<std::size_t>(1, options_.max_at_once);
  if (options_.threads > 0) return std::min(options_.threads, at_once);
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>((at_once + kUnitsPerThread - 1) / kUnitsPerThread, 1, cores);
}

// The calling thread serves the first share, one more thread each of the
// others; the shares differ by one unit at most.
void UploadEngine::run(const UploadRun& run) {
  Shared shared(run);
  const std::size_t n = threads();
  const std::size_t at_once = std::max<std::size_t>(1, options_.max_at_once);
  std::vector<std::unique_ptr<Loop>> loops;
  for (std::size_t t = 0; t < n; ++t)
    loops.push_back(std::make_unique<Loop>(*this, shared, at_once / n + (t < at_once % n)));
  std::vector<std::thread> others;
  for (std::size_t t = 1; t < n; ++t) others.emplace_back([&loops, t] { loops[t]->serve(); });
  loops[0]->serve();
  for (std::thread& t : others) t.join();
}

}  // namespace veltra::fleet
