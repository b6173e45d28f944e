#include "fleet/sweep/sweep.h"

#include <QElapsedTimer>
#include <algorithm>
#include <unordered_set>

#include "link/core/codes.h"
#include "link/core/reply.h"
#include "link/core/requests.h"
#include "link/net/request_channel.h"

namespace veltra::fleet {
namespace {

// Short slices, so a stop request ends a wait promptly.
constexpr int kSliceMs = 50;

// Named units are asked without pacing, but never with more than this many
// answers due at once: a socket's receive buffer holds about 200 answers by
// default, and answers that come while it is full are lost. The wait for the
// window to open is short; the units that stay silent are then let go.
constexpr std::uint64_t kNamedWindow = 64;
constexpr int kNamedWindowWaitMs = 50;

bool in_network(std::uint32_t address, std::uint32_t network, int prefix) {
  const std::uint32_t mask = prefix <= 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(prefix, 32));
  return (address & mask) == (network & mask);
}

class Sweeper {
 public:
  Sweeper(net::UdpClient& client, const SweepPlan& plan, const std::function<bool()>& keep_going,
          const std::function<void(const net::Responder&)>& answered)
      : client_(client), plan_(plan), keep_going_(keep_going), answered_(answered) {}

  SweepReport run() {
    for (int round = 0; round < std::max(1, plan_.rounds) && going(); ++round) {
      if (round > 0 && !any_silent()) break;
      report_.queries.push_back(0);
      send_at_once(round);
      send_ranges();
      gather();
    }
    for (net::Responder& r : report_.found) r.interface_name = net::interface_for(r.address);
    return std::move(report_);
  }

 private:
  bool going() const { return !keep_going_ || keep_going_(); }

  // Whether this address is one the plan asks by itself (not by broadcast).
  bool asked(std::uint32_t a) const {
    return named_.count(a) > 0 ||
           std::any_of(plan_.ranges.begin(), plan_.ranges.end(), [a](const AddressRange& r) { return r.asks(a); });
  }

  void take(const net::Datagram& d) {
    const link::ReplyView reply(net::to_bytes(d.bytes));
    if (reply.length() < 3 || reply.code() != link::byte_of(link::Code::UNIT_QUERY)) return;
    const std::uint32_t from = d.sender.toIPv4Address();
    if (!answered_by_.insert(from).second) return;
    if (asked(from)) ++asked_answered_;
    if (named_.count(from)) ++named_answered_;
    report_.found.push_back({QHostAddress(from), d.sender_port, d.bytes.mid(3), {}});
    if (answered_) answered_(report_.found.back());
  }

  void drain() {
    while (auto d = client_.receive_one(0)) take(*d);
  }

  void send(const QHostAddress& to) {
    try {
      client_.send(to.toString(), link::kUnitPort, query_);
      ++report_.queries.back();
    } catch (const net::SocketError& e) {
      // One address the system will not send to (no route, a full neighbour
      // table) must not end the sweep of the others; a later round asks it again.
      ++report_.unsent;
      report_.unsent_reason = e.what();
    }
  }

  bool silent(std::uint32_t a) const { return !answered_by_.count(a); }

  bool any_silent() const {
    if (!plan_.broadcasts.empty()) return true;
    for (std::uint32_t a : named_)
      if (silent(a)) return true;
    for (const AddressRange& range : plan_.ranges) {
      for (auto a = next_asked(range); a; a = next_asked(range, *a))
        if (silent(*a)) return true;
    }
    return false;
  }

  void send_at_once(int round) {
    for (const QHostAddress& b : plan_.broadcasts) {
      send(b);
      drain();
    }
    std::unordered_set<std::uint32_t> sent;
    for (std::uint32_t a : plan_.named) {
      if (!sent.insert(a).second || (round > 0 && !silent(a))) continue;
      await_window();
      send(QHostAddress(a));
      ++named_sent_;
      // Take what has already come, so a large fleet's answers never pile up
      // beyond the socket's buffer while the queries still go out.
      drain();
    }
  }

  // Until fewer than a window's worth of named units' answers are due, or
  // the short wait ends; those still due then are taken to be silent.
  // Answers of named units still due (a late one of a unit let go counts against none).
  std::uint64_t due() const { return named_sent_ > named_answered_ ? named_sent_ - named_answered_ : 0; }

