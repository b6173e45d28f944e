#include "sim/sim_unit.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "sim/fault_injection.h"
#include "sim/sim_log.h"
#include "sim/socket_wait.h"

namespace veltra::sim {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait may last, so stop() is noticed promptly.
constexpr int kTickMs = 20;

struct TimedReply {
  Clock::time_point due;
  QByteArray bytes;
  QHostAddress to;
  quint16 port;
};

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
    const std::string suffix =
        attempt == 0 ? "" : "-" + stamp + (attempt == 1 ? "" : "-" + std::to_string(attempt));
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
  void take_datagrams();
  void process(const QNetworkDatagram& datagram);
  void send_due(Clock::time_point now);
  std::optional<Clock::time_point> next_due() const;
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
  std::vector<TimedReply> pending;
};

// Serves its units until stopped: one wait over all their sockets, then
// whatever arrived on each, then the timed replies that fell due.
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
  int wait_ms(Clock::time_point now) const;

  std::vector<SimUnit::State*> units_;
  std::thread worker_;
  std::atomic<bool> stopping_{false};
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

// One datagram each time the wait says the socket has one: the wait reports
// it again while more are queued, so a flood on one unit cannot starve the
// others, the timed replies or stop(). Read with a size given and without
// asking first whether one is there, it costs one system call, where asking
// and sizing cost three more.
void SimUnit::State::take_datagrams() {
  // Only the bytes the read fills are looked at: zeroing 64 KiB for every
  // datagram would cost more than the read.
  std::array<char, 65536> buffer;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  QHostAddress from;
  quint16 port = 0;
  const qint64 n = socket->readDatagram(buffer.data(), static_cast<qint64>(buffer.size()), &from, &port);
  if (n < 0) return;
  QNetworkDatagram datagram(QByteArray(buffer.data(), static_cast<qsizetype>(n)));
  datagram.setSender(from, port);
  process(datagram);
}

void SimUnit::State::close() {
  if (!socket) return;
  log.line("stopped");
  socket.reset();
  pending.clear();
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
  int wait = kTickMs;
  for (const SimUnit::State* unit : units_) {
    if (const auto due = unit->next_due()) {
      const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(*due - now).count();
      wait = std::clamp(static_cast<int>(until), 0, wait);
    }
  }
  return wait;
}

void ServingThread::serve(std::promise<std::optional<GroupStartFailure>> bound) {
  // The sockets are made here, in the thread that uses them.
  std::vector<qintptr> sockets;
  for (std::size_t i = 0; i < units_.size(); ++i) {
    const Result<void> bound_here = units_[i]->bind();
    if (!bound_here) {
      for (std::size_t j = 0; j < i; ++j) units_[j]->close();
      bound.set_value(GroupStartFailure{i, bound_here.error()});
      return;
    }
    sockets.push_back(units_[i]->socket->socketDescriptor());
  }
  bound.set_value(std::nullopt);

  SocketWait readable(sockets);
  std::vector<std::size_t> ready;
  while (!stopping_.load()) {
    const int wait = wait_ms(Clock::now());
    if (!readable.wait(wait, ready)) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    for (const std::size_t i : ready) units_[i]->take_datagrams();
    const auto now = Clock::now();
    for (SimUnit::State* unit : units_) unit->send_due(now);
  }
  for (SimUnit::State* unit : units_) unit->close();
}

void SimUnit::State::process(const QNetworkDatagram& datagram) {
  const QByteArray raw = datagram.data();
  const link::Bytes bytes(raw.begin(), raw.end());
  const std::string from = sender_text(datagram.senderAddress());
  const auto port = static_cast<std::uint16_t>(datagram.senderPort());

  FaultPlan plan;
  std::string note;
  std::optional<ReceivedFile> finished;
  {
    std::lock_guard lock(mutex);
    if (injector.lose_incoming()) {
      log.line(from + ":" + std::to_string(port) + " length " + std::to_string(bytes.size()) +
               " fault: lost on the way in");
      return;
    }
    received.push_back({bytes, from, port, Clock::now()});
    const std::uint64_t files_before = protocol.files().added();
    auto replies = protocol.handle(bytes);
    note = protocol.last_note().text;
    plan = injector.apply(bytes, protocol.last_note(), std::move(replies));
    if (protocol.files().added() > files_before && !config.save_dir.empty()) finished = protocol.files().back();
  }

  if (log.enabled()) log.line(from + ":" + std::to_string(port) + " length " + std::to_string(bytes.size()) + " " + note);
  for (const auto& text : plan.applied) log.line(text);
  if (finished) {
    const std::string path = save_file(config.save_dir, *finished);
    log.line(path.empty() ? "could not save the upload in " + config.save_dir : "upload saved as " + path);
  }

  const auto now = Clock::now();
  for (auto& r : plan.replies) {
    pending.push_back({now + std::chrono::milliseconds(r.delay_ms),
                       QByteArray(reinterpret_cast<const char*>(r.bytes.data()), static_cast<qsizetype>(r.bytes.size())),
                       datagram.senderAddress(), port});
  }
  send_due(now);
}

std::optional<Clock::time_point> SimUnit::State::next_due() const {
  if (pending.empty()) return std::nullopt;
  return std::min_element(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.due < b.due; })
      ->due;
}

void SimUnit::State::send_due(Clock::time_point now) {
  if (pending.empty()) return;
  // Replies leave in the order they fell due; equal times keep arrival order.
  std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.due < b.due; });
  auto it = pending.begin();
  for (; it != pending.end() && it->due <= now; ++it) {
    if (socket->writeDatagram(it->bytes, it->to, it->port) < 0)
      log.line("reply to " + sender_text(it->to) + ":" + std::to_string(it->port) +
               " not sent: " + socket->errorString().toStdString());
  }
  pending.erase(pending.begin(), it);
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
  std::vector<SimUnit::State*> states;
  for (const SimConfig& config : configs) {
    units_.push_back(std::make_unique<SimUnit>(config));
    states.push_back(units_.back()->state_.get());
  }
  serving_ = std::make_unique<ServingThread>(std::move(states));
}

UnitGroup::~UnitGroup() { stop(); }

Result<void, GroupStartFailure> UnitGroup::start() { return serving_->start(); }

void UnitGroup::stop() { serving_->stop(); }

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
