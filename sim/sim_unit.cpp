#include "sim/sim_unit.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "sim/fault_injection.h"
#include "sim/sim_log.h"
#include "sim/unit_sockets.h"

namespace veltra::sim {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait may last, so stop() is noticed promptly.
constexpr int kTickMs = 20;
// Units one serving thread takes at most. A datagram costs a thread some
// 9 us on loopback (its reply's delivery included), so a thread keeps up
// with about a hundred units uploading at once (a block each per
// millisecond or so), and well only with fewer; idle threads cost nothing.
constexpr std::size_t kUnitsPerThread = 64;

// A reply the protocol made and the faults let through, and where it goes.
struct Reply {
  link::Bytes bytes;
  PeerAddress to;
  int delay_ms = 0;
};

// A reply held back by a delay fault, until it falls due.
struct TimedReply {
  Clock::time_point due;
  std::uint64_t order;  // equal times keep arrival order
  std::size_t unit;     // its position in the serving thread
  link::Bytes bytes;
  PeerAddress to;
};

// A min-heap on (due, order) through std::push_heap and std::pop_heap.
bool later(const TimedReply& a, const TimedReply& b) { return a.due != b.due ? a.due > b.due : a.order > b.order; }

std::string sender_text(const QHostAddress& address) {
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  return mapped ? QHostAddress(v4).toString().toStdString() : address.toString().toStdString();
}

// A finished upload goes to its plain name, or to a timestamped one if that
// is taken (with a count after it if that is taken too), so nothing saved
// earlier is overwritten. Units of one process may share the folder, so the
// choice of a free name and the write happen under one lock.
std::string save_file(const std::string& dir, const ReceivedFile& file) {
  namespace fs = std::filesystem;
  static std::mutex naming;
  const std::lock_guard lock(naming);
  const std::string stem = file.system ? "system" : "webfiles";
  const std::string ext = file.system ? ".bin" : ".wsf";
  std::string stamp = time_of_day();
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string suffix = attempt == 0 ? "" : "-" + stamp + (attempt == 1 ? "" : "-" + std::to_string(attempt));
    const fs::path path = fs::path(dir) / (stem + suffix + ext);
    std::error_code ec;
    // symlink_status: a link counts as taken, whether or not it leads anywhere.
    if (fs::exists(fs::symlink_status(path, ec))) continue;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    return out ? path.string() : std::string();
  }
  return {};
}

}  // namespace

struct SimUnit::State {
  explicit State(SimConfig c)
      : config(std::move(c)),
        protocol(config.settings, config.query_payload, config.files_kept),
        injector(config.faults),
        received(config.datagrams_kept) {}

  // Serving thread only.
  Result<void> bind();  // refused with the reason
  // One datagram from `from`; the replies it draws go to `replies`.
  void process(std::span<const std::uint8_t> bytes, const PeerAddress& from, std::vector<Reply>& replies);
  void close();

  const SimConfig config;
  mutable std::mutex mutex;  // guards everything below but the serving-thread parts
  UnitProtocol protocol;
  FaultInjector injector;
  RecentHistory<ReceivedDatagram> received;
  std::uint16_t bound_port = 0;

  // Serving thread only.
  std::unique_ptr<QUdpSocket> socket;
  SimLog log;
};

// Serves its units until stopped: one wait over all their sockets, then
// what arrived on each, a batch at a time, its replies sent in one go, then
// the timed replies that fell due.
class ServingThread {
 public:
  explicit ServingThread(std::vector<SimUnit::State*> units) : units_(std::move(units)) {}
  ~ServingThread() { stop(); }
  ServingThread(const ServingThread&) = delete;
  ServingThread& operator=(const ServingThread&) = delete;

  // Binds every unit; on failure none stays bound.
  Result<void, GroupStartFailure> start();
  void stop();

 private:
  void serve(std::promise<std::optional<GroupStartFailure>> bound);
  void serve_socket(std::size_t i, UnitSockets& sockets);
  void send_due(Clock::time_point now, UnitSockets& sockets);
  void send(std::size_t i, std::span<const OutDatagram> out, UnitSockets& sockets);
  int wait_ms(Clock::time_point now) const;

  std::vector<SimUnit::State*> units_;
  std::thread worker_;
  std::atomic<bool> stopping_{false};

  // Serving thread only.
  std::vector<TimedReply> timed_;  // a heap, see later()
  std::uint64_t next_order_ = 0;
  std::vector<Reply> replies_;
  std::vector<OutDatagram> out_;
};