  void await_window() {
    if (due() < kNamedWindow) return;
    QElapsedTimer clock;
    clock.start();
    while (due() >= kNamedWindow && going()) {
      const qint64 left = kNamedWindowWaitMs - clock.elapsed();
      if (left <= 0) {
        named_sent_ = named_answered_;
        return;
      }
      if (auto d = client_.receive_one(static_cast<int>(left))) take(*d);
    }
  }

  // Range queries at the rate: the n-th of the round not before n/rate s.
  void send_ranges() {
    const double rate = std::max(1, plan_.rate);
    QElapsedTimer clock;
    clock.start();
    std::uint64_t n = 0;
    for (std::size_t k = 0; k < plan_.ranges.size(); ++k) {
      const AddressRange& range = plan_.ranges[k];
      for (auto next = next_asked(range); next && going(); next = next_asked(range, *next)) {
        const std::uint32_t a = *next;
        if (!silent(a) || asked_before(plan_.ranges, k, a)) continue;
        for (;;) {
          const auto due_ns = static_cast<qint64>(static_cast<double>(n) * 1e9 / rate);
          const qint64 early_ns = due_ns - clock.nsecsElapsed();
          if (early_ns <= 0) break;
          // Answers are taken while waiting for the next query's time; the
          // wait's unit is the millisecond, so a shorter one looks and loops.
          const int wait_ms = static_cast<int>(early_ns / 1000000);
          if (auto d = client_.receive_one(wait_ms)) take(*d);
        }
        send(QHostAddress(a));
        ++n;
        drain();
      }
    }
  }

  // Without broadcasts the wait may end once every asked address answered.
  bool everyone_answered() const { return plan_.broadcasts.empty() && asked_answered_ >= asked_total_; }

  static std::uint64_t asked_total(const SweepPlan& plan, const std::unordered_set<std::uint32_t>& named) {
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < plan.ranges.size(); ++k) {
      const AddressRange& r = plan.ranges[k];
      const bool overlaps = std::any_of(plan.ranges.begin(), plan.ranges.begin() + static_cast<std::ptrdiff_t>(k),
                                        [&](const AddressRange& e) { return e.first <= r.last && r.first <= e.last; });
      if (!overlaps) {
        total += r.asked_count();
        continue;
      }
      // Each address once, however the ranges overlap.
      for (auto a = next_asked(r); a; a = next_asked(r, *a))
        if (!asked_before(plan.ranges, k, *a)) ++total;
    }
    // A named unit inside a range is one address, asked twice at most.
    for (std::uint32_t a : named)
      if (std::none_of(plan.ranges.begin(), plan.ranges.end(), [a](const AddressRange& r) { return r.asks(a); }))
        ++total;
    return total;
  }

  void gather() {
    QElapsedTimer clock;
    clock.start();
    while (going()) {
      if (everyone_answered()) break;
      const qint64 left = plan_.wait_ms - clock.elapsed();
      if (left <= 0) break;
      if (auto d = client_.receive_one(static_cast<int>(std::min<qint64>(left, kSliceMs)))) take(*d);
    }
  }

  net::UdpClient& client_;
  const SweepPlan& plan_;
  const std::function<bool()>& keep_going_;
  const std::function<void(const net::Responder&)>& answered_;
  const QByteArray query_ = net::to_qbytes(link::build_unit_query());
  const std::unordered_set<std::uint32_t> named_{plan_.named.begin(), plan_.named.end()};
  const std::uint64_t asked_total_ = asked_total(plan_, named_);
  std::uint64_t asked_answered_ = 0;
  std::uint64_t named_sent_ = 0;      // named units asked, less those given up for silent
  std::uint64_t named_answered_ = 0;  // named units that answered
  std::unordered_set<std::uint32_t> answered_by_;
  SweepReport report_;
};

}  // namespace

bool SweepPlan::covers(std::uint32_t address) const {
  if (std::find(named.begin(), named.end(), address) != named.end()) return true;
  for (const AddressRange& r : ranges)
    if (r.contains(address)) return true;
  for (const auto& [network, prefix] : broadcast_networks)
    if (in_network(address, network, prefix)) return true;
  return false;
}

SweepReport sweep(net::UdpClient& client, const SweepPlan& plan, const std::function<bool()>& keep_going,
                  const std::function<void(const net::Responder&)>& answered) {
  return Sweeper(client, plan, keep_going, answered).run();
}

}  // namespace veltra::fleet