Result<void> SimUnit::State::bind() {
  if (!config.save_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(config.save_dir, ec);
    if (ec) return fail("cannot make the save folder " + config.save_dir + ": " + ec.message());
  }
  auto s = std::make_unique<QUdpSocket>();
  // Served directly: no system proxy lookup for this socket.
  s->setProxy(QNetworkProxy::NoProxy);
  const QHostAddress address(QString::fromStdString(config.address));
  if (address.isNull()) return fail("not an IP address: " + config.address);
  // Without address sharing a second unit on the same port fails to start
  // instead of silently splitting the traffic.
  if (!s->bind(address, config.port, QAbstractSocket::DontShareAddress)) return fail(s->errorString().toStdString());
  if (!log.open(config.log_path)) return fail("cannot open log file " + config.log_path);
  {
    std::lock_guard lock(mutex);
    bound_port = s->localPort();
  }
  log.line("listening on " + config.address + ":" + std::to_string(s->localPort()));
  socket = std::move(s);
  return {};
}

void SimUnit::State::close() {
  if (!socket) return;
  log.line("stopped");
  socket.reset();
}

Result<void, GroupStartFailure> ServingThread::start() {
  if (worker_.joinable()) return {};
  stopping_ = false;
  std::promise<std::optional<GroupStartFailure>> bound;
  auto result = bound.get_future();
  worker_ = std::thread([this, p = std::move(bound)]() mutable { serve(std::move(p)); });
  std::optional<GroupStartFailure> failure = result.get();
  if (!failure) return {};
  worker_.join();
  return fail(std::move(*failure));
}

void ServingThread::stop() {
  if (!worker_.joinable()) return;
  stopping_ = true;
  worker_.join();
}

// Until the next timed reply falls due, but never longer than a tick, so
// that stop() is noticed promptly.
int ServingThread::wait_ms(Clock::time_point now) const {
  if (timed_.empty()) return kTickMs;
  const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(timed_.front().due - now).count();
  return std::clamp(static_cast<int>(until), 0, kTickMs);
}

void ServingThread::serve(std::promise<std::optional<GroupStartFailure>> bound) {
  // The sockets are made here, in the thread that uses them.
  std::vector<qintptr> descriptors;
  for (std::size_t i = 0; i < units_.size(); ++i) {
    const Result<void> bound_here = units_[i]->bind();
    if (!bound_here) {
      for (std::size_t j = 0; j < i; ++j) units_[j]->close();
      bound.set_value(GroupStartFailure{i, bound_here.error()});
      return;
    }
    descriptors.push_back(units_[i]->socket->socketDescriptor());
  }
  bound.set_value(std::nullopt);

  UnitSockets sockets(descriptors);
  while (!stopping_.load()) {
    const int wait = wait_ms(Clock::now());
    const auto ready = sockets.wait(wait);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    send_due(Clock::now(), sockets);
    if (ready)
      for (const std::size_t i : *ready) serve_socket(i, sockets);
  }
  for (SimUnit::State* unit : units_) unit->close();
  timed_.clear();
}

// A socket's batch: each datagram handled in turn, the replies due now sent
// together, the delayed ones kept until they fall due.
void ServingThread::serve_socket(std::size_t i, UnitSockets& sockets) {
  const std::span<const InDatagram> batch = sockets.receive(i);
  if (batch.empty()) return;
  replies_.clear();
  for (const InDatagram& d : batch) units_[i]->process(d.bytes, d.from, replies_);
  const auto now = Clock::now();
  out_.clear();
  for (Reply& r : replies_) {
    if (r.delay_ms <= 0) {
      out_.push_back({r.bytes, r.to});
    } else {
      timed_.push_back({now + std::chrono::milliseconds(r.delay_ms), next_order_++, i, std::move(r.bytes), r.to});
      std::push_heap(timed_.begin(), timed_.end(), later);
    }
  }
  send(i, out_, sockets);
}

// Replies leave in the order they fell due; equal times keep arrival order.
void ServingThread::send_due(Clock::time_point now, UnitSockets& sockets) {
  while (!timed_.empty() && timed_.front().due <= now) {
    std::pop_heap(timed_.begin(), timed_.end(), later);
    const TimedReply r = std::move(timed_.back());
    timed_.pop_back();
    const OutDatagram out{r.bytes, r.to};
    send(r.unit, std::span(&out, 1), sockets);
  }
}

void ServingThread::send(std::size_t i, std::span<const OutDatagram> out, UnitSockets& sockets) {
  if (out.empty()) return;
  SimLog& log = units_[i]->log;
  sockets.send(i, out, [&](std::size_t k, const std::string& why) {
    log.line("reply to " + sender_text(out[k].to.address()) + ":" + std::to_string(out[k].to.port()) +
             " not sent: " + why);
  });
}

void SimUnit::State::process(std::span<const std::uint8_t> bytes, const PeerAddress& from,
                             std::vector<Reply>& replies) {
  // The sender as text only for those who read it: the log and the history.
  const bool recorded = received.keeps_any();
  const auto from_text = [&] { return sender_text(from.address()) + ":" + std::to_string(from.port()); };

  FaultPlan plan;
  std::string note;
  std::optional<ReceivedFile> finished;
  {
    std::lock_guard lock(mutex);
    if (injector.lose_incoming()) {
      if (log.enabled())
        log.line(from_text() + " length " + std::to_string(bytes.size()) + " fault: lost on the way in");
      return;
    }
    if (recorded)
      received.push_back(
          {link::Bytes(bytes.begin(), bytes.end()), sender_text(from.address()), from.port(), Clock::now()});
    const std::uint64_t files_before = protocol.files().added();
    auto made = protocol.handle(bytes);
    if (log.enabled()) note = protocol.last_note().text;
    plan = injector.apply(bytes, protocol.last_note(), std::move(made));
    if (protocol.files().added() > files_before && !config.save_dir.empty()) finished = protocol.files().back();
  }

  if (log.enabled()) log.line(from_text() + " length " + std::to_string(bytes.size()) + " " + note);
  for (const auto& text : plan.applied) log.line(text);
  if (finished) {
    const std::string path = save_file(config.save_dir, *finished);
    log.line(path.empty() ? "could not save the upload in " + config.save_dir : "upload saved as " + path);
  }
  for (auto& r : plan.replies) replies.push_back({std::move(r.bytes), from, r.delay_ms});
}

SimUnit::SimUnit(SimConfig config) : state_(std::make_unique<State>(std::move(config))) {}

SimUnit::~SimUnit() { stop(); }

Result<void> SimUnit::start() {
  if (!serving_) serving_ = std::make_unique<ServingThread>(std::vector<State*>{state_.get()});
  const auto started = serving_->start();
  if (!started) return fail(started.error().text);
  return {};
}

void SimUnit::stop() {
  if (serving_) serving_->stop();
}

UnitGroup::UnitGroup(const std::vector<SimConfig>& configs) {
  for (const SimConfig& config : configs) units_.push_back(std::make_unique<SimUnit>(config));
  const std::size_t threads = std::clamp<std::size_t>((units_.size() + kUnitsPerThread - 1) / kUnitsPerThread, 1,
                                                      std::max(1u, std::thread::hardware_concurrency()));
  // Consecutive units to each thread, as evenly as they divide.
  for (std::size_t t = 0, first = 0; t < threads && first < units_.size(); ++t) {
    const std::size_t count = (units_.size() - first) / (threads - t);
    std::vector<SimUnit::State*> states;
    for (std::size_t i = first; i < first + count; ++i) states.push_back(units_[i]->state_.get());
    serving_.push_back({first, std::make_unique<ServingThread>(std::move(states))});
    first += count;
  }
}

UnitGroup::~UnitGroup() { stop(); }

Result<void, GroupStartFailure> UnitGroup::start() {
  for (std::size_t t = 0; t < serving_.size(); ++t) {
    auto started = serving_[t].second->start();
    if (started) continue;
    for (std::size_t s = 0; s < t; ++s) serving_[s].second->stop();
    GroupStartFailure failure = started.error();
    failure.unit += serving_[t].first;
    return fail(std::move(failure));
  }
  return {};
}

void UnitGroup::stop() {
  for (auto& [first, thread] : serving_) thread->stop();
}

std::uint16_t SimUnit::port() const {
  std::lock_guard lock(state_->mutex);
  return state_->bound_port;
}

link::UnitSettings SimUnit::settings() const {
  std::lock_guard lock(state_->mutex);
  return state_->protocol.settings();
}

void SimUnit::set_settings(const link::UnitSettings& settings) {
  std::lock_guard lock(state_->mutex);
  state_->protocol.set_settings(settings);
}

void SimUnit::set_faults(const Faults& faults) {
  std::lock_guard lock(state_->mutex);
  state_->injector.set_faults(faults);
}

std::vector<ReceivedDatagram> SimUnit::received() const {
  std::lock_guard lock(state_->mutex);
  return {state_->received.begin(), state_->received.end()};
}

void SimUnit::clear_received() {
  std::lock_guard lock(state_->mutex);
  state_->received.clear();
}

std::vector<ReceivedFile> SimUnit::files() const {
  std::lock_guard lock(state_->mutex);
  const auto& kept = state_->protocol.files();
  return {kept.begin(), kept.end()};
}

}  // namespace veltra::sim
